// SPDX-License-Identifier: GPL-3.0-or-later
// Whole 2D jobs as the desktop program runs them: the main window on the real
// Qt platform with the shipped layouts, every window answered as a person
// would, one job streamed to its file and one made in memory and saved; then
// the window closes and leaves its options and recent projects behind. Then
// 3D jobs: one from a typed setup, and one built from an empty list through
// every 3D window (layers, a separator, an animation object and its frames,
// transparency and depth, the preview) and reopened from its project.
#include <gtest/gtest.h>

#include <tiffio.h>
#include <QAbstractButton>
#include <QColorDialog>
#include <QRadioButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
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
#include <map>

#include "app/main_window/main_window.h"
#include "app/main_window/menu_141.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "core/options_file.h"
#include "core/project_file.h"
#include "core/recent_projects.h"
#include "platform/qt/control_lookup.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/app/modal_script.h"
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

TEST_F(DesktopJob, AWhole3DJobFromAnEmptyListComesBackFromItsProject) {
  // Two 3D images, 20 x 10 each. The first: a red back, a layer keyed out by
  // its green border (blue within) and a layer whose alpha hides its lower
  // half (white above). The second: an animation object of a yellow and a
  // cyan frame, the background of its image. Whatever the views shift, every
  // output pixel is one of those five colours, and green never shows.
  const QString folder = folder_.path();
  testing::WriteRgbTiff(Path("back.tif"), 20, 10, [](int, int) { return 0x0000FFu; });
  testing::WriteRgbTiff(Path("key.tif"), 20, 10, [](int x, int y) {
    return x >= 4 && x < 16 && y >= 2 && y < 8 ? 0xFF0000u : 0x00FF00u;
  });
  {
    QImage top(20, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) top.setPixel(x, y, y < 5 ? qRgba(255, 255, 255, 255) : 0);
    }
    ASSERT_TRUE(top.save(folder_.filePath("top.png"), "PNG"));
  }
  testing::WriteRgbTiff(Path("f1.tif"), 20, 10, [](int, int) { return 0x00FFFFu; });
  testing::WriteRgbTiff(Path("f2.tif"), 20, 10, [](int, int) { return 0xFFFF00u; });
  options_.saved.productMode = options_.working.productMode =
      core::kModeLenticular | core::kMode3D;

  test_messages::CapturedMessages reports;
  const std::string settings = folder.toStdString() + "/";
  auto w = std::make_unique<MainWindow>(options_, std::string(VEXA_BIN_DIR) + "/", settings,
                                        std::nullopt);
  w->window()->show();
  auto* list = Control<QListWidget>(w->layout(), 1000);
  auto click = [&w](int id) { Control<QPushButton>(w->layout(), id)->click(); };
  using test_windows::ChooseFiles;
  using test_windows::ModalScript;

  // The layers, one Add each: every file lands below the one before.
  for (const char* name : {"back.tif", "key.tif", "top.png"}) {
    ModalScript script;
    script.Then(ChooseFiles(folder, {name}));
    click(1001);
    ASSERT_TRUE(script.done());
  }
  click(1195);  // "&New Image"
  click(1197);  // "Insert Anim"
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  const QString at = folder + "/";
  EXPECT_EQ(rows, (QStringList{"back\t" + at + "back.tif", "2\t" + at + "key.tif",
                               "3\t" + at + "top.png",
                               "4\t*** New 3D Image ***",
                               "5\t/// 3D Animation Object (double click to expand) ///"}));
  ASSERT_EQ(list->currentRow(), 4);
  {
    // The object's frames, added in its own window.
    ModalScript script;
    script.Then([](QWidget* modal) {
      QTimer::singleShot(0, modal, [modal] {
        Control<QPushButton>(modal, 1001)->click();
        Control<QPushButton>(modal, 1001)->click();
        Control<QPushButton>(modal, kOkId)->click();
      });
    });
    script.Then(ChooseFiles(folder, {"f1.tif"}));
    script.Then(ChooseFiles(folder, {"f2.tif"}));
    click(1005);  // "File I&nfo" on the object row
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.titles.first(), "3D Animation Object");
  }
  ASSERT_EQ(w->session().list[4].children.size(), 2u);

  // The layers' transparency and depth.
  list->setCurrentRow(1);
  {
    ModalScript script;
    script.Then([](QWidget* modal) {
      QTimer::singleShot(0, modal, [modal] {
        auto* layers = Control<QListWidget>(modal, 1000);
        EXPECT_EQ(layers->currentRow(), 1) << "the window opens on the main list's row";
        Control<QRadioButton>(modal, 1012)->click();  // a key colour
        Control<QPushButton>(modal, 1013)->click();   // chosen below
        auto* depth = Control<QLineEdit>(modal, 1022);
        depth->setText("40");
        emit depth->editingFinished();
        layers->setCurrentRow(2);
        Control<QRadioButton>(modal, 1011)->click();  // "Alpha chanel"
        depth = Control<QLineEdit>(modal, 1022);
        depth->setText("80");
        emit depth->editingFinished();
        Control<QPushButton>(modal, kOkId)->click();  // "Done"
      });
    });
    script.Then([](QWidget* modal) {
      auto* chooser = qobject_cast<QColorDialog*>(modal);
      ASSERT_NE(chooser, nullptr) << modal->windowTitle().toStdString();
      chooser->setCurrentColor(QColor(0, 255, 0));
      chooser->accept();
    });
    click(1114);  // "Transparenc&y"
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.titles.first(), "File Transparency Options");
  }
  const std::vector<image::RasterImage>& made = w->session().list.rows();
  EXPECT_EQ(made[1].transparencyMode, 3u);
  EXPECT_EQ(made[1].keyColour, 0x0000FF00u);
  EXPECT_EQ(made[1].depth, 400);
  EXPECT_EQ(made[2].transparencyMode, 2u);
  EXPECT_EQ(made[2].depth, 800);

  // Process: the 3D setup, the preview from it, the project and the output.
  const std::string project = Path("scene.v3d"), out = Path("scene.tif");
  bool previewFullScreen = false;
  {
    ModalScript script;
    script.Then([](QWidget* setup) {
      QTimer::singleShot(0, setup, [setup] {
        Control<QLineEdit>(setup, 1000)->setText("10");
        Control<QLineEdit>(setup, 1001)->setText("2");
        Control<QLineEdit>(setup, 1002)->setText("1");
        Control<QLineEdit>(setup, 1003)->setText("3");
        Control<QLineEdit>(setup, 1310)->setText("0.2");
        Control<QLineEdit>(setup, 1312)->setText("0.2");
        Control<QAbstractButton>(setup, 1319)->click();  // "Composition Pre&view"
        Control<QAbstractButton>(setup, 1042)->click();  // "&Save Project"
        Control<QAbstractButton>(setup, kOkId)->click();  // "&Process"
      });
    });
    // The preview: the second 3D image, its view 1, the interlaced picture.
    script.Then([](QWidget* modal) {
      auto* images = modal->findChild<QComboBox*>(platform::ControlName(1260));
      ASSERT_NE(images, nullptr) << modal->windowTitle().toStdString();
      images->setCurrentIndex(1);
      Control<QPushButton>(modal, kOkId)->click();
    });
    script.Then([](QWidget* modal) { Control<QPushButton>(modal, kOkId)->click(); });
    script.Then([](QWidget* modal) { Control<QPushButton>(modal, 1264)->click(); });
    script.Then([&previewFullScreen](QWidget* modal) {
      previewFullScreen = modal->isFullScreen();
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(modal, &escape);
    });
    script.Then(ChooseFiles(folder, {"scene.v3d"}));
    script.Then(ChooseFiles(folder, {"scene.tif"}));
    click(kOkId);
    EXPECT_TRUE(script.done()) << script.titles.join(" | ").toStdString();
    EXPECT_EQ(script.titles.join(" | ").toStdString(),
              "3D Process Setup Dialog | Multi-Image Composition Preview | Select View | "
              "Composition Preview Type | Vexa-Preview | Save As | Save As");
  }
  EXPECT_TRUE(previewFullScreen);
  ASSERT_GT(w->session().result.count, 0);

  // 3 views of 2 images under each of 10 lenticules an inch: 60 pixels an inch.
  {
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(out.c_str(), "r"), TIFFClose);
    ASSERT_TRUE(tif) << out;
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    EXPECT_EQ(width, 120u);
    EXPECT_EQ(height, 60u);
    char* artist = nullptr;
    ASSERT_TRUE(TIFFGetField(tif.get(), TIFFTAG_ARTIST, &artist));
    EXPECT_STREQ(artist, "FINAL: IMAGES=3 BOOST=1 LPI=10 X=2inch Y=1inch LPI=10 VERT SEP=0");
    std::map<std::uint32_t, int> seen;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif.get())));
    for (std::uint32_t y = 0; y < height; ++y) {
      ASSERT_EQ(TIFFReadScanline(tif.get(), row.data(), y, 0), 1) << "row " << y;
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = &row[3 * x];
        ++seen[p[0] | p[1] << 8 | p[2] << 16];
      }
    }
    // Half the columns are the object's: its first frame in views 0 and 1,
    // its second in view 2. In the other half the white of the front layer
    // covers the 33 rows whose source row lies in its upper half (y × 9 ÷ 59
    // < 5); red and blue share the rest, and the key's green never shows.
    constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
    constexpr std::uint32_t kYellow = 0x00FFFF, kCyan = 0xFFFF00;
    EXPECT_EQ(seen[kYellow], 2 * 60 * 20);
    EXPECT_EQ(seen[kCyan], 60 * 20);
    EXPECT_EQ(seen[kWhite], 33 * 60);
    EXPECT_GT(seen[kRed], 0);
    EXPECT_GT(seen[kBlue], 0);
    EXPECT_EQ(seen[kRed] + seen[kBlue], (60 - 33) * 60);
    EXPECT_EQ(seen.size(), 5u) << "a colour none of the layers shows";
  }

  // The project saved from the menu under another name holds the same job.
  {
    ModalScript script;
    script.Then(ChooseFiles(folder, {"again.v3d"}));
    w->Command(kCmdSaveProject);
    EXPECT_TRUE(script.done());
  }
  // Each project opens with its rows, their layer settings and the frames.
  w->window()->close();
  w.reset();
  core::OptionsState fresh;
  core::ApplyDefaults(fresh.saved);
  fresh.working = fresh.saved;
  for (const QString name : {"scene.v3d", "again.v3d"}) {
    auto reopened = std::make_unique<MainWindow>(fresh, std::string(VEXA_BIN_DIR) + "/",
                                                 settings, std::nullopt);
    ModalScript script;
    script.Then(ChooseFiles(folder, {name}));
    reopened->Command(kCmdOpenProject);
    ASSERT_TRUE(script.done()) << name.toStdString();
    const std::vector<image::RasterImage>& back = reopened->session().list.rows();
    ASSERT_EQ(back.size(), 5u) << name.toStdString();
    EXPECT_EQ(back[1].fileName, Path("key.tif"));
    EXPECT_EQ(back[1].transparencyMode, 3u);
    EXPECT_EQ(back[1].keyColour, 0x0000FF00u) << name.toStdString();
    EXPECT_EQ(back[1].depth, 400);
    EXPECT_EQ(back[2].transparencyMode, 2u);
    EXPECT_EQ(back[2].depth, 800);
    EXPECT_EQ(back[3].fileName, "*** New 3D Image ***");
    ASSERT_EQ(back[4].children.size(), 2u);
    EXPECT_EQ(back[4].children[0].fileName, Path("f1.tif"));
    EXPECT_EQ(back[4].children[1].fileName, Path("f2.tif"));
    EXPECT_EQ(fresh.working.viewCount, 3);
    EXPECT_DOUBLE_EQ(fresh.working.forwardSeparation, 0.2);
    EXPECT_NE(fresh.working.productMode & core::kMode3D, 0);
    EXPECT_EQ(Control<QListWidget>(reopened->layout(), 1000)->item(0)->text(),
              "back\t" + at + "back.tif");
    reopened->window()->close();
  }
  EXPECT_TRUE(reports.messages().isEmpty()) << reports.messages().join("\n").toStdString();
}

}  // namespace
}  // namespace vexa::app
