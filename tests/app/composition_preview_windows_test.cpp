// SPDX-License-Identifier: GPL-3.0-or-later
// The composition preview as the desktop runs it, on the real Qt platform
// with the shipped layouts: the questions asked for each list and their
// Cancel ending the preview without a word, the view chosen for animation
// objects, the picture sized for the screen and shown full screen, saved by
// "S" with its record and moved a row by "T".
#include <gtest/gtest.h>

#include <tiffio.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window/image_rows.h"
#include "app/preview/composition_preview_windows.h"
#include "app/preview/preview_window.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "core/options_file.h"
#include "platform/qt/qt_platform.h"
#include "tests/app/modal_script.h"
#include "tests/support/fixture_images.h"

namespace vexa::app {
namespace {

using test_windows::ChooseFiles;
using test_windows::ModalScript;

// Control ids in the shipped layouts: the image choice combo box, the view slider and its edit
// field, and the Anaglyph and Interlaced buttons of the preview type question.
constexpr int kImageChoice = 1260, kViewSlider = 1261, kViewEdit = 1262;
constexpr int kAnaglyph = 1263, kInterlaced = 1264;
// The row text AddObject inserts; the object's frames hang under it as children.
constexpr const char* kObjectRow = "/// 3D Animation Object (double click to expand) ///";

// The layers are written as TIFF, so without this plugin in the build folder every fixture test
// skips.
bool HaveTiffPlugin() {
  return std::ifstream(std::string(VEXA_BIN_DIR) + "/ixtif32.so").good();
}

// sendEvent delivers the key at once, so its effect can be checked on the next line; `text` tells
// "t" from "T" and "S" from "s".
void Press(QWidget* window, int key, const QString& text = {},
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(window, &event);
}

// Only a press is sent, with no release; the tests rely on the window reacting to the press alone.
void Click(QWidget* window, Qt::MouseButton button) {
  QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button,
                    Qt::NoModifier);
  QApplication::sendEvent(window, &event);
}

// A script step that clicks button `id` in whichever modal window comes up next.
ModalScript::Step PushButton(int id) {
  return [id](QWidget* modal) { Control<QPushButton>(modal, id)->click(); };
}

class CompositionPreviewTest : public ::testing::Test {
 protected:
  // The platform loads the shipped layouts through LoadLayout, so ids and titles are the desktop's
  // own; the settings ask for a 3D lenticular job with five views.
  void SetUp() override {
    if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
    ASSERT_TRUE(folder_.isValid());
    platform_ = std::make_unique<platform::QtPlatform>(
        [](int id, QWidget* parent, QString* error) { return LoadLayout(id, parent, error); });
    plugins_ = std::make_unique<image::FormatPlugins>(*platform_, std::string(VEXA_BIN_DIR) + "/");
    core::ApplyDefaults(settings_);  // 8 × 10 in
    settings_.productMode = core::kModeLenticular | core::kMode3D;
    settings_.forwardSeparation = settings_.rearSeparation = 0.2;
    settings_.viewCount = 5;
  }
  std::string Path(const std::string& name) const {
    return folder_.filePath(QString::fromStdString(name)).toStdString();
  }
  // A plain layer of one colour (0x00BBGGRR).
  std::string Layer(const std::string& name, std::uint32_t colour) {
    const std::string path = Path(name);
    testing::WriteRgbTiff(path, 8, 10, [colour](int, int) { return colour; });
    return path;
  }
  // Always appends, passing the current size as the insert position.
  void AddRow(const std::string& name) {
    InsertRow(*platform_, list_, name, static_cast<int>(list_.size()));
  }
  // An object row whose frames are the given files.
  void AddObject(const std::vector<std::string>& frames) {
    AddRow(kObjectRow);
    for (const std::string& frame : frames) {
      image::RasterImage row;
      row.fileName = frame;
      list_.rows().back().children.push_back(std::move(row));
    }
  }
  // An empty `screen` leaves the preview to size itself for the real screen. The tests expect 0
  // once a preview window was shown and closed, and 1 after a Cancel or an unreadable layer.
  int Run(QSize screen = {}) {
    return RunCompositionPreview(*platform_, *plugins_, list_.rows(), settings_, nullptr, screen);
  }

  QTemporaryDir folder_;
  std::unique_ptr<platform::QtPlatform> platform_;
  std::unique_ptr<image::FormatPlugins> plugins_;
  core::ProcessSettings settings_{};
  image::ImageList list_;
};

// ---- The questions ---------------------------------------------------------------

struct QuestionCase {
  const char* name;
  bool twoImages;  // else one 3D image
  bool object;     // the chosen image holds an animation object
  // Steps before this one press OK and this one presses Cancel. Each case lists exactly cancelAt +
  // 1 titles, because the Cancel ends the preview.
  int cancelAt;    // the question whose Cancel is pressed (0-based)
  const char* titles;
};
// gtest prints the case by its name, not its bytes.
void PrintTo(const QuestionCase& c, std::ostream* os) {
  *os << c.name;
}

class CompositionPreviewQuestions : public CompositionPreviewTest,
                                    public ::testing::WithParamInterface<QuestionCase> {};

// The "*** New 3D Image ***" row splits the list into two 3D images, and the object goes into the
// last one. Choosing image 2 therefore leads to Select View only when the case has an object.
TEST_P(CompositionPreviewQuestions, AreAskedForTheListAndEachCancelEndsSilently) {
  const QuestionCase& c = GetParam();
  AddRow(Layer("back.tif", 0x808080));
  if (c.twoImages) {
    AddRow("*** New 3D Image ***");
    AddRow(Layer("back2.tif", 0x404040));
  }
  if (c.object) AddObject({Layer("frame.tif", 0xFF)});
  ModalScript script;
  const QStringList expected = QString::fromUtf8(c.titles).split(" | ");
  for (int i = 0; i < expected.size(); ++i) {
    if (i < c.cancelAt) {
      // OK: the last 3D image, the view as it opens.
      script.Then([](QWidget* modal) {
        // Only the multi-image question has this combo box: two images, "1" selected at first, and
        // "2" picked because it holds the object.
        if (auto* images = modal->findChild<QComboBox*>(platform::ControlName(kImageChoice))) {
          EXPECT_EQ(images->count(), 2);
          EXPECT_EQ(images->currentText(), "1");
          EXPECT_EQ(images->itemText(1), "2");
          images->setCurrentIndex(1);
        }
        Control<QPushButton>(modal, kOkId)->click();
      });
    } else {
      script.Then(PushButton(kCancelId));
    }
  }
  // The titles must match exactly, so no message box or progress window may appear after the
  // Cancel.
  EXPECT_EQ(Run(QSize(1280, 1024)), 1);
  EXPECT_EQ(script.titles, expected) << "no message, no progress: nothing else came up";
  EXPECT_TRUE(script.done());
  EXPECT_EQ(list_[0].maskImage, nullptr) << "nothing was prepared";
}

// The name generator gives each instance its case name.
INSTANTIATE_TEST_SUITE_P(
    All, CompositionPreviewQuestions,
    ::testing::Values(
        QuestionCase{"one_image_goes_straight_to_the_type", false, false, 0,
                     "Composition Preview Type"},
        QuestionCase{"one_image_with_an_object", false, true, 0, "Select View"},
        QuestionCase{"one_image_with_an_object_type_cancelled", false, true, 1,
                     "Select View | Composition Preview Type"},
        QuestionCase{"two_images_first_question", true, true, 0, "Multi-Image Composition Preview"},
        QuestionCase{"two_images_object_in_the_one_chosen", true, true, 2,
                     "Multi-Image Composition Preview | Select View | Composition Preview Type"},
        QuestionCase{"two_images_without_objects", true, false, 1,
                     "Multi-Image Composition Preview | Composition Preview Type"}),
    [](const auto& info) { return std::string(info.param.name); });

// A dialog built for 5 views, used directly without running it.
TEST(CompositionPreviewViewDialog, SliderAndEditFollowEachOtherWithinTheViews) {
  PreviewViewDialog d(5, nullptr);
  auto* slider = Control<QSlider>(d.layout(), kViewSlider);
  auto* edit = Control<QLineEdit>(d.layout(), kViewEdit);
  EXPECT_EQ(d.dialog()->windowTitle(), "Select View");
  EXPECT_EQ(slider->minimum(), 1);
  EXPECT_EQ(slider->maximum(), 5);
  EXPECT_EQ(slider->value(), 1);
  EXPECT_EQ(edit->text(), "1");
  slider->setValue(4);
  EXPECT_EQ(edit->text(), "4");
  struct Typed {
    const char* text;
    int position;
  };
  for (const Typed& t : {Typed{"2", 2}, Typed{"9", 5}, Typed{"-3", 1}, Typed{"abc", 1},
                         Typed{"3.7", 3}, Typed{"", 3}}) {
    edit->setText(QString::fromUtf8(t.text));
    // setText does not emit textEdited, so the signal is emitted by hand as typing would. The
    // table shows out-of-range numbers held to 1..5 ("9" gives 5, "-3" gives 1), "3.7" giving 3,
    // and "abc" or "" leaving the slider where it was.
    emit edit->textEdited(edit->text());
    EXPECT_EQ(slider->value(), t.position) << t.text;
    EXPECT_EQ(edit->text(), t.text) << "what is typed stays as typed";
  }
}

// ---- The picture -------------------------------------------------------------------

TEST_F(CompositionPreviewTest, AnEightByTenInchOutputOnA1280By1024ScreenIsSavedAndMoved) {
  // Red 90, green 30, blue 60: grey 60 in every channel of the anaglyph.
  AddRow(Layer("back.tif", 0x3C1E5A));
  // The values are only recorded inside the modal step and checked after Run returns, once every
  // window has closed.
  const std::string saved = Path("preview.tif");
  QSize shown;
  QColor centre;
  int offsetAfterT = -1, parityBefore = -1, parityAfter = -1;
  bool stillOpenAfterShift = false;
  ModalScript script;
  // The first modal is the preview type question; Anaglyph picks the kind of picture.
  script.Then(PushButton(kAnaglyph));
  // The second modal must be the preview window itself.
  script.Then([&](QWidget* modal) {
    auto* window = dynamic_cast<PreviewWindow*>(modal);
    ASSERT_NE(window, nullptr) << modal->windowTitle().toStdString();
    EXPECT_TRUE(window->isFullScreen());
    // 8 × 10 in on 1024 screen rows gives 102.4 pixels per inch, and 8 × 102.4 = 819.2 truncates
    // to 819 columns.
    shown = window->picture().size();
    centre = window->picture().pixelColor(400, 500);
    // A zero timer defers the keys until the window's own event loop is turning.
    QTimer::singleShot(0, window, [&, window] {
      // One "t" press sets the row offset to 1 and flips the parity of the picture's screen row.
      parityBefore = window->PictureOrigin().y() & 1;
      Press(window, Qt::Key_T, "t");
      offsetAfterT = window->rowOffset();
      parityAfter = window->PictureOrigin().y() & 1;
      Press(window, Qt::Key_T, "T");
      // The bare Shift press must not close the window. Shift+S then opens the save dialog, which
      // the next script step answers, and the left click finally closes the preview.
      Press(window, Qt::Key_Shift);
      stillOpenAfterShift = window->isVisible();
      Press(window, Qt::Key_S, "S", Qt::ShiftModifier);  // the save dialog, answered below
      Click(window, Qt::LeftButton);
    });
  });
  // Answers the save dialog with preview.tif in the temporary folder.
  script.Then(ChooseFiles(folder_.path(), {"preview.tif"}));
  EXPECT_EQ(Run(QSize(1280, 1024)), 0);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(script.titles.first(), "Composition Preview Type");
  EXPECT_EQ(shown, QSize(819, 1024));  // 102.4 pixels per inch
  EXPECT_EQ(centre, QColor(60, 60, 60));
  EXPECT_EQ(parityBefore, 0) << "the top row on an even screen row";
  EXPECT_EQ(offsetAfterT, 1);
  EXPECT_EQ(parityAfter, 1);
  EXPECT_TRUE(stillOpenAfterShift) << "a bare Shift is part of typing S";

  // TIFFOpen gives null when S wrote nothing, and unique_ptr closes the file with TIFFClose.
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(saved.c_str(), "r"), TIFFClose);
  ASSERT_TRUE(tif) << "S wrote no file";
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  EXPECT_EQ(width, 819u);
  EXPECT_EQ(height, 1024u);
  // The artist tag carries the record written with the saved picture.
  char* artist = nullptr;
  ASSERT_TRUE(TIFFGetField(tif.get(), TIFFTAG_ARTIST, &artist));
  EXPECT_STREQ(artist, "PREVIEW FILE:");
}

TEST_F(CompositionPreviewTest, ALayerThatCannotBeReadIsReportedAndNothingIsShown) {
  AddRow(Layer("back.tif", 0x808080));
  // gone.tif is never written, so reading this layer fails.
  const std::string missing = Path("gone.tif");
  AddRow(missing);
  QString said;
  ModalScript script;
  script.Then(PushButton(kAnaglyph));
  script.Then([&said](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << modal->windowTitle().toStdString();
    said = box->windowTitle() + ": " + box->text();
    box->close();
  });
  // Two titles only, the type question and the message box, so no preview window opened.
  EXPECT_EQ(Run(QSize(1280, 1024)), 1);
  EXPECT_TRUE(script.done());
  EXPECT_EQ(script.titles.size(), 2) << "no preview window after the message";
  EXPECT_TRUE(said.contains(QString::fromStdString(missing))) << said.toStdString();
}

// Red and blue frames on two views: the view chosen decides the frame drawn.
struct ViewCase {
  const char* typed;
  QColor colour;
};

class CompositionPreviewViews : public CompositionPreviewTest,
                                public ::testing::WithParamInterface<ViewCase> {};

// With 2 views, a 1 × 1 in output makes the picture square. 0x0000FF is red and 0xFF0000 blue in
// the 0x00BBGGRR order, and "7" is held to view 2, which is blue.
TEST_P(CompositionPreviewViews, AnimationObjectsDrawTheFrameOfTheViewChosen) {
  settings_.viewCount = 2;
  settings_.outputWidth = settings_.outputHeight = 1;
  AddObject({Layer("red.tif", 0x0000FF), Layer("blue.tif", 0xFF0000)});
  QImage picture;
  ModalScript script;
  const char* typed = GetParam().typed;
  script.Then([typed](QWidget* modal) {
    auto* edit = Control<QLineEdit>(modal, kViewEdit);
    edit->setText(QString::fromUtf8(typed));
    emit edit->textEdited(edit->text());
    Control<QPushButton>(modal, kOkId)->click();
  });
  script.Then(PushButton(kInterlaced));
  script.Then([&picture](QWidget* modal) {
    auto* window = dynamic_cast<PreviewWindow*>(modal);
    ASSERT_NE(window, nullptr);
    picture = window->picture();
    // Escape closes the preview so Run can return.
    QTimer::singleShot(0, window, [window] { Press(window, Qt::Key_Escape); });
  });
  // The screen the window stands on: a 1 × 1 in output fills its height.
  EXPECT_EQ(Run(), 0);
  // With no screen size passed, the picture follows the real screen: a square output fills its
  // shorter side.
  const QSize screen = PreviewScreenSize(nullptr);
  ASSERT_FALSE(screen.isEmpty());
  EXPECT_EQ(picture.height(), std::min(screen.width(), screen.height()));
  EXPECT_EQ(picture.width(), picture.height());
  // Two adjacent rows and the middle one are checked, so the chosen frame must show on more than
  // one row.
  for (int y : {0, 1, picture.height() / 2}) {
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, y), GetParam().colour) << y;
  }
}

INSTANTIATE_TEST_SUITE_P(All, CompositionPreviewViews,
                         ::testing::Values(ViewCase{"1", QColor(255, 0, 0)},
                                           ViewCase{"2", QColor(0, 0, 255)},
                                           ViewCase{"7", QColor(0, 0, 255)}));

TEST(CompositionPreviewWindow, AnyOtherKeyOrALeftClickCloses) {
  // -1 stands for a left click in place of a key.
  for (int key : {int(Qt::Key_X), int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Left),
                  -1 /* a left click */}) {
    int saves = 0;
    // The save callback only counts calls; the odd 101-pixel width tests centring with a half
    // pixel.
    PreviewWindow window(
        QImage(101, 51, QImage::Format_RGB32), [&saves](QWidget*) { ++saves; }, nullptr);
    QTimer::singleShot(0, &window, [&window, key] {
      // A lowercase "s" saves without closing, and a right click leaves the window open, so
      // neither ends the loop.
      Press(&window, Qt::Key_S, "s");
      Click(&window, Qt::RightButton);  // only the left button closes
      EXPECT_TRUE(window.isVisible());
      if (key < 0) {
        Click(&window, Qt::LeftButton);
      } else {
        Press(&window, key, key == Qt::Key_X ? "x" : QString());
      }
    });
    // RunUntilClosed returns only after one of the closing inputs.
    window.RunUntilClosed();  // returns once closed
    EXPECT_FALSE(window.isVisible()) << key;
    EXPECT_EQ(saves, 1) << key;
    // Centred across.
    const QPoint origin = window.PictureOrigin();
    // Centred means equal space on each side within one pixel, since an odd spare width cannot
    // split evenly.
    EXPECT_LE(std::abs(2 * origin.x() + 101 - window.width()), 1);
  }
}

}  // namespace
}  // namespace vexa::app
