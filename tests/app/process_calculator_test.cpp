// SPDX-License-Identifier: GPL-3.0-or-later
// The Process Calculator: its arithmetic without windows, then the window
// driven by control id in both modes and with the barrier widths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "app/calculator/process_calculator_dialog.h"
#include "app/calculator/process_calculator_model.h"
#include "app/ui/layout.h"
#include "tests/app/modal_window.h"
#include "app/ui/layout_ids.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::app {
namespace {

using test_windows::TextOf;
using test_windows::WhenModal;

// The largest 32-bit value is what pixel counts saturate to.
constexpr std::int32_t kMaxPixels = std::numeric_limits<std::int32_t>::max();

core::ProcessSettings Defaults() {
  core::ProcessSettings s{};
  core::ApplyDefaults(s);  // 8 × 10 in at 25 lpi
  return s;
}

// ---- The arithmetic ----------------------------------------------------------

TEST(ProcessCalculatorModel, InputModeOnAnEmptyListCountsTwoImages) {
  // An image count of 0 is shown as 2, which gives 2 × 8 × 25 = 400 by 2 × 10 × 25 = 500 pixels. A
  // nonzero count such as 7 is kept.
  core::ProcessSettings s = Defaults();
  s.lineScreenY = 99;  // the calculator makes both copies agree
  ProcessCalculatorModel calc(s, 0, false);
  calc.OpenForInput();
  EXPECT_EQ(calc.imageCount(), 2);
  EXPECT_EQ(calc.pixelWidth(), 400);   // 2 × 8 × 25
  EXPECT_EQ(calc.pixelHeight(), 500);  // 2 × 10 × 25
  EXPECT_EQ(s.lineScreenY, 25);
  EXPECT_EQ(ProcessCalculatorModel(s, 7, false).imageCount(), 7);
}

TEST(ProcessCalculatorModel, PixelsFromSizeWriteTheSettingsAsTyped) {
  core::ProcessSettings s = Defaults();
  ProcessCalculatorModel calc(s, 2, false);
  calc.OpenForInput();
  // Pixels are the count times the size times the line screen. Width 4 gives 2 × 4 × 25 = 200,
  // five images give 500, and 30 lpi gives 5 × 4 × 30 = 600 by 5 × 10 × 30 = 1500. Each edit
  // writes through to the settings, including both line-screen copies.
  calc.EditWidth(4);
  EXPECT_EQ(calc.pixelWidth(), 200);
  EXPECT_EQ(s.outputWidth, 4);
  calc.EditImageCount(5);
  EXPECT_EQ(calc.pixelWidth(), 500);
  calc.EditLineScreen(30);
  EXPECT_EQ(calc.pixelWidth(), 600);
  EXPECT_EQ(calc.pixelHeight(), 1500);
  EXPECT_EQ(s.lineScreen, 30);
  EXPECT_EQ(s.lineScreenY, 30);
  // floor(x + 0.4999): 3 × 1 × 20.5 = 61.5 rounds down.
  calc.EditImageCount(3);
  calc.EditLineScreen(20.5);
  calc.EditWidth(1);
  EXPECT_EQ(calc.pixelWidth(), 61);
  // A count below 1 counts as 1; a size past 32 bits saturates.
  calc.EditImageCount(0);
  EXPECT_EQ(calc.imageCount(), 1);
  calc.EditWidth(1e300);
  EXPECT_EQ(calc.pixelWidth(), kMaxPixels);
}

TEST(ProcessCalculatorModel, SizeFromPixelsInBothModes) {
  core::ProcessSettings s = Defaults();
  ProcessCalculatorModel calc(s, 4, false);
  // Output mode divides instead: 1000 ÷ 25 ÷ 4 = 10 and 500 ÷ 25 ÷ 4 = 5. Pixel height 300 then
  // gives 3.
  calc.OpenForOutput(1000, 500);  // one file's pixels at N = 4, 25 lpi
  EXPECT_DOUBLE_EQ(calc.width(), 10);
  EXPECT_DOUBLE_EQ(calc.height(), 5);
  EXPECT_EQ(s.outputWidth, 10);
  EXPECT_EQ(s.outputHeight, 5);
  calc.EditPixelHeight(300);
  EXPECT_DOUBLE_EQ(s.outputHeight, 3);
  // A line screen that cannot divide leaves the size as it was.
  calc.EditLineScreen(0);
  EXPECT_EQ(calc.pixelWidth(), 0);
  calc.EditPixelWidth(800);
  EXPECT_DOUBLE_EQ(s.outputWidth, 10);
}

// The settings hold 10 per centimetre, shown as 25.4 per inch. The pixels use the stored units: 2
// × 5 cm × 10 = 100. Typing 50.8 stores 50.8 ÷ 2.54 = 20, so the pixels become 200.
TEST(ProcessCalculatorModel, CentimetresShownPerInch) {
  core::ProcessSettings s = Defaults();
  s.metricUnits = 1;
  s.lineScreenInInches = 1;
  s.lineScreen = s.lineScreenY = 10;  // per cm
  s.outputWidth = 5;                  // cm
  ProcessCalculatorModel calc(s, 2, false);
  EXPECT_DOUBLE_EQ(calc.lineScreen(), 25.4);
  calc.OpenForInput();
  EXPECT_EQ(calc.pixelWidth(), 100);
  calc.EditLineScreen(50.8);
  EXPECT_NEAR(s.lineScreen, 20, 1e-12);
  EXPECT_EQ(calc.pixelWidth(), 200);
}

TEST(ProcessCalculatorModel, ParsesWholeNumbersLikeScanf) {
  // Leading space is skipped and reading stops at the first non-digit. Too large a value
  // saturates, and text without a leading number gives nullopt. NaN becomes 0, and a huge negative
  // value saturates to the 32-bit minimum.
  EXPECT_EQ(ParseWholeNumber(" 42px"), 42);
  EXPECT_EQ(ParseWholeNumber("1000.7"), 1000);
  EXPECT_EQ(ParseWholeNumber("-3"), -3);
  EXPECT_EQ(ParseWholeNumber("99999999999999999999"), kMaxPixels);
  EXPECT_EQ(ParseWholeNumber("x1"), std::nullopt);
  EXPECT_EQ(ParseWholeNumber(""), std::nullopt);
  EXPECT_EQ(CalculatorPixels(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(CalculatorPixels(-1e300), std::numeric_limits<std::int32_t>::min());
}

// Barrier: N = 5 at 25 per inch, a period of 0.04 in.
struct BarrierCase {
  // The name labels each case in test names and in failure output.
  const char* name;
  bool percent;  // the entry goes into the percentage, else the clear strips
  std::optional<double> entry;
  double strips, shownPercent, black, clear;
};
// gtest prints a parameter through this function, so failures show the case name rather than raw
// bytes.
void PrintTo(const BarrierCase& c, std::ostream* os) {
  *os << c.name;
}
class ProcessCalculatorBarrier : public ::testing::TestWithParam<BarrierCase> {};

TEST_P(ProcessCalculatorBarrier, ClearStripsAndPercentageGiveTheWidths) {
  const BarrierCase& c = GetParam();
  core::ProcessSettings s = Defaults();
  s.clearStrips = 1;
  ProcessCalculatorModel calc(s, 5, true);
  calc.OpenForInput();
  // Only one of the two entries is edited. The other, and both widths, come from it: strips 2 of N
  // = 5 is 40%, so clear = 0.04 × 0.4 = 0.016 and black = 0.024.
  if (c.percent) {
    calc.EditClearPercent(c.entry);
  } else {
    calc.EditClearStrips(c.entry);
  }
  EXPECT_DOUBLE_EQ(calc.clearStrips(), c.strips);
  EXPECT_DOUBLE_EQ(s.clearStrips, c.strips);
  EXPECT_DOUBLE_EQ(calc.clearPercent(), c.shownPercent);
  EXPECT_NEAR(calc.black(), c.black, 1e-15);
  EXPECT_NEAR(calc.clear(), c.clear, 1e-15);
  EXPECT_DOUBLE_EQ(s.lineScreen, 25) << "the strips never move the line screen";
}

INSTANTIATE_TEST_SUITE_P(
    All, ProcessCalculatorBarrier,
    ::testing::Values(BarrierCase{"strips", false, 2.0, 2, 40, 0.024, 0.016},
                      BarrierCase{"negative_strips", false, -1.0, 0, 0, 0.04, 0},
                      BarrierCase{"strips_above_n", false, 7.0, 5, 100, 0, 0.04},
                      BarrierCase{"strips_no_number", false, std::nullopt, 0, 0, 0.04, 0},
                      BarrierCase{"percent", true, 50.0, 2.5, 50, 0.02, 0.02},
                      BarrierCase{"percent_above_100", true, 150.0, 5, 100, 0, 0.04},
                      BarrierCase{"negative_percent", true, -3.0, 0, 0, 0.04, 0},
                      BarrierCase{"percent_no_number", true, std::nullopt, 0, 0, 0.04, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessCalculatorModel, BlackAndClearSetTheLineScreen) {
  core::ProcessSettings s = Defaults();
  s.clearStrips = 2;
  ProcessCalculatorModel calc(s, 5, true);
  calc.OpenForInput();
  EXPECT_NEAR(calc.clear(), 0.016, 1e-15);  // from the stored strips
  // When black and clear drive, their sum is the period. 0.03 + 0.02 gives 20 per inch, which
  // updates both line-screen copies, the strips and the pixels.
  calc.SetBlackClearDrive(true);
  calc.EditBlack(0.03);
  calc.EditClear(0.02);  // a period of 0.05: 20 per inch
  EXPECT_NEAR(s.lineScreen, 20, 1e-12);
  EXPECT_EQ(s.lineScreenY, s.lineScreen);
  EXPECT_EQ(calc.lineScreen(), s.lineScreen);
  EXPECT_NEAR(s.clearStrips, 2, 1e-12);  // 5 × 0.02 × 20
  EXPECT_EQ(calc.pixelWidth(), 800);     // 5 × 8 × 20
  // A period that is not above 0 changes nothing.
  calc.EditBlack(-0.02);
  EXPECT_NEAR(s.lineScreen, 20, 1e-12);
  // A new count keeps the widths when they drive.
  calc.EditBlack(0.03);
  // With the widths kept, ten images give 10 × 0.02 × 20 = 4 strips.
  calc.EditImageCount(10);
  EXPECT_NEAR(s.clearStrips, 4, 1e-12);

  // An edited line screen keeps the strips and moves the widths.
  calc.SetBlackClearDrive(false);
  calc.EditLineScreen(40);
  EXPECT_NEAR(s.clearStrips, 4, 1e-12);
  EXPECT_NEAR(calc.clear(), 0.01, 1e-15);  // 4 ÷ 10 ÷ 40
  // A smaller count holds the strips to it.
  calc.EditImageCount(3);
  EXPECT_DOUBLE_EQ(s.clearStrips, 3);
}

TEST(ProcessCalculatorModel, WithoutBarriersTheClearStripsStayAlone) {
  core::ProcessSettings s = Defaults();
  s.clearStrips = 1;
  ProcessCalculatorModel calc(s, 5, false);
  // The model was built without barriers. Strip, black and count edits change neither the strips
  // nor the line screen.
  calc.EditClearStrips(3.0);
  calc.EditBlack(0.5);
  calc.EditImageCount(1);
  EXPECT_EQ(s.clearStrips, 1);
  EXPECT_EQ(s.lineScreen, 25);
}

// ---- The window ------------------------------------------------------------------

void Type(QWidget* root, int id, const char* text) {
  // setText alone is enough in this window; the tests never emit textEdited by hand here.
  Control<QLineEdit>(root, id)->setText(QString::fromUtf8(text));
}

TEST(ProcessCalculatorWindow, InputModeOnAnEmptyListStartsWithTwoImages) {
  core::ProcessSettings s = Defaults();
  QString title, count, width, height;
  // The handler is queued before the call, because the call blocks in the window's loop. Typing 6
  // into width 1001 and pressing OK stores outputWidth 6.
  WhenModal([&](QWidget* modal) {
    title = modal->windowTitle();
    count = TextOf(modal, 1008);
    width = TextOf(modal, 1004);
    height = TextOf(modal, 1005);
    Type(modal, 1001, "6");
    Control<QPushButton>(modal, kOkId)->click();
  });
  RunProcessCalculatorInput(s, 0, false, nullptr);
  EXPECT_EQ(title, "Process Calculator");
  EXPECT_EQ(count, "2");
  EXPECT_EQ(width, "400");
  EXPECT_EQ(height, "500");
  EXPECT_EQ(s.outputWidth, 6);
}

TEST(ProcessCalculatorWindow, EachRuleWritesTheOtherFieldsOnly) {
  core::ProcessSettings s = Defaults();
  ProcessCalculatorDialog calc(s, 4, false, nullptr);
  calc.OpenForInput();
  QWidget* root = calc.layout();
  EXPECT_EQ(TextOf(root, 1039), "&Line Screen (lpi):");
  EXPECT_EQ(TextOf(root, 1037), "&Width (inches):");
  // Each edit rewrites only the other fields. Pixel width 1000 gives 1000 ÷ 25 ÷ 4 = 10, height
  // 2.5 gives 4 × 2.5 × 25 = 250, and a count of 8 gives 8 × 2.5 × 25 = 500.
  Type(root, 1004, "1000");  // size from pixels: 1000 ÷ 25 ÷ 4
  EXPECT_EQ(TextOf(root, 1001), "10");
  EXPECT_EQ(TextOf(root, 1004), "1000");
  EXPECT_EQ(s.outputWidth, 10);
  Type(root, 1002, "2.5");  // pixels from size
  EXPECT_EQ(TextOf(root, 1005), "250");
  EXPECT_EQ(TextOf(root, 1002), "2.5");
  Type(root, 1000, "abc");  // no number: nothing moves
  EXPECT_EQ(s.lineScreen, 25);
  EXPECT_EQ(TextOf(root, 1005), "250");
  Type(root, 1008, "8");
  EXPECT_EQ(TextOf(root, 1005), "500");
}

TEST(ProcessCalculatorWindow, MetricLabels) {
  core::ProcessSettings s = Defaults();
  s.metricUnits = 1;
  ProcessCalculatorDialog plain(s, 2, false, nullptr);
  EXPECT_EQ(TextOf(plain.layout(), 1039), "&Line Screen (lpcm):");
  EXPECT_EQ(TextOf(plain.layout(), 1037), "&Width (cm):");
  EXPECT_EQ(TextOf(plain.layout(), 1038), "&Height (cm):");
  ProcessCalculatorDialog barrier(s, 2, true, nullptr);
  // The barrier line-screen texts have no trailing colon. Setting lineScreenInInches switches them
  // from bpcm to bpi.
  EXPECT_EQ(TextOf(barrier.layout(), 1039), "&Barriers (bpcm)");
  EXPECT_EQ(TextOf(barrier.layout(), 1060), "B&lack (cm):");
  EXPECT_EQ(TextOf(barrier.layout(), 1061), "&Clear (cm):");
  s.lineScreenInInches = 1;
  ProcessCalculatorDialog perInch(s, 2, true, nullptr);
  EXPECT_EQ(TextOf(perInch.layout(), 1039), "&Barriers (bpi)");
}

TEST(ProcessCalculatorWindow, BarrierFieldsAndTheBoxThatChoosesThePair) {
  core::ProcessSettings s = Defaults();
  s.clearStrips = 1;
  ProcessCalculatorDialog calc(s, 5, true, nullptr);
  calc.OpenForInput();
  QWidget* root = calc.layout();
  // One strip of five shows 20% in field 1100. Black 1059 starts disabled while the strips field
  // 1057 is enabled.
  EXPECT_EQ(TextOf(root, 1057), "1");
  EXPECT_EQ(TextOf(root, 1100), "20");
  EXPECT_FALSE(Control<QLineEdit>(root, 1059)->isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(root, 1057)->isEnabled());

  // The computed fields already use the clamped 5 strips: 100%, black "0" and clear "0.04". The
  // typed "7" is replaced only when editing finishes.
  Type(root, 1057, "7");  // clamped to N, shown once the field is left
  EXPECT_EQ(TextOf(root, 1100), "100");
  EXPECT_EQ(TextOf(root, 1059), "0");
  EXPECT_EQ(TextOf(root, 1007), "0.04");
  EXPECT_EQ(TextOf(root, 1057), "7");
  emit Control<QLineEdit>(root, 1057)->editingFinished();
  EXPECT_EQ(TextOf(root, 1057), "5");

  // Ticking 1063 swaps the enabled pair. Black 0.03 and clear 0.02 then give 20 lpi, 2 strips and
  // 5 × 8 × 20 = 800 pixels.
  Control<QCheckBox>(root, 1063)->setChecked(true);
  EXPECT_TRUE(Control<QLineEdit>(root, 1059)->isEnabled());
  EXPECT_FALSE(Control<QLineEdit>(root, 1100)->isEnabled());
  Type(root, 1059, "0.03");
  Type(root, 1007, "0.02");
  EXPECT_EQ(TextOf(root, 1000), "20");
  EXPECT_EQ(TextOf(root, 1057), "2");
  EXPECT_EQ(TextOf(root, 1004), "800");
  EXPECT_NEAR(s.lineScreen, 20, 1e-12);
}

// The plugin counts as built if the file can be opened for reading.
bool HaveTiffPlugin() {
  return std::ifstream(std::string(VEXA_BIN_DIR) + "/ixtif32.so").good();
}

TEST(ProcessCalculatorWindow, OutputModeReadsTheFilesPixelSize) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
  testing::TempFolder folder;
  const std::string path = folder.File("frame.tif");
  // A 300 × 150 file at three images and 25 lpi is 300 ÷ 25 ÷ 3 = 4 by 2 inches.
  testing::WriteRgbTiff(path, 300, 150, [](int, int) { return 0x808080u; });
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");

  core::ProcessSettings s = Defaults();
  QString pixels;
  WhenModal([&pixels](QWidget* modal) {
    pixels = TextOf(modal, 1004) + "x" + TextOf(modal, 1005);
    Control<QPushButton>(modal, kOkId)->click();
  });
  EXPECT_TRUE(RunProcessCalculatorOutput(s, 3, plugins, path, false, nullptr));
  EXPECT_EQ(pixels, "300x150");
  EXPECT_DOUBLE_EQ(s.outputWidth, 4);  // 300 ÷ 25 ÷ 3
  EXPECT_DOUBLE_EQ(s.outputHeight, 2);

  // A file that cannot be read opens as input mode and leaves the size alone.
  core::ProcessSettings t = Defaults();
  WhenModal([&pixels](QWidget* modal) {
    pixels = TextOf(modal, 1004) + "x" + TextOf(modal, 1005);
    Control<QPushButton>(modal, kOkId)->click();
  });
  // The unreadable file makes the call return false. The window opens in input mode with 3 × 8 ×
  // 25 = 600 by 3 × 10 × 25 = 750 pixels, and outputWidth keeps its 8.
  EXPECT_FALSE(
      RunProcessCalculatorOutput(t, 3, plugins, folder.File("missing.tif"), false, nullptr));
  EXPECT_EQ(pixels, "600x750");
  EXPECT_EQ(t.outputWidth, 8);
}

}  // namespace
}  // namespace vexa::app
