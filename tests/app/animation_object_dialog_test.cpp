// SPDX-License-Identifier: GPL-3.0-or-later
// The 3D Animation Object window on the real Qt platform with the shipped
// layout: its buttons follow the frames and the selection, each edit acts on
// the frames with the main list's rules and marks the object changed, File
// Info shows the frame's file, and the main window opens it on object rows.
#include <gtest/gtest.h>

#include <functional>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <string>
#include <vector>

#include "app/animation/animation_object_dialog.h"
#include "app/main_window/image_rows.h"
#include "app/main_window/main_window.h"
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

// Drives AnimationObjectDialog and MainWindow through real Qt widgets, found by control id in the
// loaded layout. ObjectWith builds an object's RasterImage with one child per frame name. Names
// reads back the model and Lines reads back the list, so each test can compare both after a click.
// Modal windows are answered by ModalScript steps queued before the click that opens them. Steps
// that must click inside a modal defer through QTimer::singleShot(0, ...), so the clicks run from
// the event loop once the modal is up. The MainWindowObjects fixture starts from default options
// in lenticular 3D mode and keeps its settings in the temporary folder.
constexpr int kList = 1000, kAdd = 1001, kDelete = 1002, kUp = 1003, kDown = 1004;
// The main-window tests find their list and their Delete, File Info, Clear All and Transparency
// buttons under these same ids.
constexpr int kDuplicate = 1102, kSort = 1052, kInvert = 1053, kFileInfo = 1005;
constexpr int kClearAll = 1007, kTransparency = 1114;

// Only the File Info test needs the TIFF reader, and it is detected as a file in the build's
// binary folder.
bool HaveTiffPlugin() {
  return std::ifstream(std::string(VEXA_BIN_DIR) + "/ixtif32.so").good();
}

// Each window is built from the shipped layout through LoadLayout, so the control ids are those of
// the real program.
std::unique_ptr<platform::QtPlatform> RealPlatform() {
  return std::make_unique<platform::QtPlatform>(
      [](int id, QWidget* parent, QString* error) { return LoadLayout(id, parent, error); });
}

image::RasterImage ObjectWith(const std::vector<std::string>& frames) {
  image::RasterImage object;
  // The same text the main window shows for an object row, as the MainWindowObjects tests expect.
  object.fileName = "/// 3D Animation Object (double click to expand) ///";
  for (const std::string& name : frames) {
    image::RasterImage frame;
    frame.fileName = name;
    object.children.push_back(std::move(frame));
  }
  return object;
}

QStringList Lines(AnimationObjectDialog& d) {
  auto* list = Control<QListWidget>(d.layout(), kList);
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

std::vector<std::string> Names(const image::RasterImage& object) {
  std::vector<std::string> names;
  for (const image::RasterImage& frame : object.children) names.push_back(frame.fileName);
  return names;
}

QPushButton* Push(AnimationObjectDialog& d, int id) {
  return Control<QPushButton>(d.layout(), id);
}

// Row -1 clears the current row, which the dialog reads as nothing selected.
void Select(AnimationObjectDialog& d, int row) {
  Control<QListWidget>(d.layout(), kList)->setCurrentRow(row);
}

// ---- Enabling -------------------------------------------------------------------

struct EnablingCase {
  // frames is the child count, selected the row passed to Select, and hooked whether a
  // TransparencyHook is given.
  int frames, selected;
  bool hooked;
  // Add, Delete, Up, Down, Duplicate, Sort, Invert, File Info, Clear All,
  // Transparency/Depth: '1' enabled.
  const char* enabled;
};

class AnimationObjectEnabling : public ::testing::TestWithParam<EnablingCase> {};

TEST_P(AnimationObjectEnabling, ButtonsFollowTheFramesAndTheSelection) {
  const EnablingCase c = GetParam();
  auto platform = RealPlatform();
  image::FormatPlugins plugins(*platform, std::string(VEXA_BIN_DIR) + "/");
  std::vector<std::string> names;
  // The frame files need not exist; enabling depends only on the frame count, the selection and
  // the hook.
  for (int i = 0; i < c.frames; ++i) names.push_back("/f/frame" + std::to_string(i) + ".tif");
  image::RasterImage object = ObjectWith(names);
  AnimationObjectDialog::TransparencyHook hook;
  // Returning 0 reports the frames' window as shown; no button is clicked here, so the value
  // itself is not checked.
  if (c.hooked) hook = [](image::RasterImage&, bool, QWidget*) { return 0; };
  AnimationObjectDialog d(*platform, plugins, object, false, nullptr, hook);
  EXPECT_EQ(d.dialog()->windowTitle(), "3D Animation Object");
  Select(d, c.selected);
  std::string enabled;
  for (int id : {kAdd, kDelete, kUp, kDown, kDuplicate, kSort, kInvert, kFileInfo, kClearAll,
                 kTransparency}) {
    enabled += Push(d, id)->isEnabled() ? '1' : '0';
  }
  EXPECT_EQ(enabled, c.enabled);
  EXPECT_FALSE(d.modified()) << "looking changes nothing";
}

// With three frames Up is off on row 0 and Down on row 2. With no row selected both are off, while
// Delete, Duplicate and File Info stay on. Sort and Invert need two frames or more, and
// Transparency/Depth needs both frames and a hook.
INSTANTIATE_TEST_SUITE_P(All, AnimationObjectEnabling,
                         ::testing::Values(EnablingCase{0, -1, true, "1000000000"},
                                           EnablingCase{1, 0, true, "1100100111"},
                                           // The frames' transparency window is not handed in.
                                           EnablingCase{1, 0, false, "1100100110"},
                                           EnablingCase{3, -1, true, "1100111111"},
                                           EnablingCase{3, 0, true, "1101111111"},
                                           EnablingCase{3, 1, true, "1111111111"},
                                           EnablingCase{3, 2, true, "1110111111"}));

// ---- Edits ----------------------------------------------------------------------

class AnimationObjectDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    platform_ = RealPlatform();
  }
  std::string Path(const std::string& name) const {
    return folder_.filePath(QString::fromStdString(name)).toStdString();
  }
  // Small real pictures: the file dialog only offers files that exist.
  void MakeFiles(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      // Four-by-three RGB TIFFs; the "4" that File Info's check expects comes from these files.
      testing::WriteRgbTiff(Path(name), 4, 3,
                            [](int x, int) { return static_cast<std::uint32_t>(x); });
    }
  }
  QTemporaryDir folder_;
  std::unique_ptr<platform::QtPlatform> platform_;
};

TEST_F(AnimationObjectDialogTest, AddInsertsTheChosenFilesInOrderBelowTheSelectionOrAtTheTop) {
  MakeFiles({"a.tif", "b.tif", "c.tif", "d.tif", "e.tif"});
  image::FormatPlugins plugins(*platform_, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage object = ObjectWith({});
  AnimationObjectDialog d(*platform_, plugins, object, false, nullptr);
  const QString folder = folder_.path();
  {
    ModalScript script;
    script.Then(ChooseFiles(folder, {"a.tif", "d.tif"}));
    Push(d, kAdd)->click();
    // Exactly one modal, the file dialog, opened for this Add.
    EXPECT_EQ(script.titles.size(), 1);
    EXPECT_TRUE(script.done());
  }
  EXPECT_EQ(Names(object), (std::vector<std::string>{Path("a.tif"), Path("d.tif")}));
  EXPECT_EQ(d.Selected(), 1) << "the last frame inserted";
  EXPECT_TRUE(d.modified());

  // Below the selected frame, in the order chosen.
  Select(d, 0);
  {
    ModalScript script;
    script.Then(ChooseFiles(folder, {"b.tif", "c.tif"}));
    Push(d, kAdd)->click();
  }
  EXPECT_EQ(Names(object),
            (std::vector<std::string>{Path("a.tif"), Path("b.tif"), Path("c.tif"), Path("d.tif")}));
  EXPECT_EQ(d.Selected(), 2);
  const QString a = QString::fromStdString(Path("a.tif"));
  // A path of 48 characters or more is shown as "..." plus its last '/' and file name, so the
  // expected line depends on the temporary folder's length.
  EXPECT_EQ(Lines(d).first(), "1\t" + (a.size() < 48 ? a : "..." + a.mid(a.lastIndexOf('/'))));
  EXPECT_TRUE(Lines(d).last().startsWith("4\t"));

  // Nothing selected: at the top.
  Select(d, -1);
  {
    ModalScript script;
    script.Then(ChooseFiles(folder, {"e.tif"}));
    Push(d, kAdd)->click();
  }
  EXPECT_EQ(Names(object).front(), Path("e.tif"));
  EXPECT_EQ(d.Selected(), 0);

  // Cancel changes nothing.
  {
    ModalScript script;
    // Reject cancels the file dialog, so no frame is added.
    script.Then(test_windows::Reject);
    Push(d, kAdd)->click();
    EXPECT_TRUE(script.done());
  }
  // Still the five frames from the three adds above.
  EXPECT_EQ(object.children.size(), 5u);
}

TEST_F(AnimationObjectDialogTest, EditsMoveFramesWithTheirSettingsAndMarkTheObjectChanged) {
  image::FormatPlugins plugins(*platform_, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage object = ObjectWith({"/z/b.tif", "/a/C.tif", "/m/a.tif"});
  object.children[0].depth = 300;
  object.children[0].depthEdited = 1;
  object.children[0].transparencyMode = 3;
  object.children[0].keyColour = 0x00FF00;
  AnimationObjectDialog d(*platform_, plugins, object, false, nullptr);
  // The dialog opens with the first frame selected.
  EXPECT_EQ(Lines(d), (QStringList{"1\t/z/b.tif", "2\t/a/C.tif", "3\t/m/a.tif"}));
  EXPECT_EQ(d.Selected(), 0);

  // Down swaps frames 0 and 1, and the selection follows the moved frame to row 1.
  Push(d, kDown)->click();
  EXPECT_EQ(Names(object), (std::vector<std::string>{"/a/C.tif", "/z/b.tif", "/m/a.tif"}));
  EXPECT_EQ(d.Selected(), 1);
  EXPECT_EQ(object.children[1].depth, 300) << "a frame moves with its settings";
  EXPECT_TRUE(d.modified());

  Push(d, kDuplicate)->click();  // the copy keeps the settings
  ASSERT_EQ(object.children.size(), 4u);
  // Duplicate inserts the copy just below the selected row 1, at row 2, and selects it.
  EXPECT_EQ(object.children[2].fileName, "/z/b.tif");
  EXPECT_EQ(object.children[2].depth, 300);
  EXPECT_EQ(object.children[2].depthEdited, 1);
  EXPECT_EQ(object.children[2].transparencyMode, 3u);
  EXPECT_EQ(object.children[2].keyColour, 0x00FF00u);
  EXPECT_EQ(d.Selected(), 2);

  Push(d, kUp)->click();
  EXPECT_EQ(d.Selected(), 1);
  Push(d, kSort)->click();  // by the name behind the folder, ignoring case
  // Sort compares "a.tif", "b.tif", "b.tif", "C.tif" without their folders, so "/a/C.tif" ends up
  // last although its folder sorts first.
  EXPECT_EQ(Names(object),
            (std::vector<std::string>{"/m/a.tif", "/z/b.tif", "/z/b.tif", "/a/C.tif"}));
  EXPECT_EQ(d.Selected(), 1) << "Sort keeps the index";
  Select(d, 0);
  Push(d, kInvert)->click();  // the same frame stays selected
  EXPECT_EQ(Names(object).back(), "/m/a.tif");
  // Invert reverses four frames, so the frame at row 0 moves to row 3.
  EXPECT_EQ(d.Selected(), 3);
  EXPECT_EQ(Lines(d).last(), "4\t/m/a.tif");

  Push(d, kDelete)->click();  // the last frame: the one above is selected
  EXPECT_EQ(object.children.size(), 3u);
  EXPECT_EQ(d.Selected(), 2);
  // Clear All empties both the frames and the list, after which Delete is disabled.
  Push(d, kClearAll)->click();
  EXPECT_TRUE(object.children.empty());
  EXPECT_TRUE(Lines(d).isEmpty());
  EXPECT_FALSE(Push(d, kDelete)->isEnabled());
}

TEST_F(AnimationObjectDialogTest, FileInfoAndDoubleClickShowTheFramesFile) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
  MakeFiles({"one.tif", "two.tif"});
  image::FormatPlugins plugins(*platform_, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage object = ObjectWith({Path("one.tif"), Path("two.tif")});
  AnimationObjectDialog d(*platform_, plugins, object, false, nullptr);
  Select(d, 1);
  QStringList shown;
  // Each File Information window is read through its labels 1011 and 1015, then closed with OK.
  auto readAndClose = [&shown](QWidget* modal) {
    shown << Control<QLabel>(modal, 1011)->text() + " " + Control<QLabel>(modal, 1015)->text();
    Control<QPushButton>(modal, kOkId)->click();
  };
  {
    ModalScript script;
    script.Then(readAndClose);
    Push(d, kFileInfo)->click();
    // The second step is queued before the double click, which opens File Information for row 0
    // although row 1 is selected.
    script.Then(readAndClose);
    auto* list = Control<QListWidget>(d.layout(), kList);
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(script.titles, (QStringList{"File Information", "File Information"}));
  }
  EXPECT_EQ(shown, (QStringList{QString::fromStdString(Path("two.tif")) + " 4",
                                QString::fromStdString(Path("one.tif")) + " 4"}));
  EXPECT_FALSE(d.modified()) << "looking at a file changes nothing";
}

TEST_F(AnimationObjectDialogTest, TransparencyDepthHandsTheObjectAndItsPlaceToTheFramesWindow) {
  image::FormatPlugins plugins(*platform_, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage object = ObjectWith({"/f/a.tif", "/f/b.tif"});
  struct Call {
    image::RasterImage* object;
    bool firstLayer;
    QWidget* parent;
  };
  std::vector<Call> calls;
  int result = 1;  // the preparation failed: nothing was shown
  AnimationObjectDialog d(*platform_, plugins, object, true, nullptr,
                          [&](image::RasterImage& o, bool first, QWidget* parent) {
                            calls.push_back({&o, first, parent});
                            o.children[1].depth = 640;  // edited there
                            return result;
                          });
  Select(d, 1);
  Push(d, kTransparency)->click();
  ASSERT_EQ(calls.size(), 1u);
  // The hook gets the dialog's own object, not a copy, with the dialog's window as parent.
  EXPECT_EQ(calls[0].object, &object);
  // firstLayer comes from the constructor's fourth argument, true here.
  EXPECT_TRUE(calls[0].firstLayer);
  EXPECT_EQ(calls[0].parent, d.dialog());
  EXPECT_FALSE(d.modified()) << "nothing was shown";
  result = 0;
  Push(d, kTransparency)->click();
  // A result of 0 marks the object changed and keeps the selected row.
  EXPECT_TRUE(d.modified());
  EXPECT_EQ(d.Selected(), 1);
}

// ---- From the main window -----------------------------------------------------------

TEST(AnimationObjectRows, FirstLayerIsTheTopRowOrTheRowBelowASeparator) {
  auto platform = RealPlatform();
  image::ImageList list;
  const char* names[] = {"///", "/a.tif", "*** New 3D Image ***", "///", "///", "*"};
  for (int i = 0; i < 6; ++i) InsertRow(*platform, list, names[i], i);
  // Row 0 is the top row, and row 3 follows the "*** New 3D Image ***" separator. Row 4, below
  // another "///" row, is not a first layer, and neither is the "/a.tif" row.
  const bool expected[] = {true, false, false, true, false, false};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(IsFirstLayerRow(list, i), expected[i]) << i;
  // Rows outside the list are never first layers.
  EXPECT_FALSE(IsFirstLayerRow(list, 6));
  EXPECT_FALSE(IsFirstLayerRow(list, -1));
}

class MainWindowObjects : public AnimationObjectDialogTest {
 protected:
  void SetUp() override {
    AnimationObjectDialogTest::SetUp();
    core::ApplyDefaults(options_.saved);
    // Saved and working options both start as the defaults with lenticular and 3D mode set, so the
    // window opens in that mode.
    options_.saved.productMode = core::kModeLenticular | core::kMode3D;
    options_.working = options_.saved;
  }
  std::unique_ptr<MainWindow> Open() {
    // Settings are read and written in the temporary folder; the trailing slash is part of the
    // path given.
    const std::string settings = folder_.path().toStdString() + "/";
    return std::make_unique<MainWindow>(options_, std::string(VEXA_BIN_DIR) + "/", settings,
                                        std::nullopt, *platform_);
  }
  static QStringList Rows(MainWindow& w) {
    auto* list = Control<QListWidget>(w.layout(), kList);
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
  }
  core::OptionsState options_;
};

TEST_F(MainWindowObjects, InsertAnimOnAnEmptyListMakesAnAnimatedBackground) {
  auto w = Open();
  auto* list = Control<QListWidget>(w->layout(), kList);
  EXPECT_FALSE(Control<QPushButton>(w->layout(), 1195)->isEnabled()) << "New Image needs a row";
  // Insert Anim (1197) on an empty list adds one object row, labelled "back" as the background.
  Control<QPushButton>(w->layout(), 1197)->click();
  EXPECT_EQ(Rows(*w), QStringList{"back\t/// 3D Animation Object (double click to expand) ///"});
  EXPECT_EQ(list->currentRow(), 0);
  // Each goes just below the selection.
  Control<QPushButton>(w->layout(), 1195)->click();
  Control<QPushButton>(w->layout(), 1197)->click();
  list->setCurrentRow(0);
  Control<QPushButton>(w->layout(), 1195)->click();
  // New Image and then Insert Anim give object, separator, object. The second New Image, with row
  // 0 selected, lands at row 1, pushes the rest down and stays selected.
  EXPECT_EQ(Rows(*w), (QStringList{"back\t/// 3D Animation Object (double click to expand) ///",
                                   "2\t*** New 3D Image ***", "3\t*** New 3D Image ***",
                                   "4\t/// 3D Animation Object (double click to expand) ///"}));
  EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(MainWindowObjects, FileInfoAndDoubleClickOnAnObjectRowEditItsFrames) {
  MakeFiles({"f1.tif", "f2.tif"});
  auto w = Open();
  auto* list = Control<QListWidget>(w->layout(), kList);
  Control<QPushButton>(w->layout(), 1197)->click();
  ASSERT_EQ(w->session().list.size(), 1u);
  const QString folder = folder_.path();
  {
    ModalScript script;
    // The first step clicks the object window's Add, whose file dialog the second step answers;
    // Done is clicked once Add returns.
    script.Then([](QWidget* modal) {
      // Its Add, answered below, then Done.
      QTimer::singleShot(0, modal, [modal] {
        Control<QPushButton>(modal, kAdd)->click();
        Control<QPushButton>(modal, kOkId)->click();
      });
    });
    script.Then(ChooseFiles(folder, {"f1.tif", "f2.tif"}));
    // On an object row File Info opens the 3D Animation Object window rather than File
    // Information.
    Control<QPushButton>(w->layout(), kFileInfo)->click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.titles.first(), "3D Animation Object");
  }
  ASSERT_EQ(w->session().list[0].children.size(), 2u);
  EXPECT_EQ(w->session().list[0].children[1].fileName, Path("f2.tif"));
  EXPECT_EQ(Rows(*w).size(), 1) << "the frames stay inside their row";

  // A double click opens it again on the same frames.
  int frames = -1;
  {
    ModalScript script;
    script.Then([&frames](QWidget* modal) {
      frames = Control<QListWidget>(modal, kList)->count();
      Control<QPushButton>(modal, kOkId)->click();
    });
    // A double click on the object row opens the same window, with the two frames added above.
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(script.titles, QStringList{"3D Animation Object"});
  }
  EXPECT_EQ(frames, 2);

  // Its "Transparenc&y\nDepth" prepares the list and opens the frames' own
  // transparency window; the object, the list's first layer, is background.
  int framesShown = -1;
  {
    ModalScript script;
    script.Then([](QWidget* modal) {
      QTimer::singleShot(0, modal, [modal] {
        auto* transparency = Control<QPushButton>(modal, kTransparency);
        EXPECT_TRUE(transparency->isEnabled());
        transparency->click();
        // Done is clicked only after the transparency window, answered by the next step, has
        // closed.
        Control<QPushButton>(modal, kOkId)->click();
      });
    });
    script.Then([&framesShown](QWidget* modal) {
      // The transparency window lists the object's two frames.
      framesShown = Control<QListWidget>(modal, kList)->count();
      Control<QPushButton>(modal, kOkId)->click();
    });
    Control<QPushButton>(w->layout(), kFileInfo)->click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.titles, (QStringList{"3D Animation Object", "ANIM Transparency Options"}));
  }
  EXPECT_EQ(framesShown, 2);
}

TEST_F(MainWindowObjects, The3DButtonsFollowTheRowsAndTheSelection) {
  auto w = Open();
  auto* list = Control<QListWidget>(w->layout(), kList);
  // "&New Image", "Insert Anim", "Transparenc&y", "File I&nfo": '1' enabled.
  auto states = [&w] {
    std::string out;
    for (int id : {1195, 1197, 1114, kFileInfo}) {
      out += Control<QPushButton>(w->layout(), id)->isEnabled() ? '1' : '0';
    }
    return out;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* enabled;
  };
  // Each step acts and then states the four buttons expected afterwards. New Image without a
  // selection does nothing, so its states match the step before.
  const Step steps[] = {
      {"an empty list", [] {}, "0100"},
      {"an object inserted", [&] { Control<QPushButton>(w->layout(), 1197)->click(); }, "1111"},
      {"nothing selected", [&] { list->setCurrentRow(-1); }, "0111"},
      {"New Image without a selection", [&] { Control<QPushButton>(w->layout(), 1195)->click(); },
       "0111"},
      {"a separator below the object", [&] {
         // With the object selected, New Image adds a separator at row 1, giving two rows.
         list->setCurrentRow(0);
         Control<QPushButton>(w->layout(), 1195)->click();
       },
       "1111"},
      {"the last row deleted", [&] {
         // Deleting row 1, the separator, leaves only the object, and the buttons stay as with an
         // object present.
         list->setCurrentRow(1);
         Control<QPushButton>(w->layout(), 1002)->click();
       },
       "1111"},
      {"one row left", [&] { EXPECT_EQ(w->session().list.size(), 1u); }, "1111"},
      {"everything cleared", [&] { Control<QPushButton>(w->layout(), 1007)->click(); }, "0100"},
  };
  // The steps run in order against the same window, so each one starts from the state the previous
  // one left.
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(states(), step.enabled) << step.what;
  }
  // Clear All removed the object row as well.
  EXPECT_EQ(w->session().list.size(), 0u);
}

}  // namespace
}  // namespace vexa::app
