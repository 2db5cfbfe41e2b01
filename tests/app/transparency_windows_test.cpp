// SPDX-License-Identifier: GPL-3.0-or-later
// File and ANIM Transparency Options through the real windows (real layouts,
// the real Qt platform): what each row enables, the depth and parallax edits,
// the spin steps, the colour choosers, the frames' window, and the main
// window's "Transparenc&y" preparing and releasing the companions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/layers/transparency_dialog.h"
#include "app/main_window/main_window.h"
#include "app/ui/colour_swatch.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "core/options_file.h"
#include "platform/qt/qt_platform.h"
#include "tests/app/modal_window.h"
#include "tests/support/fixture_images.h"

namespace vexa::app {
namespace {

using image::RasterImage;
using test_windows::WhenModal;

// Drives the File and ANIM transparency windows through their real layouts and checks what the
// image rows hold afterwards. TransparencyWindowTest builds a five-row list: three layers of one
// 3D image, a separator, and a one-layer second image. It opens TransparencyDialog on a selected
// index, and the window edits rows_ in place, so each expectation reads the row back. Depths are
// stored in tenths of a percent and shown in percent, so 500 shows as "50".
// TransparencyFromMainWindow instead writes real TIFF and BMP files into a temporary folder and
// adds them through the main window, checking that companions found beside the pictures are
// attached while a window is open and released once it closes.
constexpr int kList = 1000, kMask = 1010, kAlpha = 1011, kFixed = 1012, kChoose = 1013;
constexpr int kVariation = 1015, kVariable = 1016, kInvert = 1017, kAnywhere = 1020;
constexpr int kVariableDepth = 1021, kDepth = 1022, kDepthSpin = 1023, kParallax = 1024;
constexpr int kZeroLock = 1025, kEqually = 1026, kForwardLimit = 1027, kBackLimit = 1028;
constexpr int kScaled = 1030, kScaledForward = 1031, kScaledForwardSpin = 1032;
constexpr int kScaledBack = 1033, kScaledBackSpin = 1034;

// Builds a layer in fixed-colour transparency (mode 3, the value the Fixed radio stores) at fixed
// depth (depthMode 1, the value stored when variable depth is unticked). scaledForward 1000 is
// what the scaled forward edit shows as "100" once Scaled is ticked.
RasterImage Layer(const std::string& name, std::int32_t depth) {
  RasterImage row;
  row.fileName = "/pictures/" + name;
  row.width = 4;
  row.height = 3;
  row.bitsPerPixel = 24;
  row.transparencyMode = 3;
  row.depthMode = 1;
  row.depth = depth;
  row.scaledBack = 0;
  row.scaledForward = 1000;
  return row;
}

// A companion with only a name and a bit depth. The tests show that 1 or 4 bits leave the
// graded-transparency box disabled while 8 bits enable it.
std::unique_ptr<RasterImage> Companion(std::uint32_t bits) {
  auto companion = std::make_unique<RasterImage>();
  companion->fileName = "/pictures/companion.tif";
  companion->bitsPerPixel = bits;
  return companion;
}

// A row whose name marks the start of a new 3D image. Its table case expects every listed control
// disabled and both limits shown as "-NA-", and the layer after it counts as the first of its
// image.
RasterImage Separator() {
  RasterImage row;
  row.fileName = "*** New 3D Image ***";
  return row;
}

// An animation object in depth mode 2 with limits 200 and 800, which the frames' window shows as
// "20" and "80". Both frames sit at 500, and the second has an 8-bit mask in mask mode 1, so the
// frames' window has a mask to tick when the object is not first in its image.
RasterImage Object() {
  RasterImage row;
  row.fileName = "/// 3D Animation Object (double click to expand) ///";
  row.depthMode = 2;
  row.depth = 500;
  row.depthLow = 200;
  row.depthHigh = 800;
  row.children.push_back(Layer("frame1.tif", 500));
  row.children.push_back(Layer("frame2.tif", 500));
  row.children[1].maskImage = Companion(8);
  row.children[1].transparencyMode = 1;
  return row;
}

// Reads a line edit found by id under root; the depth, parallax and limit fields hold their
// percentages as text.
QString TextOf(QWidget* root, int id) {
  return Control<QLineEdit>(root, id)->text();
}

class TransparencyWindowTest : public ::testing::Test {
 protected:
  TransparencyWindowTest() {
    core::ApplyDefaults(settings_);  // forward 1, rear 1
    // Layers must keep their depth order between neighbours unless a test turns freeDepthOrder on;
    // the commit cases flip it to reach the whole 0 .. 100 % range.
    settings_.freeDepthOrder = 0;
    // back 0, middle 500, front 1000; a second 3D image of one layer.
    rows_.push_back(Layer("back.tif", 0));
    rows_.push_back(Layer("middle.tif", 500));
    rows_.push_back(Layer("front.tif", 1000));
    rows_.push_back(Separator());
    rows_.push_back(Layer("second.tif", 500));
  }
  // Every window opened here takes this context, so settings_ and customColours_ changed before
  // Open are what the window sees, and the colour tests read customColours_ back after the chooser
  // closes.
  LayerWindowContext Context() { return {platform_, plugins_, settings_, customColours_}; }
  // Opens the File window over rows_ with one row selected; because the window writes into rows_
  // directly, the tests check rows_ rather than a return value.
  std::unique_ptr<TransparencyDialog> Open(int selected) {
    return std::make_unique<TransparencyDialog>(Context(), rows_, selected, nullptr);
  }

  platform::QtPlatform platform_{&LoadLayout};
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
  core::ProcessSettings settings_ = core::ZeroSettings();
  // Sixteen shared custom colours with red in the low byte, as the chooser test shows: 0x00112233
  // appears as (0x33, 0x22, 0x11).
  std::array<std::uint32_t, 16> customColours_{};
  std::vector<RasterImage> rows_;
};

// ---- Enabling, row by row ------------------------------------------------------

// The controls whose enabling the table gives, in this order.
constexpr int kTableIds[] = {
    kMask,       kAlpha,         kFixed,         kChoose,        kVariation,
    kVariable,   kInvert,        kVariableDepth, kDepth,         kDepthSpin,
    kParallax,   kZeroLock,      kScaled,        kScaledForward, kScaledForwardSpin,
    kScaledBack, kScaledBackSpin};

// Gives one character per id in kTableIds order, '1' when enabled. In "10100010111100000", for
// example, the first '1' is the Mask radio and the seventh is Invert.
std::string EnabledOf(QWidget* root) {
  std::string out;
  for (int id : kTableIds) out += Control<QWidget>(root, id)->isEnabled() ? '1' : '0';
  return out;
}

// One table row: the index to select, an optional change made to that row before the window opens,
// and the expected enabling string, swatch value and texts of the back limit, forward limit and
// depth edits.
struct RowCase {
  const char* name;
  int selected;
  std::function<void(RasterImage&)> change;
  const char* enabled;  // kTableIds, '1' enabled
  std::uint32_t swatch;
  const char* back;  // the limit fields
  const char* forward;
  const char* depth;  // the depth edit
};
// Makes gtest print just the case name for a parameter, since the struct holds a std::function it
// could not print usefully.
void PrintTo(const RowCase& c, std::ostream* os) {
  *os << c.name;
}

class TransparencyWindowRows : public TransparencyWindowTest,
                               public ::testing::WithParamInterface<RowCase> {};

TEST_P(TransparencyWindowRows, EnableWhatTheRowsSettingsAndCompanionsAllow) {
  const RowCase& c = GetParam();
  // The change is made before Open because the expectations need the window to see the changed row
  // as it opens.
  if (c.change) c.change(rows_[static_cast<std::size_t>(c.selected)]);
  auto window = Open(c.selected);
  QWidget* root = window->layout();
  EXPECT_EQ(window->dialog()->windowTitle(), "File Transparency Options");
  EXPECT_EQ(Control<QListWidget>(root, kList)->currentRow(), c.selected);
  EXPECT_EQ(EnabledOf(root), c.enabled);
  EXPECT_EQ(window->swatch()->value(), c.swatch);
  EXPECT_EQ(TextOf(root, kBackLimit), c.back);
  EXPECT_EQ(TextOf(root, kForwardLimit), c.forward);
  EXPECT_EQ(TextOf(root, kDepth), c.depth);
  // The list-wide controls are there on every row.
  EXPECT_TRUE(Control<QCheckBox>(root, kAnywhere)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(root, kEqually)->isEnabled());
}

//                                   mask alpha fixed choose var vbl inv | vdepth depth spin
//                                   parallax zero | scaled fwd spin back spin
INSTANTIATE_TEST_SUITE_P(
    Table, TransparencyWindowRows,
    ::testing::Values(
        RowCase{"Separator", 3, nullptr, "00000000000000000", 0xFFFFFFFF, "-NA-", "-NA-", ""},
        RowCase{"AnimationObjectShowsItsDepth", 3, [](RasterImage& r) { r = Object(); },
                "00000000000000000", 0xFFFFFFFF, "-NA-", "-NA-", "50"},
        RowCase{"FirstLayerHasNoTransparency", 0,
                [](RasterImage& r) {
                  // Even with a mask, an alpha channel and a key colour, the first layer of an
                  // image gets no transparency controls; only the depth group is enabled. Its
                  // limits run from 0 to the middle layer's 50 %.
                  r.maskImage = Companion(8);
                  r.hasExtraChannel = 1;
                  r.keyColour = 0x00FF00;
                },
                "00000000111100000", 0xFFFFFFFF, "0", "50", "0"},
        RowCase{"FirstLayerAfterASeparator", 4, nullptr, "00000000111100000", 0xFFFFFFFF, "0",
                "100", "50"},
        RowCase{"FixedDepthKeyColour", 1, [](RasterImage& r) { r.keyColour = 0x0000FF00; },
                "00111000111100000", 0x0000FF00, "0", "100", "50"},
        RowCase{"CmykKeyColourShowsNA", 1,
                [](RasterImage& r) {
                  // For a CMYK row the swatch expects 0xFFFFFFFF rather than the row's key colour
                  // 0x12345678.
                  r.isCmyk = 1;
                  r.keyColour = 0x12345678;
                },
                "00111000111100000", 0xFFFFFFFF, "0", "100", "50"},
        RowCase{"DepthMapFoundFixedChosen", 1, [](RasterImage& r) { r.depthImage = Companion(8); },
                "00111001111100000", 0, "0", "100", "50"},
        RowCase{"DepthMap", 1,
                [](RasterImage& r) {
                  // Depth mode 2 turns off the depth edit, its spin, parallax and Zero lock, and
                  // turns Scaled on.
                  r.depthImage = Companion(8);
                  r.depthMode = 2;
                },
                "00111001000010000", 0, "0", "100", "50"},
        RowCase{"DepthMapScaled", 1,
                [](RasterImage& r) {
                  // With scaledDepth set, the two scaled edits and their spins are enabled as
                  // well: the last four characters become '1'.
                  r.depthImage = Companion(8);
                  r.depthMode = 2;
                  r.scaledDepth = 1;
                },
                "00111001000011111", 0, "0", "100", "50"},
        RowCase{"ZeroLockShowsTheDepthOfParallaxZero", 1,
                [](RasterImage& r) {
                  // Zero lock leaves only its own box enabled in the depth group, and the depth
                  // edit shows "50" although the stored depth is 700.
                  r.zeroLock = 1;
                  r.depth = 700;
                },
                "00111000000100000", 0, "0", "100", "50"},
        RowCase{"Mask1Bit", 1,
                [](RasterImage& r) {
                  // In mask mode, Choose and Variation go off; the cases enable them only in fixed
                  // mode. A 1-bit mask also leaves the graded box disabled.
                  r.maskImage = Companion(1);
                  r.transparencyMode = 1;
                },
                "10100010111100000", 0, "0", "100", "50"},
        RowCase{"Mask8Bit", 1,
                [](RasterImage& r) {
                  // The same mask at 8 bits enables the graded box (sixth character).
                  r.maskImage = Companion(8);
                  r.transparencyMode = 1;
                },
                "10100110111100000", 0, "0", "100", "50"},
        RowCase{"AlphaChannel", 1,
                [](RasterImage& r) {
                  // Mode 2 with an extra channel enables Alpha instead of Mask, and also Fixed,
                  // graded and Invert.
                  r.hasExtraChannel = 1;
                  r.transparencyMode = 2;
                },
                "01100110111100000", 0, "0", "100", "50"}));

TEST_F(TransparencyWindowTest, TheSelectedModeIsTickedAndSwitchingItFollowsTheRules) {
  // A 4-bit mask alongside an alpha channel, starting in alpha mode with graded on, so switching
  // to the mask must drop the graded setting.
  rows_[1].maskImage = Companion(4);
  rows_[1].hasExtraChannel = 1;
  rows_[1].transparencyMode = 2;
  rows_[1].variableTransparency = 1;
  auto window = Open(1);
  QWidget* root = window->layout();
  EXPECT_TRUE(Control<QRadioButton>(root, kAlpha)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(root, kVariable)->isChecked());
  // A 4-bit mask has no grey levels: choosing it clears the graded box.
  Control<QRadioButton>(root, kMask)->click();
  EXPECT_EQ(rows_[1].transparencyMode, 1u);
  EXPECT_EQ(rows_[1].variableTransparency, 0u);
  EXPECT_FALSE(Control<QCheckBox>(root, kVariable)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(root, kVariable)->isEnabled());
  EXPECT_FALSE(Control<QRadioButton>(root, kAlpha)->isChecked());
  // Invert, Fixed and Variation each write the row as soon as they are clicked; Fixed stores mode
  // 3.
  Control<QCheckBox>(root, kInvert)->click();
  EXPECT_EQ(rows_[1].invertTransparency, 1u);
  Control<QRadioButton>(root, kFixed)->click();
  EXPECT_EQ(rows_[1].transparencyMode, 3u);
  Control<QCheckBox>(root, kVariation)->click();
  EXPECT_EQ(rows_[1].colourVariation, 1u);
  // Showing other rows writes nothing back: the window's own updates of its
  // boxes are not taken for clicks. A project may hold what the window would
  // not make (graded transparency from a 4-bit mask); showing keeps it too.
  rows_[2].maskImage = Companion(4);
  rows_[2].transparencyMode = 1;
  rows_[2].variableTransparency = 1;
  const std::vector<RasterImage>& before = rows_;
  // Nine fields per row, copied in the same order as after below, so any value the window writes
  // while merely showing a row becomes a mismatch.
  std::vector<std::uint32_t> fields;
  for (const RasterImage& r : before) {
    fields.insert(fields.end(), {r.transparencyMode, r.colourVariation, r.invertTransparency,
                                 r.variableTransparency, r.depthMode, r.zeroLock, r.scaledDepth,
                                 static_cast<std::uint32_t>(r.depth), r.depthEdited});
  }
  // Visits every row, including the separator and row 2 with its 4-bit graded setting, then
  // returns to rows 1 and 0.
  for (int row : {0, 2, 3, 4, 1, 0}) Control<QListWidget>(root, kList)->setCurrentRow(row);
  std::vector<std::uint32_t> after;
  for (const RasterImage& r : rows_) {
    after.insert(after.end(), {r.transparencyMode, r.colourVariation, r.invertTransparency,
                               r.variableTransparency, r.depthMode, r.zeroLock, r.scaledDepth,
                               static_cast<std::uint32_t>(r.depth), r.depthEdited});
  }
  EXPECT_EQ(after, fields);
}

// ---- Depth, parallax and the spin controls ---------------------------------------

TEST_F(TransparencyWindowTest, ParallaxAndDepthRecomputeEachOtherAsTyped) {
  auto window = Open(1);
  QWidget* root = window->layout();
  // With forward 1 and rear 1, the expectations fit parallax = (percent − 50) / 50: parallax 0.5
  // gives 75 %, and depth 25 % gives −0.5.
  EXPECT_EQ(TextOf(root, kDepth), "50");
  EXPECT_EQ(TextOf(root, kParallax), "0");
  // Forward 1 and rear 1: parallax 0.5 is depth 75 %.
  Control<QLineEdit>(root, kParallax)->setText("0.5");
  EXPECT_EQ(TextOf(root, kDepth), "75");
  EXPECT_EQ(rows_[1].depth, 500) << "typing alone stores nothing";
  // editingFinished commits: 75 % is stored as 750, and depthEdited marks the depth as set by
  // hand.
  emit Control<QLineEdit>(root, kParallax)->editingFinished();
  EXPECT_EQ(rows_[1].depth, 750);
  EXPECT_EQ(rows_[1].depthEdited, 1u);
  // Typing in the depth edit recomputes parallax the other way: (25 − 50) / 50 = −0.5.
  Control<QLineEdit>(root, kDepth)->setText("25");
  EXPECT_EQ(TextOf(root, kParallax), "-0.5");
  emit Control<QLineEdit>(root, kDepth)->editingFinished();
  EXPECT_EQ(rows_[1].depth, 250);
}

// Typed depth text, whether free order is on, the tenths expected in the row, and the text the
// edit should show afterwards.
struct CommitCase {
  const char* typed;
  bool freeOrder;
  std::int32_t stored;
  const char* shown;
};
class TransparencyWindowCommits : public TransparencyWindowTest,
                                  public ::testing::WithParamInterface<CommitCase> {};

TEST_P(TransparencyWindowCommits, DepthsAreHeldToTheAllowedRangeNeverRefused) {
  const CommitCase& c = GetParam();
  // The middle layer lies between 200 and 600 unless layers may move anywhere.
  rows_[0].depth = 200;
  rows_[2].depth = 600;
  settings_.freeDepthOrder = c.freeOrder;
  auto window = Open(1);
  QLineEdit* depth = Control<QLineEdit>(window->layout(), kDepth);
  depth->setText(c.typed);
  emit depth->editingFinished();
  // Input is never refused. It is held to the neighbours (or to 0 .. 1000 with free order), or the
  // old value is kept when unreadable, and the edit is rewritten to the stored value.
  EXPECT_EQ(rows_[1].depth, c.stored) << c.typed;
  EXPECT_EQ(depth->text(), c.shown) << c.typed;
}
// 33.33 stores 333 and shows "33.3". 33.35 also stays at 333, while 33.36 reaches 334. 80 and 5
// are held by the neighbours at 600 and 200. With free order, 80 is kept, −5 becomes 0 and 1e300
// becomes 1000. "abc" leaves 500, and the edit reverts to "50".
INSTANTIATE_TEST_SUITE_P(
    Table, TransparencyWindowCommits,
    ::testing::Values(CommitCase{"33.33", false, 333, "33.3"},
                      CommitCase{"33.35", false, 333, "33.3"},
                      CommitCase{"33.36", false, 334, "33.4"}, CommitCase{"80", false, 600, "60"},
                      CommitCase{"5", false, 200, "20"}, CommitCase{"80", true, 800, "80"},
                      CommitCase{"-5", true, 0, "0"}, CommitCase{"1e300", true, 1000, "100"},
                      CommitCase{"abc", false, 500, "50"}));

TEST_F(TransparencyWindowTest, SpinArrowsStepATenthOfAPercentFromTheEditAndStopAtTheLimits) {
  // The front neighbour at 502 lets two up-steps from 500 reach it; the third step is held there.
  rows_[2].depth = 502;
  auto window = Open(1);
  QWidget* root = window->layout();
  auto* spin = Control<QSpinBox>(root, kDepthSpin);
  spin->stepUp();
  EXPECT_EQ(rows_[1].depth, 501);
  EXPECT_EQ(TextOf(root, kDepth), "50.1");
  EXPECT_EQ(rows_[1].depthEdited, 1u);
  spin->stepUp();
  spin->stepUp();  // the front neighbour at 50.2 % holds it
  EXPECT_EQ(rows_[1].depth, 502);
  EXPECT_EQ(TextOf(root, kDepth), "50.2");
  // A step starts from the typed text, not the stored value.
  Control<QLineEdit>(root, kDepth)->setText("40");
  // Starting from the typed 40 %, one step down stores 399 and shows 39.9, giving parallax (39.9 −
  // 50) / 50 = −0.202. 40 lies between the neighbours at 0 and 50.2, so nothing is clamped.
  spin->stepDown();
  EXPECT_EQ(rows_[1].depth, 399);
  EXPECT_EQ(TextOf(root, kDepth), "39.9");
  EXPECT_EQ(TextOf(root, kParallax), "-0.202");
  EXPECT_EQ(spin->value(), 0) << "the arrows rest at 0";
}

TEST_F(TransparencyWindowTest, ScaledEditsAndSpinsStoreTheirValues) {
  // A depth map in mode 2 makes Scaled available, but its fields stay disabled until Scaled is
  // ticked.
  rows_[1].depthImage = Companion(8);
  rows_[1].depthMode = 2;
  auto window = Open(1);
  QWidget* root = window->layout();
  EXPECT_FALSE(Control<QLineEdit>(root, kScaledForward)->isEnabled());
  Control<QCheckBox>(root, kScaled)->click();
  EXPECT_EQ(rows_[1].scaledDepth, 1u);
  EXPECT_EQ(TextOf(root, kScaledForward), "100");
  EXPECT_TRUE(Control<QLineEdit>(root, kScaledForward)->isEnabled());
  // Scaled spins also step by one tenth of a percent: 1000 steps down to 999, and 125 steps up to
  // 126.
  Control<QSpinBox>(root, kScaledForwardSpin)->stepDown();
  EXPECT_EQ(rows_[1].scaledForward, 999);
  Control<QLineEdit>(root, kScaledBack)->setText("12.5");
  emit Control<QLineEdit>(root, kScaledBack)->editingFinished();
  EXPECT_EQ(rows_[1].scaledBack, 125);
  Control<QSpinBox>(root, kScaledBackSpin)->stepUp();
  EXPECT_EQ(rows_[1].scaledBack, 126);
  EXPECT_EQ(TextOf(root, kScaledBack), "12.6");
  // Back to a fixed depth: the scaled controls go grey again.
  Control<QCheckBox>(root, kVariableDepth)->click();
  // Unticking variable depth stores mode 1 and swaps which group is enabled: the scaled fields go
  // off and the depth edit comes on.
  EXPECT_EQ(rows_[1].depthMode, 1u);
  EXPECT_FALSE(Control<QLineEdit>(root, kScaledBack)->isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(root, kDepth)->isEnabled());
}

TEST_F(TransparencyWindowTest, ZeroLockShowsParallaxZeroAndUnlockingKeepsItThere) {
  // At 700 the lock shows the depth of parallax zero, 50 %, without storing it. Unlocking then
  // stores 500, so the layer stays where the lock showed it.
  rows_[1].depth = 700;
  auto window = Open(1);
  QWidget* root = window->layout();
  Control<QCheckBox>(root, kZeroLock)->click();
  EXPECT_EQ(rows_[1].zeroLock, 1u);
  EXPECT_EQ(TextOf(root, kParallax), "0");
  EXPECT_EQ(TextOf(root, kDepth), "50");
  EXPECT_EQ(rows_[1].depth, 700) << "the lock only shows";
  EXPECT_FALSE(Control<QLineEdit>(root, kDepth)->isEnabled());
  Control<QCheckBox>(root, kZeroLock)->click();
  EXPECT_EQ(rows_[1].depth, 500);
  EXPECT_TRUE(Control<QLineEdit>(root, kDepth)->isEnabled());
}

// The edits commit when they lose focus; closing the window takes the focus
// from the edit too, so what was typed there is kept.
TEST_F(TransparencyWindowTest, LeavingAnEditOrClosingTheWindowCommitsIt) {
  auto window = Open(1);
  QWidget* root = window->layout();
  QLineEdit* depth = Control<QLineEdit>(root, kDepth);
  WhenModal([&](QWidget* modal) {
    // The modal window is made active so the focus moves below reach its widgets and the depth
    // edit gets the focus-out that commits it.
    QApplication::setActiveWindow(modal);
    depth->setFocus();
    depth->end(false);
    depth->insert("0");  // "50" becomes "500", held to 100 %
    EXPECT_EQ(rows_[1].depth, 500);
    // Moving focus to the list commits "500": it is held to 1000 and the edit is rewritten as
    // "100".
    Control<QListWidget>(root, kList)->setFocus();
    EXPECT_EQ(rows_[1].depth, 1000);
    EXPECT_EQ(depth->text(), "100");
    Control<QLineEdit>(root, kParallax)->setFocus();
    // −1 is typed into parallax but not committed. Closing the window commits it, and parallax −1
    // is 0 %, so the row ends at depth 0.
    Control<QLineEdit>(root, kParallax)->setText("-1");
    modal->close();
  });
  // Run returns once the callback has closed the window.
  window->Run();
  EXPECT_FALSE(window->dialog()->isVisible());
  EXPECT_EQ(rows_[1].depth, 0);
}

TEST_F(TransparencyWindowTest, DoneClosesTheWindow) {
  auto window = Open(0);
  bool pressed = false;
  WhenModal([&](QWidget* modal) {
    EXPECT_EQ(modal, window->dialog());
    // kOkId is the Done button; the test expects the window hidden after Run returns.
    Control<QPushButton>(window->layout(), kOkId)->click();
    pressed = true;
  });
  window->Run();
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(window->dialog()->isVisible());
}

// ---- Colours ----------------------------------------------------------------------

TEST_F(TransparencyWindowTest, RgbKeyColourComesFromTheColourChooserWithTheSharedColours) {
  // Key colour 0x80 in the low byte appears in the chooser as red 0x80, matching the red-low order
  // of the shared custom colours.
  customColours_[3] = 0x00112233;
  rows_[1].keyColour = 0x00000080;
  auto window = Open(1);
  WhenModal([&](QWidget* modal) {
    auto* chooser = qobject_cast<QColorDialog*>(modal);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->currentColor(), QColor(0x80, 0, 0));
    EXPECT_EQ(QColorDialog::customColor(3), QColor(0x33, 0x22, 0x11));
    QColorDialog::setCustomColor(5, QColor(1, 2, 3));
    // Accepting green stores 0x0000FF00 in the row and the swatch, and custom slot 5 set to (1, 2,
    // 3) comes back as 0x00030201.
    chooser->setCurrentColor(QColor(0, 255, 0));
    chooser->accept();
  });
  Control<QPushButton>(window->layout(), kChoose)->click();
  EXPECT_EQ(rows_[1].keyColour, 0x0000FF00u);
  EXPECT_EQ(window->swatch()->value(), 0x0000FF00u);
  EXPECT_EQ(customColours_[5], 0x00030201u);
}

TEST_F(TransparencyWindowTest, CmykKeyColourComesFromTheCmykSelector) {
  rows_[1].isCmyk = 1;
  rows_[1].keyColour = 0x04010203;  // black 4, cyan 1, magenta 2, yellow 3
  auto window = Open(1);
  WhenModal([&](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "CMYK Color Selector");
    // Field 1190 shows cyan 1 (byte 2) and field 1193 shows black 4 (byte 3) of the key colour.
    EXPECT_EQ(TextOf(modal, 1190), "1");
    EXPECT_EQ(TextOf(modal, 1193), "4");
    Control<QLineEdit>(modal, 1190)->setText("300");  // held to 255
    Control<QLineEdit>(modal, 1191)->setText("16");
    Control<QLineEdit>(modal, 1192)->setText("32");
    Control<QLineEdit>(modal, 1193)->setText("64");
    Control<QPushButton>(modal, kOkId)->click();
  });
  Control<QPushButton>(window->layout(), kChoose)->click();
  // Packed black, cyan, magenta, yellow from the high byte down: 64, 255 (300 held), 16, 32 gives
  // 0x40FF1020. The swatch holds kNotApplicable for the CMYK row.
  EXPECT_EQ(rows_[1].keyColour, 0x40FF1020u);
  EXPECT_EQ(window->swatch()->value(), ColourSwatch::kNotApplicable);
}

// Grabs what the widget paints: a low-byte red value paints red at the centre, and kNotApplicable
// paints white with at least one dark pixel for the letters.
TEST(ColourSwatchWidget, PaintsTheColourOrWhiteWithNA) {
  ColourSwatch swatch;
  swatch.resize(40, 20);
  swatch.SetValue(0x000000FF);  // red in the low byte
  QImage red = swatch.grab().toImage();
  EXPECT_EQ(red.pixelColor(20, 10), QColor(255, 0, 0));
  swatch.SetValue(ColourSwatch::kNotApplicable);
  QImage na = swatch.grab().toImage();
  EXPECT_EQ(na.pixelColor(1, 1), QColor(Qt::white));
  int dark = 0;  // the letters "NA"
  for (int y = 0; y < na.height(); ++y) {
    for (int x = 0; x < na.width(); ++x) dark += na.pixelColor(x, y).lightness() < 128;
  }
  EXPECT_GT(dark, 0);
}

// ---- The frames of an animation object ----------------------------------------

TEST_F(TransparencyWindowTest, DoubleClickingAnObjectOpensItsFramesWithTheObjectsLimits) {
  rows_[1] = Object();  // not first: its frames have transparency
  rows_[4] = Object();  // first of its 3D image
  auto window = Open(1);
  QListWidget* list = Control<QListWidget>(window->layout(), kList);
  // The first row of an image is labelled "back" and later rows by number, here 3 for the third;
  // frames are numbered from 1.
  EXPECT_EQ(list->item(0)->text(), "back\t/pictures/back.tif");
  EXPECT_EQ(list->item(2)->text(), "3\t/pictures/front.tif");
  int opened = 0;
  // Makes the modal callback for either object. firstLayer says whether the object is first in its
  // 3D image, which decides whether its frames get transparency controls.
  auto framesWindow = [&](bool firstLayer) {
    // firstLayer is captured by value because framesWindow returns before the window opens;
    // everything else is captured by reference.
    return [&, firstLayer](QWidget* modal) {
      ++opened;
      EXPECT_EQ(modal->windowTitle(), "ANIM Transparency Options");
      QListWidget* frames = Control<QListWidget>(modal, kList);
      ASSERT_EQ(frames->count(), 2);
      EXPECT_EQ(frames->item(0)->text(), "1\t/pictures/frame1.tif");
      // No free order and no even spacing for frames.
      EXPECT_EQ(modal->findChild<QWidget*>("c1020"), nullptr);
      EXPECT_EQ(modal->findChild<QWidget*>("c1026"), nullptr);
      // The frames' limits come from the object's depthLow and depthHigh, 200 and 800.
      EXPECT_EQ(TextOf(modal, kBackLimit), "20");
      EXPECT_EQ(TextOf(modal, kForwardLimit), "80");
      // Frame 2 has the 8-bit mask in mask mode, so Mask is enabled and ticked unless the object
      // is first.
      frames->setCurrentRow(1);
      EXPECT_EQ(Control<QRadioButton>(modal, kMask)->isEnabled(), !firstLayer);
      EXPECT_EQ(Control<QRadioButton>(modal, kMask)->isChecked(), !firstLayer);
      EXPECT_EQ(Control<QRadioButton>(modal, kFixed)->isEnabled(), !firstLayer);
      // A frame is only held to 0 .. 100 %, not to the object's limits.
      QLineEdit* depth = Control<QLineEdit>(modal, kDepth);
      depth->setText("95");
      emit depth->editingFinished();
      Control<QPushButton>(modal, kOkId)->click();
    };
  };
  WhenModal(framesWindow(false));
  // Double-clicking an object opens its frames' window; the stored 950 lies above the object's own
  // 800 limit.
  emit list->itemDoubleClicked(list->item(1));
  EXPECT_EQ(rows_[1].children[1].depth, 950);
  EXPECT_EQ(rows_[1].children[1].depthEdited, 1u);
  WhenModal(framesWindow(true));
  emit list->itemDoubleClicked(list->item(4));
  EXPECT_EQ(rows_[4].children[1].depth, 950);
  EXPECT_EQ(opened, 2);
  // Any other row opens nothing.
  emit list->itemDoubleClicked(list->item(2));
  // Processes pending events so that a window opened late by the double-click would still have
  // been counted.
  QApplication::processEvents();
  EXPECT_EQ(opened, 2);
}

// ---- Opened from the main window over real files --------------------------------

class TransparencyFromMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // The pictures are read through the TIFF plug-in in the build folder; without it, the test is
    // skipped rather than failed.
    if (!std::ifstream(std::string(VEXA_BIN_DIR) + "/ixtif32.so").good()) {
      GTEST_SKIP() << "the TIFF plug-in is not built";
    }
    core::ApplyDefaults(options_.saved);
    // The Transparency button is expected to be visible and enabled under this product mode.
    options_.saved.productMode = core::kModeLenticular | core::kMode3D;
    options_.working = options_.saved;
  }
  std::string Path(const std::string& name) const {
    return folder_.path().toStdString() + "/" + name;
  }
  std::string Picture(const std::string& name) {
    // An 8 × 6 RGB TIFF whose pixel is x·20 plus y in the second byte; for example, (3, 2) gives
    // 60 + 512 = 572.
    testing::WriteRgbTiff(Path(name), 8, 6, [](int x, int y) {
      return static_cast<std::uint32_t>(x * 20 + (y << 8));
    });
    return Path(name);
  }
  std::unique_ptr<MainWindow> Open(const std::vector<std::string>& names) {
    auto w =
        std::make_unique<MainWindow>(options_, std::string(VEXA_BIN_DIR) + "/",
                                     folder_.path().toStdString() + "/", std::nullopt, platform_);
    // Each name below the last.
    auto* list = Control<QListWidget>(w->layout(), kList);
    for (const std::string& name : names) {
      AnswerOpen(name);
      Control<QPushButton>(w->layout(), 1001)->click();
      // &name − names.data() is the index of the current name, so the list must grow by exactly
      // one row per Add.
      EXPECT_EQ(list->count(), static_cast<int>(&name - names.data()) + 1);
    }
    return w;
  }
  // The Add button's file dialog, answered with one name.
  static void AnswerOpen(const std::string& name) {
    // name is copied into the callback because it runs after AnswerOpen has returned.
    WhenModal([name](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->selectFile(QString::fromStdString(name));
      static_cast<QDialog*>(dialog)->accept();
    });
  }

  // Each test writes its pictures here, and the same path is passed to MainWindow.
  QTemporaryDir folder_;
  core::OptionsState options_;
  platform::QtPlatform platform_{&LoadLayout};
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

TEST_F(TransparencyFromMainWindow, PreparesTheLayersOpensOnTheSelectedRowAndReleasesCompanions) {
  const std::string tree = Picture("tree.tif");
  std::vector<std::uint32_t> greys;
  for (std::uint32_t v = 0; v < 256; ++v) greys.push_back(v * 0x010101u);
  // tree-mask.bmp sits beside tree.tif. It has a 256-entry grey palette (v × 0x010101, so 128 →
  // 0x808080) with pixels 0 for x < 4 and 255 otherwise, making an 8-bit mask that enables the
  // graded box.
  testing::WritePaletteBmp(Path("tree-mask.bmp"), 8, 6, greys,
                           [](int x, int) { return x < 4 ? 0 : 255; });
  auto w = Open({Picture("back.tif"), tree, Picture("front.tif")});
  QPushButton* transparency = Control<QPushButton>(w->layout(), 1114);
  EXPECT_TRUE(transparency->isVisibleTo(w->layout()));
  EXPECT_TRUE(transparency->isEnabled());
  // Row 1 is selected before the click, so the window opens on the tree.
  Control<QListWidget>(w->layout(), kList)->setCurrentRow(1);

  bool shown = false;
  WhenModal([&](QWidget* modal) {
    shown = true;
    EXPECT_EQ(modal->windowTitle(), "File Transparency Options");
    EXPECT_EQ(Control<QListWidget>(modal, kList)->currentRow(), 1);
    EXPECT_EQ(Control<QListWidget>(modal, kList)->item(0)->text().left(5), "back\t");
    // The mask beside the picture was found and chosen.
    EXPECT_NE(w->session().list[1].maskImage, nullptr);
    EXPECT_TRUE(Control<QRadioButton>(modal, kMask)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(modal, kVariable)->isEnabled()) << "an 8-bit mask";
    EXPECT_EQ(TextOf(modal, kDepth), "50");
    // An edited depth, then even spacing forgets it again.
    QLineEdit* depth = Control<QLineEdit>(modal, kDepth);
    // Committing 40 stores 400. Equally then spaces the three layers evenly, putting the middle
    // back at 500 and clearing depthEdited.
    depth->setText("40");
    emit depth->editingFinished();
    EXPECT_EQ(w->session().list[1].depth, 400);
    Control<QPushButton>(modal, kEqually)->click();
    EXPECT_EQ(w->session().list[1].depth, 500);
    EXPECT_EQ(w->session().list[1].depthEdited, 0u);
    EXPECT_EQ(TextOf(modal, kDepth), "50");
    // Anywhere writes freeDepthOrder into the main window's working options, not just into the
    // window.
    Control<QCheckBox>(modal, kAnywhere)->click();
    EXPECT_EQ(options_.working.freeDepthOrder, 1u);
    Control<QPushButton>(modal, kOkId)->click();
  });
  transparency->click();
  EXPECT_TRUE(shown);
  // The mask mode chosen while the window was open stays on the row after the mask image itself is
  // released.
  EXPECT_EQ(w->session().list[1].transparencyMode, 1u);
  EXPECT_EQ(w->session().list[1].maskImage, nullptr) << "released after the window";
  // Clearing the list leaves nothing to open the window on.
  Control<QPushButton>(w->layout(), 1007)->click();
  EXPECT_FALSE(transparency->isEnabled());
}

TEST_F(TransparencyFromMainWindow, AFailedPreparationReportsAndOpensNothing) {
  // A file that is not a TIFF makes preparing row 1 fail before any window opens.
  std::ofstream(Path("broken.tif")) << "not a picture";
  auto w = Open({Picture("back.tif"), Path("broken.tif")});
  Control<QListWidget>(w->layout(), kList)->setCurrentRow(0);
  // The program's own window selects the row a message is about through
  // the platform; here the request is recorded.
  int selectedByMessage = -1;
  platform_.SetListRowSelector([&](int row) { selectedByMessage = row; });
  QStringList seen;
  WhenModal([&](QWidget* modal) {
    seen << modal->windowTitle();
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith("Cannot Proceed, Error Processing File!"))
        << box->text().toStdString();
    // Whatever opens after the message is recorded and closed, so a wrong
    // window cannot hang the test.
    QTimer::singleShot(0, [&] {
      if (QWidget* next = QApplication::activeModalWidget()) {
        seen << next->windowTitle();
        next->close();
      }
    });
    box->button(QMessageBox::Ok)->click();
  });
  Control<QPushButton>(w->layout(), 1114)->click();
  QApplication::processEvents();
  // Only the message box's own title is seen, so nothing opened after the message; the platform
  // was asked to select row 1, the broken file.
  EXPECT_EQ(seen, QStringList{"File Error!"});
  EXPECT_EQ(selectedByMessage, 1) << "the row concerned";
}

// The entry the 3D Animation Object dialog calls: the whole list prepared,
// the frames' window on the object, the companions released afterwards; a
// frame that cannot be read stops it with a message and nothing opens.
TEST_F(TransparencyFromMainWindow, AnimWindowEntryPreparesShowsTheFramesAndReleases) {
  std::vector<std::uint32_t> greys;
  for (std::uint32_t v = 0; v < 256; ++v) greys.push_back(v * 0x010101u);
  // f1-mask.bmp is a horizontal grey ramp, x × 30 from 0 to 210, found beside f1.tif.
  testing::WritePaletteBmp(Path("f1-mask.bmp"), 8, 6, greys, [](int x, int) { return x * 30; });
  // Row 1 is an animation object whose two frames are real files; the entry prepares the whole
  // list before the frames' window opens.
  std::vector<RasterImage> rows(2);
  rows[0].fileName = Picture("back.tif");
  rows[1].fileName = "/// 3D Animation Object (double click to expand) ///";
  rows[1].children.resize(2);
  rows[1].children[0].fileName = Picture("f1.tif");
  rows[1].children[1].fileName = Picture("f2.tif");
  std::array<std::uint32_t, 16> colours{};
  const LayerWindowContext context{platform_, plugins_, options_.working, colours};

  bool shown = false;
  WhenModal([&](QWidget* modal) {
    shown = true;
    EXPECT_EQ(modal->windowTitle(), "ANIM Transparency Options");
    EXPECT_EQ(Control<QListWidget>(modal, kList)->count(), 2);
    EXPECT_NE(rows[1].children[0].maskImage, nullptr);
    EXPECT_TRUE(Control<QRadioButton>(modal, kMask)->isChecked());
    Control<QCheckBox>(modal, kVariable)->click();
    Control<QPushButton>(modal, kOkId)->click();
  });
  // A result of 0 means the window ran; the graded box ticked there is stored on frame 1.
  EXPECT_EQ(RunAnimTransparencyOptions(context, rows, rows[1], false, nullptr), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(rows[1].children[0].variableTransparency, 1u);
  EXPECT_EQ(rows[1].children[0].maskImage, nullptr) << "released after the window";

  // Overwriting f2.tif makes the second frame unreadable, so the next call returns 1 and only the
  // error message opens.
  std::ofstream(Path("f2.tif"), std::ios::trunc) << "no longer a picture";
  QStringList seen;
  WhenModal([&](QWidget* modal) {
    seen << modal->windowTitle();
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith("Cannot Proceed, Error Processing ANIM File:"))
        << box->text().toStdString();
    QTimer::singleShot(0, [&] {
      if (QWidget* next = QApplication::activeModalWidget()) {
        seen << next->windowTitle();
        next->close();
      }
    });
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(RunAnimTransparencyOptions(context, rows, rows[1], false, nullptr), 1);
  QApplication::processEvents();
  EXPECT_EQ(seen, QStringList{"File Error!"});
  EXPECT_EQ(rows[1].children[0].maskImage, nullptr) << "released after a failure too";
}

}  // namespace
}  // namespace vexa::app
