// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven by control id: the list rows and their texts, the
// enabling rules, the mode switches, projects (opened, dropped, named on the
// command line), the recent list and what is written when it closes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <tiffio.h>

#include "app/help/help_window.h"
#include "app/info/about_box.h"
#include "app/info/file_info_dialog.h"
#include "app/info/picture_fit.h"
#include "app/main_window/image_rows.h"
#include "app/main_window/list_controller.h"
#include "app/main_window/main_window.h"
#include "app/main_window/menu_141.h"
#include "app/main_window/product_mode.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "app/ui/program_icon.h"
#include "core/options_file.h"
#include "core/project_file.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"
#include "tests/support/named_pipe.h"

namespace vexa::app {
namespace {

using platform::ChoiceAnswer;
using platform::FileAnswer;

// Deleter for TiffPtr, so TIFFClose runs however the crop check leaves its scope, including an
// ASSERT that returns early. unique_ptr does not call its deleter on a null pointer, so a failed
// TIFFOpen is never passed here.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Clicks "&Process" in the Process Setup window once the job opens it.
void PressProcessInSetup() {
  // A zero-delay single shot is only queued. It runs once an event loop spins, which here is the
  // modal loop of the Process Setup window. It must therefore be armed before the click that
  // starts the job, because that click does not return until the job ends.
  QTimer::singleShot(0, [] {
    QWidget* modal = QApplication::activeModalWidget();
    // If no modal window or a different one is up, the failure is recorded and that window is
    // closed, so the job's modal loop ends instead of waiting forever for a click.
    if (!modal || modal->windowTitle() != "Process Setup Dialog") {
      ADD_FAILURE() << "the Process Setup window is not open";
      if (modal) modal->close();
      return;
    }
    // kOkId is the "&Process" button of this window; clicking it ends its modal loop and lets the
    // job go on.
    Control<QPushButton>(modal, kOkId)->click();
  });
}

// The picture tests read their files through the TIFF plug-in of the build.
bool HaveTiffPlugin() {
  // Probes for the plug-in by opening it as a file. Every picture test calls this first and skips
  // with GTEST_SKIP when it is absent, rather than failing.
  return std::ifstream(std::string(VEXA_BIN_DIR) + "/ixtif32.so").good();
}

// ---- Row operations without windows -------------------------------------------

image::ImageList ListOf(platform::Platform& p, std::vector<std::string> names) {
  // Inserting each name at index i, which is always the current end, keeps the rows in the order
  // given.
  image::ImageList list;
  for (std::size_t i = 0; i < names.size(); ++i) InsertRow(p, list, names[i], static_cast<int>(i));
  return list;
}
// Collects the rows' file names in list order so a whole list can be compared in one EXPECT_EQ.
std::vector<std::string> Names(const image::ImageList& list) {
  std::vector<std::string> out;
  for (const auto& row : list.rows()) out.push_back(row.fileName);
  return out;
}

// RowText gives the 1-based row number, a tab and the name. An index past the end gives an empty
// string rather than failing.
TEST(MainWindowRows, TextsNumberTheRowsAndCutLongNames) {
  platform::ScriptedPlatform p;
  const std::string longName = "/photos/holiday/2026/summer/beach/a_rather_long_name_01.tif";
  // The 59-character length is what forces the cut. The tail from "/2026" is 44 characters and
  // fits under 48, while the next longer one, from "/holiday", would be 52.
  ASSERT_EQ(longName.size(), 59u);
  image::ImageList list = ListOf(p, {"/a/first.tif", "/b/second.tif", longName});
  EXPECT_EQ(RowText(list, 0, false), "1\t/a/first.tif");
  EXPECT_EQ(RowText(list, 1, false), "2\t/b/second.tif");
  // With the third argument true, only the first row shows "back" in place of its number; the
  // second row keeps "2".
  EXPECT_EQ(RowText(list, 0, true), "back\t/a/first.tif");
  EXPECT_EQ(RowText(list, 1, true), "2\t/b/second.tif");
  // "..." and the longest tail from a "/" shorter than 48 characters.
  EXPECT_EQ(RowText(list, 2, false), "3\t.../2026/summer/beach/a_rather_long_name_01.tif");
  EXPECT_EQ(RowText(list, 3, false), "");
}

TEST(MainWindowRows, SortIsByFileNameIgnoringCaseAndFolders) {
  platform::ScriptedPlatform p;
  // Only the base name is compared, case-insensitively, so folders play no part. The order is a,
  // A2, B, c, and "a" comes before "A2" as its prefix.
  image::ImageList list = ListOf(p, {"/a/B.tif", "/z/a.tif", "/m/c.TIF", "/b/A2.tif"});
  SortRows(list);
  EXPECT_EQ(Names(list),
            (std::vector<std::string>{"/z/a.tif", "/b/A2.tif", "/a/B.tif", "/m/c.TIF"}));
  // InvertRows reverses the current order exactly; it does not sort descending on its own.
  InvertRows(list);
  EXPECT_EQ(Names(list),
            (std::vector<std::string>{"/m/c.TIF", "/a/B.tif", "/b/A2.tif", "/z/a.tif"}));
}

TEST(MainWindowRows, InsertDeleteAndSwapStayInsideTheList) {
  platform::ScriptedPlatform p;
  image::ImageList list = ListOf(p, {"a", "b"});
  // 99 is past the end and is clamped to an append; -5 is clamped to index 0. So the list becomes
  // d, a, b, c.
  InsertRow(p, list, "c", 99);  // clamped to the end
  InsertRow(p, list, "d", -5);  // clamped to the top
  EXPECT_EQ(Names(list), (std::vector<std::string>{"d", "a", "b", "c"}));
  // Index 4 is one past the last row of four, so this swap is ignored. The two deletes below with
  // 7 and -1 are ignored too, and the size stays 4.
  SwapRows(list, 0, 4);
  DeleteRow(list, 7);
  DeleteRow(list, -1);
  EXPECT_EQ(list.size(), 4u);
  // The swap turns d, a, b, c into c, a, b, d. Deleting index 1 then leaves c, b, d.
  SwapRows(list, 0, 3);
  DeleteRow(list, 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "b", "d"}));
  // A row's name is cut to 511 bytes; everything else starts at zero.
  InsertRow(p, list, std::string(600, 'x'), 0);
  // A 600-byte name is stored as its first 511 bytes.
  EXPECT_EQ(list[0].fileName.size(), 511u);
  EXPECT_EQ(list[0].width, 0);
}

// One row of the table: the row count, the selected index (-1 for none) and the expected state of
// each command that depends on them.
struct StateCase {
  int count, selected;
  bool remove, reorder, newImage, up, down;
};
class MainWindowCommandStates : public ::testing::TestWithParam<StateCase> {};
TEST_P(MainWindowCommandStates, FollowCountAndSelection) {
  const StateCase c = GetParam();
  const ListCommandStates s = CommandStates(c.count, c.selected);
  // Add is checked on its own because every case expects it enabled, even with an empty list.
  EXPECT_TRUE(s.add);
  EXPECT_EQ(s.remove, c.remove);
  EXPECT_EQ(s.reorder, c.reorder);
  EXPECT_EQ(s.newImage, c.newImage);
  EXPECT_EQ(s.up, c.up);
  EXPECT_EQ(s.down, c.down);
}
// Each case follows from the table: reorder needs two rows and newImage needs a selection. With
// two rows and nothing selected, down is still on. Up is off on the first row, and down is off on
// the last.
INSTANTIATE_TEST_SUITE_P(All, MainWindowCommandStates,
                         ::testing::Values(StateCase{0, -1, false, false, false, false, false},
                                           StateCase{1, 0, true, false, true, false, false},
                                           StateCase{2, -1, true, true, false, false, true},
                                           StateCase{2, 0, true, true, true, false, true},
                                           StateCase{2, 1, true, true, true, true, false},
                                           StateCase{5, 2, true, true, true, true, true}));

// ModeName(mode, n) names the mode that switch n leads to. With n = 2 it names
// ToggleBarrier(mode), so (1, 2) gives Slatra!, the title of mode 2. With n = 3 it names
// Toggle3D(mode), so (17, 3) gives SuperVexa!, the title of mode 1.
TEST(MainWindowModes, NamesAndSwitches) {
  EXPECT_EQ(WindowTitle(1), "SuperVexa! 5.0");
  EXPECT_EQ(WindowTitle(17), "SuperVexa! 3D Apex 5.0");
  EXPECT_EQ(WindowTitle(2), "Slatra! 5.0");
  EXPECT_EQ(ModeName(1, 2), "Slatra!");
  EXPECT_EQ(ModeName(1, 3), "SuperVexa! 3D Apex");
  EXPECT_EQ(ModeName(2, 2), "SuperVexa!");
  EXPECT_EQ(ModeName(2, 3), "Slatra!");
  EXPECT_EQ(ModeName(17, 3), "SuperVexa!");
  EXPECT_EQ(ModeName(18, 2), "SuperVexa! 3D Apex");
  EXPECT_EQ(ModeName(18, 3), "Slatra!");
  // Toggle3D swaps 1 and 17. ToggleBarrier swaps 17 and 18 and takes 1 to 2, as the next three
  // lines show.
  EXPECT_EQ(Toggle3D(1), 17);
  EXPECT_EQ(Toggle3D(Toggle3D(1)), 1);
  EXPECT_EQ(ToggleBarrier(17), 18);
  EXPECT_EQ(ToggleBarrier(18), 17);
  EXPECT_EQ(ToggleBarrier(1), 2);
}

TEST(MainWindowInfoPictureFit, KeepsTheAspectAndCentres) {
  // 400 x 200 is limited by its width: the scale is 222/400, so the height is 111. It is centred
  // vertically at (137 - 111) / 2 = 13.
  const PictureRect wide = FitPicture(400, 200, 222, 137);
  EXPECT_EQ(wide.width, 222);
  EXPECT_EQ(wide.height, 111);
  EXPECT_EQ(wide.x, 0);
  EXPECT_EQ(wide.y, 13);
  // 100 x 400 is limited by its height of 137. The width is 100 * 137 / 400 = 34.25, which becomes
  // 34, centred at (222 - 34) / 2 = 94.
  const PictureRect tall = FitPicture(100, 400, 222, 137);
  EXPECT_EQ(tall.height, 137);
  EXPECT_EQ(tall.width, 34);
  EXPECT_EQ(tall.x, 94);
  // Sides near the 16-bit limit still fit to exactly 30000. A zero-width picture comes out 0 wide.
  const PictureRect huge = FitPicture(32767, 32767, 30000, 30000);
  EXPECT_EQ(huge.width, 30000);
  EXPECT_EQ(FitPicture(0, 10, 222, 137).width, 0);
}

// The lines of a text file, whatever their line ends.
std::vector<std::string> Lines(const std::string& text) {
  // getline drops the '\n' and the trailing '\r' is cut here, so CRLF and LF files give the same
  // lines. A final newline adds no empty line.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// ---- The window ---------------------------------------------------------------

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test before its body runs, so no test works without its
    // temporary settings folder.
    ASSERT_TRUE(folder_.isValid());
    // Defaults first, then the lenticular mode. working is a copy of saved, so every test starts
    // with the two sets equal.
    core::ApplyDefaults(options_.saved);
    options_.saved.productMode = core::kModeLenticular;
    options_.working = options_.saved;
  }
  std::unique_ptr<MainWindow> Open(std::optional<std::string> project = std::nullopt) {
    // The window works on options_ itself: the tests read options_.working and options_.saved
    // after commands and see its changes. It gets the build's binary folder as its program folder
    // and the temporary folder for its settings.
    return std::make_unique<MainWindow>(options_, std::string(VEXA_BIN_DIR) + "/", Settings(),
                                        std::move(project), platform_);
  }
  // The temporary folder with a trailing slash. USER.cfg, HIST.dat and every file a test writes
  // land here.
  std::string Settings() const { return folder_.path().toStdString() + "/"; }
  std::string File(const std::string& name, const std::string& content = "x") {
    const std::string path = Settings() + name;
    // Writes the content in binary. The default "x" makes a file that exists but holds no picture.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static QStringList Rows(MainWindow& w) {
    QStringList rows;
    // Control 1000 is the main list; its item texts are exactly what RowText produces.
    auto* list = Control<QListWidget>(w.layout(), 1000);
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
  }
  static int Selected(MainWindow& w) {
    return Control<QListWidget>(w.layout(), 1000)->currentRow();
  }
  static QPushButton* ButtonOf(MainWindow& w, int id) {
    return Control<QPushButton>(w.layout(), id);
  }
  void Add(MainWindow& w, std::vector<std::string> names) {
    // The queued answer is used by the next file dialog the window opens, here the one behind Add
    // (1001).
    platform_.Answer(FileAnswer{std::move(names)});
    ButtonOf(w, 1001)->click();
  }
  // A window holding two small TIFF frames for a 2 x 1 in job at 10 lpi that
  // neither saves nor prints by itself.
  std::unique_ptr<MainWindow> OpenWithTwoFrameJob() {
    // 2 x 1 inches at 10 lines per inch. Saving and printing after processing are switched off, so
    // the job ends without asking more.
    options_.working.outputWidth = 2;
    options_.working.outputHeight = 1;
    options_.working.lineScreen = options_.working.lineScreenY = 10;
    options_.working.saveAfterProcessing = 0;
    options_.working.printAfterProcessing = 0;
    const std::string a = Settings() + "a.tif", b = Settings() + "b.tif";
    // Frame a varies across x and frame b down y; y << 8 puts the row number into the second byte
    // of each pixel.
    testing::WriteRgbTiff(a, 20, 10, [](int x, int) { return static_cast<std::uint32_t>(x); });
    testing::WriteRgbTiff(b, 20, 10, [](int, int y) { return static_cast<std::uint32_t>(y << 8); });
    auto w = Open();
    // Chosen files are inserted in reverse, so the rows read a, b.
    Add(*w, {b, a});
    return w;
  }
  // What the enabled buttons say about n and s, in one string for one check.
  static std::string Enabled(MainWindow& w) {
    std::string out;
    // One '0' or '1' per button in this order. After one row the string is "111100010000", with
    // 1195 on and sort, invert and Process off. After five rows with the last selected it is
    // "111111111000": everything but down, print (1041) and save (1042).
    for (int id : {1002, 1102, 1007, 1005, 1052, 1053, 1, 1195, 1003, 1004, 1041, 1042}) {
      out += ButtonOf(w, id)->isEnabled() ? '1' : '0';
    }
    return out;
  }

  QTemporaryDir folder_;
  core::OptionsState options_;
  // The scripted platform answers dialogs from queued answers and records file requests, messages,
  // print calls and pumps for the tests to inspect.
  platform::ScriptedPlatform platform_;
};

TEST_F(MainWindowTest, AddPutsChosenFilesBelowTheSelectionInReverse) {
  auto w = Open();
  EXPECT_EQ(Enabled(*w), "000000000000");
  Add(*w, {"/p/r1.tif"});
  EXPECT_EQ(Rows(*w), QStringList{"1\t/p/r1.tif"});
  EXPECT_EQ(Selected(*w), 0);
  ASSERT_EQ(platform_.fileRequests().size(), 1u);
  // The request's filter id, its selected filter and multi-select are all checked, since Add must
  // offer picture files and allow several at once.
  EXPECT_EQ(platform_.fileRequests()[0].filterId, 186);
  EXPECT_EQ(platform_.fileRequests()[0].selectedFilter, 1);  // "Graphic Files"
  EXPECT_TRUE(platform_.fileRequests()[0].multiple);
  EXPECT_EQ(Enabled(*w), "111100010000");
  for (const char* name : {"/p/r2.tif", "/p/r3.tif", "/p/r4.tif", "/p/r5.tif"}) Add(*w, {name});
  EXPECT_EQ(Selected(*w), 4);
  EXPECT_EQ(Enabled(*w), "111111111000");

  // With row 1 selected, A, B and C go in below it in reverse: C, B, A at rows 3 to 5. The
  // selection moves to the last one inserted, index 4.
  Control<QListWidget>(w->layout(), 1000)->setCurrentRow(1);
  Add(*w, {"/q/A.tif", "/q/B.tif", "/q/C.tif"});
  EXPECT_EQ(Rows(*w), (QStringList{"1\t/p/r1.tif", "2\t/p/r2.tif", "3\t/q/C.tif", "4\t/q/B.tif",
                                   "5\t/q/A.tif", "6\t/p/r3.tif", "7\t/p/r4.tif", "8\t/p/r5.tif"}));
  EXPECT_EQ(Selected(*w), 4);

  // A cancelled dialog changes nothing.
  platform_.Answer(platform::Cancelled{});
  ButtonOf(*w, 1001)->click();
  EXPECT_EQ(Rows(*w).size(), 8);
  // No pending answers left shows the dialog really was opened and used the Cancelled answer,
  // rather than Add being skipped.
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
}

TEST_F(MainWindowTest, RowCommandsMoveDuplicateDeleteAndClear) {
  auto w = Open();
  // The three chosen files are inserted in reverse, so the rows read a, b, c, and the last one
  // inserted, c at index 2, is selected.
  Add(*w, {"/p/c.tif", "/p/b.tif", "/p/a.tif"});  // rows a, b, c; c selected
  EXPECT_EQ(Selected(*w), 2);
  ButtonOf(*w, 1003)->click();  // Up
  EXPECT_EQ(Rows(*w), (QStringList{"1\t/p/a.tif", "2\t/p/c.tif", "3\t/p/b.tif"}));
  EXPECT_EQ(Selected(*w), 1);
  // Down moves c back below b, restoring a, b, c with the selection at index 2.
  ButtonOf(*w, 1004)->click();  // Down
  EXPECT_EQ(Selected(*w), 2);
  // The copy goes in just below the selected row and takes the selection.
  ButtonOf(*w, 1102)->click();  // Duplicate
  EXPECT_EQ(Rows(*w).last(), "4\t/p/c.tif");
  EXPECT_EQ(Selected(*w), 3);
  // After the invert the rows read c, c, b, a. The selected row moves from index 3 to index 0 and
  // stays selected.
  ButtonOf(*w, 1053)->click();  // Invert keeps the same row selected
  EXPECT_EQ(Rows(*w).first(), "1\t/p/c.tif");
  EXPECT_EQ(Selected(*w), 0);
  // After the sort the rows read a, b, c, c. The selected index stays 0, which now holds a.
  ButtonOf(*w, 1052)->click();  // Sort keeps the index
  EXPECT_EQ(Rows(*w), (QStringList{"1\t/p/a.tif", "2\t/p/b.tif", "3\t/p/c.tif", "4\t/p/c.tif"}));
  EXPECT_EQ(Selected(*w), 0);
  // Deleting index 0 leaves b first and keeps the selection at index 0.
  ButtonOf(*w, 1002)->click();  // Delete
  EXPECT_EQ(Rows(*w).first(), "1\t/p/b.tif");
  EXPECT_EQ(Selected(*w), 0);
  ButtonOf(*w, 1007)->click();  // Clear All
  EXPECT_TRUE(Rows(*w).isEmpty());
  // The session's list is checked as well as the widget, so the data behind the rows was cleared
  // too.
  EXPECT_EQ(w->session().list.size(), 0u);
  EXPECT_EQ(Enabled(*w), "000000000000");
}

TEST_F(MainWindowTest, ModeSwitchesRetitleAndShowThe3DButtons) {
  auto w = Open();
  Add(*w, {"/p/b.tif", "/p/a.tif"});
  EXPECT_EQ(w->window()->windowTitle(), "SuperVexa! 5.0");
  // 1195 and 1054 are hidden in the plain 2D mode and only appear in the modes that need them.
  EXPECT_TRUE(ButtonOf(*w, 1195)->isHidden());
  EXPECT_TRUE(ButtonOf(*w, 1054)->isHidden());
  // The switch's menu text names the mode it would switch to, taken from ModeName.
  EXPECT_EQ(w->MenuAction(kCmdToggle3D)->text(), "To SuperVexa! 3D Apex");
  EXPECT_EQ(w->MenuAction(kCmdAbout)->text(), "&About SuperVexa!");

  // Triggering the action changes options_.working, making the mode 17. The first row now reads
  // "back", as RowText does in a 3D mode.
  w->MenuAction(kCmdToggle3D)->trigger();
  EXPECT_EQ(options_.working.productMode, 17);
  EXPECT_EQ(w->window()->windowTitle(), "SuperVexa! 3D Apex 5.0");
  EXPECT_EQ(w->MenuAction(kCmdToggle3D)->text(), "To SuperVexa!");
  for (int id : {1195, 1197, 1114}) EXPECT_FALSE(ButtonOf(*w, id)->isHidden()) << id;
  EXPECT_EQ(Rows(*w), (QStringList{"back\t/p/a.tif", "2\t/p/b.tif"}));

  w->MenuAction(kCmdToggleBarrier)->trigger();
  EXPECT_EQ(options_.working.productMode, 18);
  EXPECT_EQ(w->window()->windowTitle(), "Slatra! 5.0");
  EXPECT_FALSE(ButtonOf(*w, 1054)->isHidden());
  // Command with a menu id reaches the same handler as triggering the action. 18 goes back to 17
  // and then to 1.
  w->Command(kCmdToggleBarrier);
  w->Command(kCmdToggle3D);
  EXPECT_EQ(options_.working.productMode, 1);
  EXPECT_EQ(Rows(*w).first(), "1\t/p/a.tif");

  // A 3D list: a separator and an animation object are rows like any other.
  w->Command(kCmdToggle3D);
  // 1195 adds the separator row and 1197 the animation object row. mid(2) skips the two picture
  // rows added earlier.
  ButtonOf(*w, 1195)->click();
  ButtonOf(*w, 1197)->click();
  EXPECT_EQ(Rows(*w).mid(2),
            (QStringList{"3\t*** New 3D Image ***",
                         "4\t/// 3D Animation Object (double click to expand) ///"}));
}

TEST_F(MainWindowTest, OptionsCommandCopiesTheModeInAndOkReplacesTheWorkingSettings) {
  options_.saved.productMode = 17;
  options_.working.outputWidth = 3;  // typed in a job dialog
  auto w = Open();
  bool clicked = false;
  // The dialog is modal: press its OK once it is up.
  QTimer::singleShot(0, [&clicked] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      Control<QPushButton>(dialog, 1)->click();
      clicked = true;
    }
  });
  w->Command(kCmdOptions);
  ASSERT_TRUE(clicked);
  // The working mode 1 was copied into saved before the dialog opened. OK then copied saved into
  // working, so the typed width 3 became 8, the value ApplyDefaults gave saved.
  EXPECT_EQ(options_.saved.productMode, 1);
  EXPECT_EQ(options_.working.productMode, 1);
  EXPECT_DOUBLE_EQ(options_.working.outputWidth, 8);
}

TEST_F(MainWindowTest, OptionsInA3DModeOpenThe3DOptionsFromTheButtonAndTheMenu) {
  // The same check runs once through button 1040 and once through the menu. Each pass resets
  // options_ and opens a new window.
  for (const bool menu : {false, true}) {
    SCOPED_TRACE(menu ? "menu" : "button");
    options_.saved.productMode = core::kModeLenticular;
    // Saved says lenticular but working is barrier 3D. The 3D options dialog opens because the
    // working mode is 3D.
    options_.working.productMode = core::kModeBarrier | core::kMode3D;
    options_.saved.viewCount = 5;
    options_.working.outputWidth = 3;  // typed in a job dialog
    auto w = Open();
    QString title, outputOptions;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog) return;
      title = dialog->windowTitle();
      outputOptions = Control<QPushButton>(dialog, 1323)->text();
      // Control 1003 in the 3D options holds the view count, so typing 8 here is what makes both
      // viewCount values 8 after OK.
      Control<QLineEdit>(dialog, 1003)->setText("8");
      Control<QPushButton>(dialog, 1)->click();
    });
    if (menu) {
      w->Command(kCmdOptions);
    } else {
      ButtonOf(*w, 1040)->click();
    }
    EXPECT_EQ(title, "3D Options");
    EXPECT_EQ(outputOptions, "Barrier &Options") << "the working mode was copied in first";
    EXPECT_EQ(options_.saved.productMode, core::kModeBarrier | core::kMode3D);
    EXPECT_EQ(options_.saved.viewCount, 8);
    EXPECT_EQ(options_.working.viewCount, 8);
    EXPECT_DOUBLE_EQ(options_.working.outputWidth, options_.saved.outputWidth);
  }
}

TEST_F(MainWindowTest, UtilitiesOpenTheCalculatorAndTheMarkOptions) {
  options_.working.lineScreen = options_.working.lineScreenY = 20;
  options_.working.outputWidth = 4;
  options_.working.outputHeight = 5;
  auto w = Open();
  // "&Calc Output..." needs a selected picture; "Calc &Input..." does not.
  EXPECT_FALSE(w->MenuAction(kCmdCalcOutput)->isEnabled());
  EXPECT_TRUE(w->MenuAction(kCmdCalcInput)->isEnabled());
  EXPECT_TRUE(w->MenuAction(kCmdAlignment)->isEnabled());

  // On an empty list the calculator counts 2 images: 2 x 4 in x 20 lpi.
  QString title, inputWidth;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    title = dialog->windowTitle();
    inputWidth = Control<QLineEdit>(dialog, 1004)->text();
    // 1001 is the output width in the calculator; after OK, options_.working.outputWidth takes the
    // typed 6.
    Control<QLineEdit>(dialog, 1001)->setText("6");
    Control<QPushButton>(dialog, kOkId)->click();
  });
  w->Command(kCmdCalcInput);
  EXPECT_EQ(title, "Process Calculator");
  EXPECT_EQ(inputWidth, "160");
  EXPECT_DOUBLE_EQ(options_.working.outputWidth, 6);

  Add(*w, {"/p/a.tif"});
  // Calc Output follows the list: enabled once a row exists, disabled again after Clear All.
  EXPECT_TRUE(w->MenuAction(kCmdCalcOutput)->isEnabled());
  ButtonOf(*w, 1007)->click();  // Clear All
  EXPECT_FALSE(w->MenuAction(kCmdCalcOutput)->isEnabled());

  title.clear();
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    title = dialog->windowTitle();
    // Only the title is needed, so Cancel closes the alignment window without touching any
    // setting.
    Control<QPushButton>(dialog, kCancelId)->click();
  });
  w->Command(kCmdAlignment);
  EXPECT_EQ(title, "Alignment Mark Options");
}

TEST_F(MainWindowTest, ResetKeepsTheMode) {
  auto w = Open();
  options_.working.outputWidth = 3;
  options_.saved.outputWidth = 4;
  // Reset puts both working and saved back to the default width of 8 but leaves the product mode
  // at 1.
  w->Command(kCmdResetOptions);
  EXPECT_EQ(options_.working.productMode, 1);
  EXPECT_DOUBLE_EQ(options_.working.outputWidth, 8);
  EXPECT_DOUBLE_EQ(options_.saved.outputWidth, 8);
}

TEST_F(MainWindowTest, ClosingWritesUserCfgWithTheModeAndHistDat) {
  auto w = Open();
  // Toggle3D changes only the working mode. USER.cfg still holds 17, so closing writes the working
  // mode into saved while keeping the width 7 that was set on saved directly.
  w->Command(kCmdToggle3D);
  options_.saved.outputWidth = 7;
  w->window()->close();
  std::ifstream cfg(Settings() + "USER.cfg", std::ios::binary);
  ASSERT_TRUE(cfg.good());
  core::OptionsState loaded;
  core::LoadOptions(loaded, Settings(), false);
  EXPECT_EQ(loaded.saved.productMode, 17);
  EXPECT_DOUBLE_EQ(loaded.saved.outputWidth, 7);
  std::ifstream hist(Settings() + "HIST.dat");
  ASSERT_TRUE(hist.good());
  std::stringstream text;
  text << hist.rdbuf();
  // With no projects opened, HIST.dat holds nine empty lines.
  EXPECT_EQ(Lines(text.str()), std::vector<std::string>(9));
  // Destroying the window after closing it writes nothing twice.
  std::remove((Settings() + "USER.cfg").c_str());
  w.reset();
  EXPECT_FALSE(std::ifstream(Settings() + "USER.cfg").good());
}

class MainWindowProjects : public MainWindowTest {
 protected:
  // A project of three existing files, saved with 2D settings and row 1 selected.
  std::string MakeProject() {
    image::ImageList list;
    for (const char* name : {"p1.tif", "p2.tif", "p3.tif"}) {
      // Inserting at list.size() appends, so the project holds p1, p2 and p3 in that order.
      InsertRow(platform_, list, File(name), static_cast<int>(list.size()));
    }
    core::ProcessSettings settings = options_.working;
    settings.outputWidth = 5;
    core::RecentProjects recent;
    std::string name;
    const std::string path = Settings() + "job.vpf";
    // SaveProject returns 0 on success. Row 1 is stored as the selection, which is what the open
    // check reads back.
    EXPECT_EQ(core::SaveProject(platform_, {}, path, settings, list, 1, recent, name), 0);
    return path;
  }
};

TEST_F(MainWindowProjects, OpenFillsTheListAndTheRecentMenu) {
  const std::string project = MakeProject();
  auto w = Open();
  // 32787 is the recent menu's "None" entry: present but disabled while the list is empty.
  EXPECT_FALSE(w->MenuAction(32787)->isEnabled());  // "None"
  platform_.Answer(FileAnswer{{project}});
  w->Command(kCmdOpenProject);
  EXPECT_EQ(platform_.fileRequests().back().filterId, 188);
  EXPECT_EQ(Rows(*w).size(), 3);
  EXPECT_EQ(Selected(*w), 1);
  EXPECT_DOUBLE_EQ(options_.working.outputWidth, 5);
  ASSERT_NE(w->MenuAction(32788), nullptr);
  // The first recent entry gets id 32788 and the text "&1 " followed by the full path. "None" is
  // removed once it exists.
  EXPECT_EQ(w->MenuAction(32788)->text().toStdString(), "&1 " + project);
  EXPECT_EQ(w->MenuAction(32787), nullptr);

  ButtonOf(*w, 1007)->click();
  // After Clear All, choosing the recent entry loads the same three rows again.
  w->MenuAction(32788)->trigger();
  EXPECT_EQ(Rows(*w).size(), 3);
  w->window()->close();
  std::ifstream hist(Settings() + "HIST.dat");
  std::stringstream text;
  text << hist.rdbuf();
  // The one recent project is written as the last of the nine lines, after eight empty ones.
  std::vector<std::string> expected(8);
  expected.push_back(project);
  EXPECT_EQ(Lines(text.str()), expected);
}

TEST_F(MainWindowProjects, DroppedProjectOpensAndDroppedImageGoesBelowTheOldSelection) {
  const std::string project = MakeProject();
  const std::string image = File("x.tif", "not a project");
  auto w = Open();
  // The two picked files are inserted in reverse, giving old1, old2; row 0 is then selected before
  // the drop.
  Add(*w, {"/p/old2.tif", "/p/old1.tif"});
  Control<QListWidget>(w->layout(), 1000)->setCurrentRow(0);

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(project)),
                QUrl::fromLocalFile(QString::fromStdString(image))});
  // Qt delivers a drop only to the widget that accepted the drag's entry.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers at once; the drop that follows is only taken if this entry was accepted.
  QApplication::sendEvent(w->window(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->window(), &drop);

  const QStringList rows = Rows(*w);
  // The project replaced the list with its three rows. The image went in at index 1, and the
  // selection ended on index 2.
  ASSERT_EQ(rows.size(), 4) << rows.join("|").toStdString();
  EXPECT_TRUE(rows[0].endsWith("p1.tif"));
  // The row shows the name cut to kRowNameLimit by DisplayName, as every row does.
  EXPECT_EQ(rows[1].toStdString(), "2\t" + image::RasterImage::DisplayName(image, kRowNameLimit));
  EXPECT_TRUE(rows[2].endsWith("p2.tif"));
  EXPECT_EQ(Selected(*w), 2);
  EXPECT_TRUE(IsProjectFile(project));
  EXPECT_FALSE(IsProjectFile(image));
  EXPECT_FALSE(IsProjectFile(Settings() + "missing.vpf"));
  // A named pipe dropped on the window is looked into without waiting.
  vexa::testing::NamedPipe pipe(Settings() + "pipe.vpf");
  bool pipeIsProject = true;
  EXPECT_TRUE(vexa::testing::FinishesWithoutAWriter(
      pipe.path(), [&] { pipeIsProject = IsProjectFile(pipe.path()); }));
  EXPECT_FALSE(pipeIsProject);
}

TEST_F(MainWindowProjects, CommandLineProjectOpensAtTheFirstPaint) {
  const std::string project = MakeProject();
  // The project given to the constructor is not loaded yet; the rows stay empty until the window
  // is shown and painted.
  auto w = Open(project);
  EXPECT_TRUE(Rows(*w).isEmpty());
  w->window()->show();
  // Pumps events for up to 200 rounds of 10 ms until the rows arrive, rather than relying on one
  // fixed wait.
  for (int i = 0; i < 200 && Rows(*w).isEmpty(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(Rows(*w).size(), 3);
  // Once per run: a later paint opens nothing again.
  ButtonOf(*w, 1007)->click();
  w->window()->repaint();
  QApplication::processEvents();
  EXPECT_TRUE(Rows(*w).isEmpty());
  w->window()->close();
}

TEST_F(MainWindowTest, SaveProjectAsksForANameAndAddsItToTheRecentMenu) {
  auto w = Open();
  Add(*w, {File("one.tif")});
  const std::string path = Settings() + "saved.vpf";
  platform_.Answer(FileAnswer{{path}});
  w->Command(kCmdSaveProject);
  // IsProjectFile reads what was written, so this checks the file's contents, not only that it
  // exists.
  EXPECT_TRUE(IsProjectFile(path));
  ASSERT_NE(w->MenuAction(32788), nullptr);
  EXPECT_EQ(w->MenuAction(32788)->text().toStdString(), "&1 " + path);
}

TEST_F(MainWindowTest, ResultLivesUntilTheListChangesAndPrintsAtItsSize) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
  options_.working.outputWidth = 2;
  options_.working.outputHeight = 1;
  options_.working.lineScreen = options_.working.lineScreenY = 10;
  options_.working.saveAfterProcessing = 0;
  options_.working.printAfterProcessing = 0;
  const std::string a = Settings() + "a.tif", b = Settings() + "b.tif";
  // Frame a's values rise by 10 per column, so frame a is never a flat colour.
  testing::WriteRgbTiff(a, 20, 10, [](int x, int) { return static_cast<std::uint32_t>(x * 10); });
  testing::WriteRgbTiff(b, 20, 10, [](int, int y) { return static_cast<std::uint32_t>(y << 8); });
  auto w = Open();
  Add(*w, {b, a});
  // "&Process" in Process Setup; an enhancement question left unanswered is "No Boost".
  PressProcessInSetup();
  const std::string out = Settings() + "streamed.tif";
  // This answer is used during the job by the dialog that names the streamed result file.
  platform_.Answer(FileAnswer{{out}});
  ButtonOf(*w, 1)->click();
  ASSERT_GT(w->session().result.count, 0) << "the job made no result";
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
  EXPECT_TRUE(std::ifstream(out).good()) << "TIFF inputs stream their result to a file";
  EXPECT_FALSE(ButtonOf(*w, 1042)->isEnabled()) << "a streamed result has no picture to save";
  EXPECT_TRUE(ButtonOf(*w, 1041)->isEnabled());

  // Print reads the streamed file back and puts 2 x 1 inches on a 600 dpi
  // page at the top left.
  platform_.Answer(platform::PrinterAnswer{});
  ButtonOf(*w, 1041)->click();
  EXPECT_EQ(platform_.printDialogs(), 1);
  const auto& calls = platform_.printCalls();
  const auto picture = std::find_if(calls.begin(), calls.end(), [](const platform::PrintCall& c) {
    return c.kind == platform::PrintCall::Kind::kPicture;
  });
  ASSERT_NE(picture, calls.end());
  EXPECT_EQ(picture->rect.x, 0);
  EXPECT_EQ(picture->rect.y, 0);
  // 2 x 1 inches at 600 dpi gives 1200 x 600 pixels, placed at the origin.
  EXPECT_EQ(picture->rect.width, 1200);
  EXPECT_EQ(picture->rect.height, 600);
  // The print calls must end with the end-document call, so the page is finished after the
  // picture.
  EXPECT_EQ(calls.back().kind, platform::PrintCall::Kind::kEndDocument);

  // Reordering keeps the result; choosing another row discards it.
  ButtonOf(*w, 1053)->click();
  // Inverting the rows leaves the result count and the print button as they were.
  EXPECT_GT(w->session().result.count, 0);
  EXPECT_TRUE(ButtonOf(*w, 1041)->isEnabled());
  Control<QListWidget>(w->layout(), 1000)->setCurrentRow(1);
  EXPECT_EQ(w->session().result.count, 0);
  EXPECT_FALSE(ButtonOf(*w, 1042)->isEnabled());
  EXPECT_FALSE(ButtonOf(*w, 1041)->isEnabled());
}

// While a job runs its engine pumps the events, so a person can still reach
// the main window: every command it has (buttons, menus, recent projects, a
// double click, a drop, Return, closing) is fired from inside that pump and
// must be refused; the job ends as if nothing had been pressed, and the
// window works again afterwards.
TEST_F(MainWindowTest, EveryCommandWaitsWhileAJobRuns) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
  auto w = OpenWithTwoFrameJob();
  // A saved project creates recent entry 32788, so the refused commands can include choosing it.
  platform_.Answer(FileAnswer{{Settings() + "job.vpf"}});
  w->Command(kCmdSaveProject);  // so a recent project can be chosen too
  ASSERT_NE(w->MenuAction(32788), nullptr);
  const QStringList rowsBefore = Rows(*w);
  auto* list = Control<QListWidget>(w->layout(), 1000);

  struct DuringJob {
    // Most defaults are the opposite of what is expected, so a pump that never ran fails those
    // checks instead of passing them.
    bool busy = false, processEnabled = true, listEnabled = true, menuEnabled = true;
    bool frameEnabled = false;
    int modalWindows = 0;
  } seen;
  const std::string dropped = File("dropped.tif", "not a project");
  platform_.OnPump([&](int pump) {
    // Only the first pump acts, so the flood of commands is fired once, from inside the running
    // job.
    if (pump != 1) return;
    seen.busy = w->busy();
    seen.processEnabled = ButtonOf(*w, kOkId)->isEnabled();
    seen.listEnabled = list->isEnabled();
    seen.menuEnabled = w->window()->menuBar()->isEnabled();
    seen.frameEnabled = w->window()->isEnabled();
    // A command that got through would open its window here and wait for
    // a person: count it and close it so the test goes on.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ++seen.modalWindows;
        modal->close();
      }
    });
    // The 1 ms timer lives only while this lambda runs; any window a command opened would spin its
    // own loop, where the timer fires and closes it.
    closer.start(1);
    // Signals rather than clicks: a disabled button ignores a click, and the
    // refusal must not rest on that alone.
    for (QPushButton* button : w->layout()->findChildren<QPushButton*>()) emit button->clicked();
    for (int command :
         {kCmdSaveProject, kCmdOpenProject, kCmdToggle3D, kCmdToggleBarrier, kCmdOptions,
          kCmdResetOptions, kCmdHelpIndex, kCmdAbout, kCmdAlignment, kCmdCalcInput, kCmdCalcOutput,
          kCmdPrintFile, kCmdLineScreenTest, kCmdAdjustFile, kCmdResampleFile}) {
      w->Command(command);
    }
    // The recent project, a double click on row 0, a drop, Return on the list and closing the
    // window follow, each also to be refused.
    w->MenuAction(32788)->trigger();
    emit list->itemDoubleClicked(list->item(0));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->window(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->window(), &drop);
    QKeyEvent enterKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enterKey);
    w->window()->close();
  });
  PressProcessInSetup();
  const std::string out = Settings() + "streamed.tif";
  platform_.Answer(FileAnswer{{out}});
  ButtonOf(*w, kOkId)->click();
  // The empty callback clears the hook, so later pumps and later tests do not run it.
  platform_.OnPump({});

  EXPECT_TRUE(seen.busy);
  EXPECT_FALSE(seen.processEnabled);
  EXPECT_FALSE(seen.listEnabled);
  EXPECT_FALSE(seen.menuEnabled);
  EXPECT_TRUE(seen.frameEnabled) << "the job's progress window belongs to the frame";
  EXPECT_EQ(seen.modalWindows, 0);
  // More than one pump shows the job went on past the flood and was not stopped by it.
  EXPECT_GT(platform_.pumpCount(), 1);
  ASSERT_GT(w->session().result.count, 0) << "the job did not finish";
  EXPECT_TRUE(std::ifstream(out).good());
  EXPECT_EQ(Rows(*w), rowsBefore);
  EXPECT_EQ(options_.working.productMode, core::kModeLenticular);
  // Exactly three file dialogs were used: Add's, the project's and the job's output. None of the
  // refused commands opened another.
  EXPECT_EQ(platform_.fileRequests().size(), 3u) << "only Add's, the project's and the output's";
  EXPECT_TRUE(platform_.unanswered().empty());
  EXPECT_TRUE(platform_.messages().empty());
  // Closing was refused too: no USER.cfg was written, though closing normally writes it.
  EXPECT_FALSE(std::ifstream(Settings() + "USER.cfg").good()) << "the window was closed";

  // Afterwards the window is the person's again.
  EXPECT_FALSE(w->busy());
  EXPECT_TRUE(list->isEnabled());
  EXPECT_TRUE(w->window()->menuBar()->isEnabled());
  EXPECT_TRUE(ButtonOf(*w, 1041)->isEnabled());
  ButtonOf(*w, 1007)->click();  // Clear All
  EXPECT_TRUE(Rows(*w).isEmpty());
}

// An allocation that fails where no engine expected it (here inside the
// job's event pump) ends that command with a message; the window and its
// list stay, and the next command runs.
TEST_F(MainWindowTest, MemoryRunningOutInAJobIsAMessageNotTheEndOfTheProgram) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
  auto w = OpenWithTwoFrameJob();
  const QStringList rowsBefore = Rows(*w);
  platform_.OnPump([](int pump) {
    // bad_alloc thrown from the first pump reaches the command's handler, not the engine.
    if (pump == 1) throw std::bad_alloc();
  });
  PressProcessInSetup();
  platform_.Answer(FileAnswer{{Settings() + "never.tif"}});
  ButtonOf(*w, kOkId)->click();
  platform_.OnPump({});

  // Exactly one message, captioned "ERROR!", reports the failure; the rows and the Process button
  // are as before.
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].caption, "ERROR!");
  EXPECT_EQ(platform_.messages()[0].text, "Out of Memory!");
  EXPECT_FALSE(w->busy());
  EXPECT_EQ(Rows(*w), rowsBefore);
  EXPECT_TRUE(ButtonOf(*w, kOkId)->isEnabled());
  ButtonOf(*w, 1007)->click();  // Clear All runs again
  EXPECT_TRUE(Rows(*w).isEmpty());
}

// Return starts "&Process" from wherever the focus is, the list included,
// and only when Process could be clicked.
TEST_F(MainWindowTest, ReturnStartsProcess) {
  auto w = Open();
  auto* list = Control<QListWidget>(w->layout(), 1000);
  Add(*w, {"/p/only.tif"});
  // One row leaves Process disabled, so Return on the list must do nothing and show no message.
  ASSERT_FALSE(ButtonOf(*w, kOkId)->isEnabled());
  QKeyEvent early(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(list, &early);
  EXPECT_EQ(platform_.messages().size(), 0u) << "one row cannot be processed";

  Add(*w, {"/p/missing.tif"});
  ASSERT_TRUE(ButtonOf(*w, kOkId)->isEnabled());
  // Return and keypad Enter, the latter with the keypad modifier, each start the job once. Each
  // start adds one ERROR! message about the missing files.
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    const std::size_t before = platform_.messages().size();
    QKeyEvent press(QEvent::KeyPress, key,
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    // The job starts with its list check, which refuses the missing files.
    ASSERT_EQ(platform_.messages().size(), before + 1) << "key " << key;
    EXPECT_EQ(platform_.messages().back().caption, "ERROR!");
  }
  // With a modifier it is some other shortcut's.
  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
  QApplication::sendEvent(list, &shifted);
  // The shifted Return adds no message, so the count stays at the two from the loop.
  EXPECT_EQ(platform_.messages().size(), 2u);
}

// Answers each job window as it comes up and notes the titles in order: the
// aspect question with Quick Crop, the crop chooser with thumbnail 5, Process
// Setup with "&Process" and the enhancement question with "No Enhance!".
class JobWindowAnswers {
 public:
  JobWindowAnswers() {
    // Polls every 5 ms for the active modal window. This works inside the job's own modal loops,
    // since those also run timers.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // last_ keeps a window that is still closing from being noted and clicked twice.
      if (!modal || modal == last_) return;
      last_ = modal;
      const QString title = modal->windowTitle();
      titles.push_back(title);
      // Any title not listed below gets kCancelId.
      int button = kCancelId;
      if (title == "Files Have Different Aspect Ratios!") button = 1210;
      if (title == "Choose how to crop the image") button = 1224;
      if (title == "Process Setup Dialog") button = kOkId;
      Control<QAbstractButton>(modal, button)->click();
    });
    // The timer starts as soon as the object exists and stops when it is destroyed at the end of
    // the test.
    timer_.start(5);
  }
  QStringList titles;

 private:
  QTimer timer_;
  QWidget* last_ = nullptr;
};

TEST_F(MainWindowTest, AWholeJobRunsThroughTheRealWindowsWithQuickCrop) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
  options_.working.outputWidth = 2;
  options_.working.outputHeight = 1;
  options_.working.lineScreen = options_.working.lineScreenY = 10;
  options_.working.saveAfterProcessing = 0;
  options_.working.printAfterProcessing = 0;
  options_.working.ignoreAspect = 1;  // keep 2 x 1 inches rather than fit the square
  // A wide picture in the output's shape and a square one that must be
  // placed: its green channel counts its rows.
  const std::string wide = Settings() + "wide.tif", square = Settings() + "square.tif";
  // The wide picture is 200 everywhere, so its pixels can be told apart by a first byte of 200.
  testing::WriteRgbTiff(wide, 40, 20, [](int, int) { return 200u; });
  testing::WriteRgbTiff(square, 20, 20, [](int, int y) { return static_cast<std::uint32_t>(y << 8); });
  auto w = Open();
  // Inserted in reverse: rows read wide, square.
  Add(*w, {square, wide});
  const std::string out = Settings() + "job.tif";
  platform_.Answer(FileAnswer{{out}});
  JobWindowAnswers answers;
  ButtonOf(*w, 1)->click();
  // The crop chooser comes once the output's shape is settled.
  EXPECT_EQ(answers.titles.join(" | ").toStdString(),
            "Files Have Different Aspect Ratios! | Process Setup Dialog | Resolution "
            "Enhancement | Choose how to crop the image");
  ASSERT_GT(w->session().result.count, 0) << "the job made no result";

  // 2 x 1 inches at 2 x 10 pixels per inch. The square is cropped to its
  // centre 20 x 10 (thumbnail 5): rows 5 to 14 stretched over the 20 rows.
  TiffPtr tif(TIFFOpen(out.c_str(), "r"));
  ASSERT_TRUE(tif);
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  // A 40 x 20 result is 2 x 1 inches at the 20 pixels per inch the comment above derives.
  ASSERT_EQ(width, 40u);
  ASSERT_EQ(height, 20u);
  std::vector<std::uint8_t> row(TIFFScanlineSize(tif.get()));
  std::set<int> squareRows;
  for (std::uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(TIFFReadScanline(tif.get(), row.data(), y, 0), 1);
    for (std::uint32_t x = 0; x < width; ++x) {
      // Three bytes per pixel, read one scanline at a time with sample 0.
      const std::uint8_t* p = &row[3 * x];
      if (p[0] == 200) continue;  // the wide picture
      // Square pixels carry 0 in the first byte and their source row number in the second.
      EXPECT_EQ(p[0], 0) << x << "," << y;
      if (y == 0) {
        // The top row shows source row 5 and the bottom row shows row 14, the ends of the centre
        // crop.
        EXPECT_EQ(p[1], 5);
      }
      if (y == height - 1) {
        EXPECT_EQ(p[1], 14);
      }
      squareRows.insert(p[1]);
    }
  }
  // Ten distinct row numbers, and only those between 5 and 14, are found.
  EXPECT_EQ(squareRows.size(), 10u) << "every row of the crop, none outside it";
}

TEST_F(MainWindowTest, SaveWritesTheResultUnderTheChosenName) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
  options_.working.outputWidth = 2;
  options_.working.outputHeight = 1;
  options_.working.lineScreen = options_.working.lineScreenY = 10;
  options_.working.saveAfterProcessing = 0;
  // Horizontal strips with blended separators are always made in memory, so
  // the result is a picture the Save button can write.
  options_.working.verticalInterlace = 0;
  options_.working.useSeparators = 1;
  options_.working.separatorBlend = 1;
  const std::string a = Settings() + "a.tif", b = Settings() + "b.tif";
  testing::WriteRgbTiff(a, 20, 10, [](int, int) { return 0xFFu; });
  testing::WriteRgbTiff(b, 20, 10, [](int, int) { return 0xFF00u; });
  auto w = Open();
  Add(*w, {b, a});
  PressProcessInSetup();
  ButtonOf(*w, 1)->click();
  ASSERT_TRUE(ButtonOf(*w, 1042)->isEnabled());
  // No answer is left queued after the job, so the one queued next belongs to the Save dialog
  // alone.
  ASSERT_EQ(platform_.pendingAnswers(), 0u);
  const std::string out = Settings() + "out.tif";
  platform_.Answer(FileAnswer{{out}});
  ButtonOf(*w, 1042)->click();
  EXPECT_EQ(w->session().result.fileName, out);
  image::FormatPlugins plugins(platform_, std::string(VEXA_BIN_DIR) + "/");
  image::RasterImage saved;
  saved.fileName = out;
  // ReadHeader returns 0 on success. Its size matching the session's picture shows that picture
  // was what got written.
  ASSERT_EQ(saved.ReadHeader(plugins), 0);
  EXPECT_EQ(saved.width, w->session().result.picture.width);
  EXPECT_EQ(saved.height, w->session().result.picture.height);
  EXPECT_GT(saved.height, 0);
}

// ---- Information windows -----------------------------------------------------

TEST(MainWindowInfoDialog, SmallPicturesShowAtOnceLargeOnesOnView) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
  testing::TempFolder folder;
  platform::ScriptedPlatform p;
  image::FormatPlugins plugins(p, std::string(VEXA_BIN_DIR) + "/");
  const std::string small = folder.File("small.tif"), large = folder.File("large.tif");
  // Red on top, blue at the bottom: the view must not turn the picture over.
  auto rows = [](int, int y) { return y < 5 ? 0x0000FFu : 0xFF0000u; };
  // 499 and 500 wide sit on either side of the limit: the first is shown at once, the second waits
  // for View.
  testing::WriteRgbTiff(small, 499, 10, rows);
  testing::WriteRgbTiff(large, 500, 10, rows);
  {
    FileInfoDialog info(plugins, small, nullptr);
    EXPECT_EQ(Control<QLabel>(info.layout(), 1015)->text(), "499");
    EXPECT_EQ(Control<QLabel>(info.layout(), 1013)->text(), "10");
    EXPECT_EQ(Control<QLabel>(info.layout(), 1014)->text(), "24");
    EXPECT_EQ(Control<QLabel>(info.layout(), 1051)->text(), "RGB");
    // Label 1122 stays empty for a picture that loads normally.
    EXPECT_EQ(Control<QLabel>(info.layout(), 1122)->text(), "");
    EXPECT_EQ(info.ViewText(), "");
    EXPECT_FALSE(Control<QPushButton>(info.layout(), 1006)->isEnabled());
    EXPECT_FALSE(info.PictureArea().isEmpty());
  }
  FileInfoDialog info(plugins, large, nullptr);
  EXPECT_EQ(info.ViewText(), "Large Image! Click view to Load.");
  EXPECT_TRUE(Control<QPushButton>(info.layout(), 1006)->isEnabled());
  // View loads the large picture, clears the notice and disables itself.
  Control<QPushButton>(info.layout(), 1006)->click();
  EXPECT_EQ(info.ViewText(), "");
  EXPECT_FALSE(Control<QPushButton>(info.layout(), 1006)->isEnabled());

  image::RasterImage picture;
  picture.fileName = small;
  ASSERT_EQ(picture.LoadPicture(plugins), 0);
  // The picture is locked before PictureToImage reads its pixels.
  picture.Lock();
  const QImage shown = PictureToImage(picture);
  ASSERT_EQ(shown.size(), QSize(499, 10));
  // The colour of rows y < 5 must be in the top row and the other colour in the bottom one, so the
  // conversion keeps the picture upright.
  EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(498, 9), qRgb(0, 0, 255));
}

TEST(MainWindowInfoDialog, SeparatorRowsAndUnreadableFilesSayWhy) {
  platform::ScriptedPlatform p;
  image::FormatPlugins plugins(p, std::string(VEXA_BIN_DIR) + "/");
  {
    // A separator row's name is not a file, so size, depth and colour all read "-NA-".
    FileInfoDialog info(plugins, "*** New 3D Image ***", nullptr);
    for (int id : {1015, 1013, 1014, 1051}) {
      EXPECT_EQ(Control<QLabel>(info.layout(), id)->text(), "-NA-") << id;
    }
    EXPECT_EQ(info.ViewText(), "Separates images in a multi-image 3D project.");
    EXPECT_FALSE(Control<QPushButton>(info.layout(), 1006)->isEnabled());
    // View is called directly, since the button is disabled; on a separator it leaves the text
    // unchanged.
    info.View();  // does nothing on a separator
    EXPECT_EQ(info.ViewText(), "Separates images in a multi-image 3D project.");
  }
  // A file that cannot be read shows its full path in 1011 and ERROR! in the four detail labels.
  FileInfoDialog info(plugins, "/nonexistent/folder/picture.tif", nullptr);
  EXPECT_EQ(Control<QLabel>(info.layout(), 1011)->text(), "/nonexistent/folder/picture.tif");
  for (int id : {1015, 1013, 1014, 1051}) {
    EXPECT_EQ(Control<QLabel>(info.layout(), id)->text(), "ERROR!") << id;
  }
  EXPECT_EQ(info.ViewText(), "This Image Cannot Be Loaded!");
  EXPECT_TRUE(info.PictureArea().isEmpty());
}

TEST(MainWindowAboutBox, NamesTheModeAndTheVersion) {
  AboutBox box(QStringLiteral("Slatra!"), nullptr);
  EXPECT_EQ(box.dialog()->windowTitle(), "About Slatra!");
  // Label 1064 must start with the mode's name and the version line.
  EXPECT_TRUE(Control<QLabel>(box.layout(), 1064)->text().startsWith("Slatra! Version 5.0\n"));
}

// The program's own icon, not the toolkit's generic one, in the About box
// and on the main window, in the sizes a desktop asks for.
TEST(MainWindowIcon, IsTheProgramsInTheAboutBoxAndOnTheWindow) {
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 32, 48, 256}) {
    // Each size a desktop asks for must be present as an exact square entry, not only reached by
    // scaling.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
  }
  const QImage expected = icon.pixmap(48, 48).toImage();
  // Its dark ground, not a blank or transparent square.
  EXPECT_EQ(expected.pixelColor(24, 8), QColor("#1f2a5a"));

  AboutBox box(QStringLiteral("SuperVexa!"), nullptr);
  auto* label = box.layout()->findChild<QLabel*>(QStringLiteral("iconLabel"));
  ASSERT_NE(label, nullptr);
  // The About box's icon label and its window icon match the program icon at 48 pixels.
  EXPECT_EQ(label->pixmap().toImage(), expected);
  EXPECT_EQ(box.dialog()->windowIcon().pixmap(48, 48).toImage(), expected);

  core::OptionsState options;
  core::ApplyDefaults(options.saved);
  options.working = options.saved;
  platform::ScriptedPlatform platform;
  QTemporaryDir folder;
  // A plain window with default options, outside the fixture, must carry the same icon.
  MainWindow w(options, std::string(VEXA_BIN_DIR) + "/", folder.path().toStdString() + "/",
               std::nullopt, platform);
  EXPECT_EQ(w.window()->windowIcon().pixmap(48, 48).toImage(), expected);
}

TEST(MainWindowMissingFileLayout, AsksWithFourChoices) {
  // Layout 187 is loaded alone, with no parent or error string, and its title and texts are
  // compared exactly.
  std::unique_ptr<QWidget> layout = LoadLayout(187, nullptr, nullptr);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->windowTitle(), "Cannot Find File!");
  EXPECT_EQ(layout->findChild<QLabel*>("questionLabel")->text(),
            "Cannot find project file.  Please choose an option.");
  // Buttons 1236, 1066, 1235 and 2 each carry their exact caption, mnemonics included.
  EXPECT_EQ(Control<QPushButton>(layout.get(), 1236)->text(), "&Specify file loaction.");
  EXPECT_EQ(Control<QPushButton>(layout.get(), 1066)->text(), "&Load file anyway!");
  EXPECT_EQ(Control<QPushButton>(layout.get(), 1235)->text(),
            "Load &project without checking files!");
  EXPECT_EQ(Control<QPushButton>(layout.get(), 2)->text(), "&Cancel");
}

TEST(MainWindowHelp, PagesAreFoundBesideTheProgramOrInItsHelpFolder) {
  const std::string resources = std::string(VEXA_SOURCE_DIR) + "/resources/";
  // The second argument picks the 3D page: false finds Vexa.html and true finds Vexa3D.html.
  EXPECT_TRUE(FindHelpFile(resources, false).endsWith("help/Vexa.html"));
  EXPECT_TRUE(FindHelpFile(resources, true).endsWith("help/Vexa3D.html"));
  // Nothing on disk: only a copy compiled into the program can be found.
  const QString none = FindHelpFile("/nonexistent/", false);
  // With no help folder on disk, only an empty result or the compiled-in page path is accepted.
  EXPECT_TRUE(none.isEmpty() || none == ":/help/Vexa.html") << none.toStdString();
}

TEST(MainWindowHelp, The3DPageCoversEvery3DWindowAndTheCompanionFiles) {
  // The page the build ships beside the program.
  QFile page(FindHelpFile(std::string(VEXA_SOURCE_DIR) + "/resources/", true));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
  QString text = QString::fromUtf8(page.readAll());
  // Tags are stripped and whitespace collapsed, so a term split by markup or a line break still
  // matches, ignoring case.
  text.remove(QRegularExpression("<[^>]*>"));
  text = text.simplified();
  for (const char* term :
       {"3D Animation Object", "File Transparency Options", "ANIM Transparency Options",
        "3D Process Setup", "Composition Preview", "3D Options", "New Image", "Insert Anim",
        "Anaglyph (Red / Blue)", "Interlaced", "-mask", "-depth", "Key colour", "Zero Lock",
        "Equally Space All Images", "Generate View Files"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(term), Qt::CaseInsensitive)) << term;
  }
}

}  // namespace
}  // namespace vexa::app
