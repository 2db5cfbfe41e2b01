// SPDX-License-Identifier: GPL-3.0-or-later
// Whole 2D jobs as the desktop program runs them: the main window on the real
// Qt platform with the shipped layouts, every window answered as a person
// would, one job streamed to its file and one made in memory and saved; then
// the window closes and leaves its options and recent projects behind.
#include <gtest/gtest.h>

#include <tiffio.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <fstream>
#include <functional>

#include "app/main_window/main_window.h"
#include "app/main_window/menu_141.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "core/options_file.h"
#include "core/project_file.h"
#include "core/recent_projects.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/app/qt_messages.h"
#include "tests/support/fixture_images.h"

namespace vexa::app {
namespace {

bool HavePlugins() {
  for (const char* stem : {"ixtif32", "ixpng32", "ixbmp32"}) {
    if (!std::ifstream(std::string(VEXA_BIN_DIR) + "/" + stem + ".so").good()) return false;
  }
  return true;
}

// Answers each modal window as it comes up: the job's questions as a person
// who accepts the settings and wants no enhancement, file dialogs with the
// names queued. Anything else is a failure of the test (and is closed).
class DesktopAnswers {
 public:
  DesktopAnswers() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(5);
  }
  std::deque<QString> fileNames;
  QStringList titles;
  /// What a person does in the 3D Process Setup before pressing "&Process".
  std::function<void(QWidget*)> setup3D;

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->property("answered").toBool()) return;
    modal->setProperty("answered", true);
    titles << modal->windowTitle();
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      if (fileNames.empty()) {
        ADD_FAILURE() << "a file dialog nobody expected";
        files->reject();
        return;
      }
      files->selectFile(fileNames.front());
      fileNames.pop_front();
      // What the dialog's own "Save" or "Open" button does.
      QMetaObject::invokeMethod(files, "accept");
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      ADD_FAILURE() << "message: " << box->text().toStdString();
      box->close();
      return;
    }
    const QString title = modal->windowTitle();
    if (title == "Process Setup Dialog") {
      Control<QAbstractButton>(modal, kOkId)->click();
    } else if (title == "3D Process Setup Dialog" && setup3D) {
      // Later: what the person does may open windows this timer answers.
      QTimer::singleShot(0, modal, [this, modal] {
        setup3D(modal);
        Control<QAbstractButton>(modal, kOkId)->click();
      });
    } else if (title == "File Transparency Options") {
      Control<QAbstractButton>(modal, kOkId)->click();  // "Done"
    } else if (title == "Resolution Enhancement") {
      Control<QAbstractButton>(modal, kCancelId)->click();  // "No Enhance!"
    } else {
      ADD_FAILURE() << "window nobody expected: " << title.toStdString();
      modal->close();
    }
  }

  QTimer timer_;
};

// The column and row of a source picture of `w` x `h` that output pixel
// (x, y) of a 40 x 20 interlace of two pictures samples, and which of the two.
struct Sample {
  int image, x, y;
};
Sample SampleOf(int x, int y, int w, int h) {
  return {x % 2, x * (w - 1) / 39, y * (h - 1) / 19};
}

class DesktopJob : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePlugins()) GTEST_SKIP() << "the TIFF, PNG and BMP plug-ins are not built";
    ASSERT_TRUE(folder_.isValid());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    core::ApplyDefaults(options_.saved);
    options_.saved.productMode = core::kModeLenticular;
    // 2 x 1 inches at 10 lpi with two pictures: 40 x 20 pixels.
    options_.saved.outputWidth = 2;
    options_.saved.outputHeight = 1;
    options_.saved.lineScreen = options_.saved.lineScreenY = 10;
    options_.saved.printAfterProcessing = 0;
    options_.saved.saveAfterProcessing = 1;
    options_.working = options_.saved;
  }

  std::string Path(const char* name) const { return folder_.filePath(name).toStdString(); }

  // Picture 0 says its source column in red and row in green; picture 1 the
  // other way round, with blue set, so every output pixel names its source.
  static std::uint32_t Colour(int image, int x, int y) {
    return image == 0 ? static_cast<std::uint32_t>(x | y << 8)
                      : static_cast<std::uint32_t>(y | x << 8 | 0xFF << 16);
  }
  void WritePng(const std::string& path, int image, int w, int h) {
    QImage picture(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t c = Colour(image, x, y);
        picture.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
      }
    }
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
  }

  // Drops the pictures on the window; two dropped files land in reverse.
  static void Drop(MainWindow& w, const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
      urls << QUrl::fromLocalFile(QString::fromStdString(*it));
    }
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.window(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.window(), &drop);
  }

  // The written TIFF must be the 40 x 20 interlace of pictures of w x h.
  static void ExpectInterlace(const std::string& path, int w, int h) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr) << path;
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    EXPECT_EQ(width, 40u);
    EXPECT_EQ(height, 20u);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    int wrong = 0;
    for (std::uint32_t y = 0; y < height && y < 20; ++y) {
      if (TIFFReadScanline(tif, row.data(), y, 0) != 1) {
        ADD_FAILURE() << "row " << y << " cannot be read";
        break;
      }
      for (std::uint32_t x = 0; x < width && x < 40; ++x) {
        const Sample s = SampleOf(static_cast<int>(x), static_cast<int>(y), w, h);
        const std::uint32_t want = Colour(s.image, s.x, s.y);
        const std::uint8_t* p = &row[3 * x];
        const std::uint32_t got = p[0] | p[1] << 8 | p[2] << 16;
        if (got != want && ++wrong <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " not " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    TIFFClose(tif);
  }

  QTemporaryDir folder_;
  core::OptionsState options_;
};

TEST_F(DesktopJob, StreamedAndInMemoryJobsWriteTheirTiffsAndTheWindowSavesOnClosing) {
  // TIFF and PNG inputs are read row by row, which costs less than holding
  // the output picture, so the job streams. Large BMP ones are read whole:
  // two of them cost more than one with the output, so that job is made in
  // memory.
  const std::string smallTiff = Path("small0.tif"), smallPng = Path("small1.png");
  testing::WriteRgbTiff(smallTiff, 20, 10, [](int x, int y) { return Colour(0, x, y); });
  WritePng(smallPng, 1, 20, 10);
  const std::string large0 = Path("large0.bmp"), large1 = Path("large1.bmp");
  testing::WriteRgbBmp(large0, 200, 100, [](int x, int y) { return Colour(0, x, y); });
  testing::WriteRgbBmp(large1, 200, 100, [](int x, int y) { return Colour(1, x, y); });

  test_messages::CapturedMessages reports;
  const std::string settings = folder_.path().toStdString() + "/";
  auto w = std::make_unique<MainWindow>(options_, std::string(VEXA_BIN_DIR) + "/", settings,
                                        std::nullopt);
  w->window()->show();
  auto* list = Control<QListWidget>(w->layout(), 1000);
  auto* process = Control<QPushButton>(w->layout(), kOkId);
  auto* save = Control<QPushButton>(w->layout(), 1042);
  DesktopAnswers answers;

  // Streamed: the file name is asked first and the rows go straight to it.
  Drop(*w, {smallTiff, smallPng});
  ASSERT_EQ(list->count(), 2);
  const std::string streamed = Path("streamed.tif");
  answers.fileNames.push_back(QString::fromStdString(streamed));
  // While the rows are written, a person clicks Clear All and closes the
  // window: both wait for the job (Clear All used to free the rows it read).
  int meddled = 0;
  QTimer meddler;
  QObject::connect(&meddler, &QTimer::timeout, [&] {
    if (!w->busy() || QApplication::activeModalWidget()) return;
    ++meddled;
    emit Control<QPushButton>(w->layout(), 1007)->clicked();
    w->window()->close();
  });
  meddler.start(0);
  process->click();
  meddler.stop();
  EXPECT_GT(meddled, 0) << "the job gave the window no chance to act";
  EXPECT_EQ(list->count(), 2);
  ASSERT_GT(w->session().result.count, 0) << answers.titles.join(" | ").toStdString();
  EXPECT_FALSE(w->session().result.picture.block()) << "the job was not streamed";
  EXPECT_FALSE(save->isEnabled());
  ExpectInterlace(streamed, 20, 10);

  // In memory: made whole, then saved through the save dialog.
  Control<QPushButton>(w->layout(), 1007)->click();  // Clear All
  Drop(*w, {large0, large1});
  ASSERT_EQ(list->count(), 2);
  const std::string inMemory = Path("memory.tif");
  answers.fileNames.push_back(QString::fromStdString(inMemory));
  process->click();
  ASSERT_GT(w->session().result.count, 0) << answers.titles.join(" | ").toStdString();
  EXPECT_TRUE(w->session().result.picture.block()) << "the job was not made in memory";
  EXPECT_TRUE(save->isEnabled());
  ExpectInterlace(inMemory, 200, 100);

  // A project saved lands in the recent list that closing writes.
  const std::string project = Path("job.vpf");
  answers.fileNames.push_back(QString::fromStdString(project));
  w->Command(kCmdSaveProject);
  EXPECT_TRUE(answers.fileNames.empty());

  options_.saved.outputWidth = 3;  // what closing must write
  w->window()->close();
  core::OptionsState loaded;
  core::LoadOptions(loaded, settings, false);
  EXPECT_DOUBLE_EQ(loaded.saved.outputWidth, 3);
  core::RecentProjects recent;
  recent.LoadRecentProjects(settings);
  ASSERT_FALSE(recent.Entries().empty());
  EXPECT_EQ(recent.Entries().front(), project);

  // Nothing half-written or hidden is left beside the results, and no window
  // lacked a control the job addressed.
  QStringList left = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left.join(" ").toStdString(),
            "HIST.dat USER.cfg job.vpf large0.bmp large1.bmp memory.tif small0.tif small1.png "
            "streamed.tif");
  EXPECT_TRUE(reports.messages().isEmpty()) << reports.messages().join("\n").toStdString();
}

TEST_F(DesktopJob, A3DJobRunsThroughTheSetupWindowWithWhatIsTypedThere) {
  // Two layers, 20 x 10: a red back and a front whose columns count up in
  // green from 10 (a layer without mask or alpha keys out black). The front
  // is nearer and widened over the whole output, so every output pixel is
  // one of its columns.
  const std::string back = Path("back.tif"), front = Path("front.tif");
  testing::WriteRgbTiff(back, 20, 10, [](int, int) { return 0x0000FFu; });
  testing::WriteRgbTiff(front, 20, 10, [](int x, int) { return std::uint32_t(10 + x * 10) << 8; });
  options_.saved.productMode = options_.working.productMode =
      core::kModeLenticular | core::kMode3D;
  options_.working.viewCount = 5;

  test_messages::CapturedMessages reports;
  auto w = std::make_unique<MainWindow>(options_, std::string(VEXA_BIN_DIR) + "/",
                                        folder_.path().toStdString() + "/", std::nullopt);
  w->window()->show();
  DesktopAnswers answers;
  // 4 views typed in the window: 4 × 10 lpi = 40 pixels per inch, 80 x 40.
  // The project is saved from the window with what was typed there.
  const std::string project = Path("scene.v3d");
  answers.setup3D = [&answers, project](QWidget* setup) {
    Control<QLineEdit>(setup, 1003)->setText("4");
    Control<QLineEdit>(setup, 1310)->setText("0.1");
    Control<QLineEdit>(setup, 1312)->setText("0.1");
    // The layers' window and the preview are at hand from the setup.
    EXPECT_TRUE(Control<QAbstractButton>(setup, 1319)->isEnabled()) << "Composition Preview";
    auto* transparency = Control<QAbstractButton>(setup, 1318);
    EXPECT_TRUE(transparency->isEnabled());
    transparency->click();
    answers.fileNames.push_front(QString::fromStdString(project));  // before the output
    Control<QAbstractButton>(setup, 1042)->click();
  };
  Drop(*w, {back, front});
  ASSERT_EQ(Control<QListWidget>(w->layout(), 1000)->count(), 2);
  const std::string out = Path("scene.tif");
  answers.fileNames.push_back(QString::fromStdString(out));
  Control<QPushButton>(w->layout(), kOkId)->click();
  ASSERT_GT(w->session().result.count, 0) << answers.titles.join(" | ").toStdString();
  EXPECT_TRUE(answers.titles.contains("3D Process Setup Dialog"));
  EXPECT_TRUE(answers.titles.contains("File Transparency Options"));
  EXPECT_EQ(options_.working.viewCount, 4) << "the window's views are the job's";
  EXPECT_EQ(w->session().projectName, project);
  {
    platform::ScriptedPlatform quiet;
    image::ImageList reopened;
    core::OptionsState stored;
    core::RecentProjects recent;
    std::string name;
    ASSERT_EQ(core::OpenProject(quiet, platform::Owner{}, project, reopened, stored, recent, name),
              0);
    EXPECT_EQ(reopened.size(), 2u);
    EXPECT_EQ(stored.working.viewCount, 4);
    EXPECT_DOUBLE_EQ(stored.working.forwardSeparation, 0.1);
    EXPECT_NE(stored.working.productMode & core::kMode3D, 0);
  }

  TIFF* tif = TIFFOpen(out.c_str(), "r");
  ASSERT_NE(tif, nullptr) << out;
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  EXPECT_EQ(width, 80u);
  EXPECT_EQ(height, 40u);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
  int notFront = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1) << "row " << y;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &row[3 * x];
      if ((p[0] != 0 || p[2] != 0 || p[1] % 10 != 0) && ++notFront <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is not a front column: " << int(p[0])
                      << " " << int(p[1]) << " " << int(p[2]);
      }
    }
  }
  TIFFClose(tif);
  EXPECT_EQ(notFront, 0);
  EXPECT_TRUE(reports.messages().isEmpty()) << reports.messages().join("\n").toStdString();
}

}  // namespace
}  // namespace vexa::app
