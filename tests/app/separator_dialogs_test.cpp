// SPDX-License-Identifier: GPL-3.0-or-later
// The separator and alignment-mark dialogs: their arithmetic on its own, then
// each dialog driven by control id, nested dialogs answered once they run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <climits>
#include <functional>

#include "app/options/options_dialog.h"
#include "app/separators/alignment_mark_options_dialog.h"
#include "app/separators/cmyk_colour_dialog.h"
#include "app/separators/separator_model.h"
#include "app/separators/separator_options_dialog.h"
#include "app/ui/layout.h"
#include "tests/app/modal_window.h"
#include "core/options_file.h"
#include "platform/scripted/scripted_platform.h"

namespace vexa::app {
namespace {

using test_windows::WhenModal;

// ---- The arithmetic ----------------------------------------------------------

struct RatioCase {
  const char* text;
  std::int32_t value;
  // Whether the edit's text has to be replaced by the value that was read.
  bool rewrite;
};
// Names the generated tests by the text read, not by its address.
void PrintTo(const RatioCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}
class SeparatorRatioReading : public ::testing::TestWithParam<RatioCase> {};
TEST_P(SeparatorRatioReading, NonNumbersAndValuesBelowOneBecomeOne) {
  const RatioCase c = GetParam();
  const RatioReading r = ReadSeparatorRatio(c.text);
  EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
  EXPECT_EQ(r.rewrite, c.rewrite) << '"' << c.text << '"';
}
// Whole numbers of one or more are kept, and surrounding spaces are accepted. Zero, negatives,
// empty text, trailing letters and decimals become 1 with a rewrite. A value too large stops at
// INT32_MAX without a rewrite, and one too negative becomes 1.
INSTANTIATE_TEST_SUITE_P(All, SeparatorRatioReading,
                         ::testing::Values(RatioCase{"1", 1, false}, RatioCase{"12", 12, false},
                                           RatioCase{" 7 ", 7, false}, RatioCase{"0", 1, true},
                                           RatioCase{"-3", 1, true}, RatioCase{"", 1, true},
                                           RatioCase{"abc", 1, true}, RatioCase{"3x", 1, true},
                                           RatioCase{"2.5", 1, true},
                                           RatioCase{"99999999999", INT32_MAX, false},
                                           RatioCase{"-99999999999999999999", 1, true}));

TEST(SeparatorModel, RatioTextShowsOneMoreThanTheRatio) {
  EXPECT_EQ(SeparatorRatioText(1), "(separator ratio 1:2)");
  EXPECT_EQ(SeparatorRatioText(2), "(separator ratio 1:3)");
  // 1:(ratio + 1) for INT32_MAX shows 2147483648, so the sum is made wider than 32 bits.
  EXPECT_EQ(SeparatorRatioText(INT32_MAX), "(separator ratio 1:2147483648)");
}

TEST(CmykModel, PacksBlackCyanMagentaYellowFromTheTopByte) {
  // Black goes in the top byte, then cyan, magenta and yellow: {10, 20, 30, 40} gives 0x28 (40),
  // 0x0A (10), 0x14 (20), 0x1E (30).
  EXPECT_EQ(PackCmyk({10, 20, 30, 40}), 0x280A141Eu);
  const CmykParts parts = UnpackCmyk(0x280A141E);
  EXPECT_EQ(parts.cyan, 10);
  EXPECT_EQ(parts.magenta, 20);
  EXPECT_EQ(parts.yellow, 30);
  EXPECT_EQ(parts.black, 40);
  // All ones survive unpacking and packing again.
  EXPECT_EQ(PackCmyk(UnpackCmyk(0xFFFFFFFF)), 0xFFFFFFFFu);
  // Parts out of range are clamped, never spill into a neighbouring byte.
  EXPECT_EQ(PackCmyk({-5, 300, 0, 256}), 0xFF00FF00u);
}

TEST(CmykModel, EditsReadAsClampedNumbers) {
  // Reads a leading number and ignores the rest (" 7abc" is 7), then clamps it to 0..255. No
  // number reads as 0, and an overflowing number reads as 255.
  EXPECT_EQ(ReadCmykPart("12"), 12);
  EXPECT_EQ(ReadCmykPart(" 7abc"), 7);
  EXPECT_EQ(ReadCmykPart("300"), 255);
  EXPECT_EQ(ReadCmykPart("-1"), 0);
  EXPECT_EQ(ReadCmykPart("abc"), 0);
  EXPECT_EQ(ReadCmykPart(""), 0);
  EXPECT_EQ(ReadCmykPart("99999999999999999999"), 255);
}

TEST(AlignmentMarkModel, SizeListsFollowTheUnits) {
  // Both lists hold None and then eight sizes. Metric entries show two decimals and " cm", inch
  // entries two decimals and a double quote.
  const std::vector<std::string> cm = MarkSizeEntries(true);
  ASSERT_EQ(cm.size(), 9u);
  EXPECT_EQ(cm[0], "None");
  EXPECT_EQ(cm[1], "0.25 cm");
  EXPECT_EQ(cm[4], "1.00 cm");
  EXPECT_EQ(cm[8], "4.00 cm");
  const std::vector<std::string> inches = MarkSizeEntries(false);
  ASSERT_EQ(inches.size(), 9u);
  EXPECT_EQ(inches[0], "None");
  EXPECT_EQ(inches[5], "1.50\"");
  EXPECT_EQ(inches[7], "3.00\"");
}

TEST(AlignmentMarkModel, StoredIndexAndListEntryMapBothWays) {
  // The list entry is the stored index plus one, because entry 0 is None.
  for (std::uint8_t i = 0; i < kNoMark; ++i) {
    EXPECT_EQ(MarkEntryForIndex(i), i + 1);
    EXPECT_EQ(MarkIndexForEntry(i + 1), i);
  }
  // kNoMark and any index past the table map to entry 0; entry 0, or -1 for no selection, maps
  // back to kNoMark.
  EXPECT_EQ(MarkEntryForIndex(kNoMark), 0);
  EXPECT_EQ(MarkEntryForIndex(200), 0) << "an index past the table counts as none";
  EXPECT_EQ(MarkIndexForEntry(0), kNoMark);
  EXPECT_EQ(MarkIndexForEntry(-1), kNoMark) << "a list with no selection";
}

TEST(AlignmentMarkModel, DutySliderPositionAndText) {
  // The slider runs 1..50: a stored 0 shows as 50, values past 50 stop at 50 and values below 1
  // stop at 1. Position 1 reads "min", the others a percentage.
  EXPECT_EQ(DutySliderPosition(0), 50);
  EXPECT_EQ(DutySliderPosition(1), 1);
  EXPECT_EQ(DutySliderPosition(25), 25);
  EXPECT_EQ(DutySliderPosition(60), 50);
  EXPECT_EQ(DutySliderPosition(-3), 1);
  EXPECT_EQ(DutySliderText(1), "min");
  EXPECT_EQ(DutySliderText(2), "2%");
  EXPECT_EQ(DutySliderText(50), "50%");
}

// ---- The dialogs -----------------------------------------------------------------

// Runs `act` on the modal dialog that is open once the event loop turns, so a
// test can answer a dialog that another one runs with exec().
template <class T>
T* In(QWidget* root, int id) {
  // Shorthand for Control<T>, so the dialog tests read shorter.
  return Control<T>(root, id);
}

class SeparatorOptionsTest : public ::testing::Test {
 protected:
  // In SeparatorValues order: ratio 1, blend 0 (a fixed colour), RGB 0x00123456, CMYK 0.
  SeparatorValues values_{1, 0, 0x00123456, 0};
  std::array<std::uint32_t, 16> customColours_{};
  platform::ScriptedPlatform platform_;
};

TEST_F(SeparatorOptionsTest, RatioEditIsCorrectedAndTheRatioTextFollows) {
  SeparatorOptionsDialog dialog(values_, customColours_, platform_, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(In<QLineEdit>(root, 1180)->text(), "1");
  EXPECT_EQ(In<QLabel>(root, 1181)->text(), "(separator ratio 1:2)");
  In<QLineEdit>(root, 1180)->setText("4");
  EXPECT_EQ(In<QLabel>(root, 1181)->text(), "(separator ratio 1:5)");
  // 0 is rewritten to 1 at once, and the ratio text follows the rewritten value.
  In<QLineEdit>(root, 1180)->setText("0");
  EXPECT_EQ(In<QLineEdit>(root, 1180)->text(), "1");
  EXPECT_EQ(In<QLabel>(root, 1181)->text(), "(separator ratio 1:2)");
  In<QLineEdit>(root, 1180)->setText("abc");
  EXPECT_EQ(In<QLineEdit>(root, 1180)->text(), "1");
  In<QLineEdit>(root, 1180)->setText("7");

  // The colour buttons only make sense with a fixed colour.
  EXPECT_TRUE(In<QRadioButton>(root, 1183)->isChecked());
  EXPECT_TRUE(In<QPushButton>(root, 1184)->isEnabled());
  EXPECT_TRUE(In<QPushButton>(root, 1185)->isEnabled());
  // Radio 1182 picks blend, which disables both colour buttons.
  In<QRadioButton>(root, 1182)->click();
  EXPECT_FALSE(In<QPushButton>(root, 1184)->isEnabled());
  EXPECT_FALSE(In<QPushButton>(root, 1185)->isEnabled());

  // Button 1 is OK; values() then holds the last ratio, 7, and blend 1.
  In<QPushButton>(root, 1)->click();
  EXPECT_EQ(dialog.dialog()->result(), QDialog::Accepted);
  EXPECT_EQ(dialog.values().ratio, 7);
  EXPECT_EQ(dialog.values().blend, 1);
}

TEST_F(SeparatorOptionsTest, StoredRatioBelowOneIsShownAsOne) {
  values_.ratio = 0;
  values_.blend = 1;
  SeparatorOptionsDialog dialog(values_, customColours_, platform_, nullptr);
  EXPECT_EQ(In<QLineEdit>(dialog.layout(), 1180)->text(), "1");
  EXPECT_TRUE(In<QRadioButton>(dialog.layout(), 1182)->isChecked());
  EXPECT_FALSE(In<QPushButton>(dialog.layout(), 1184)->isEnabled());
}

TEST_F(SeparatorOptionsTest, RgbColourComesFromTheChooserAndShowsInTheSwatch) {
  SeparatorOptionsDialog dialog(values_, customColours_, platform_, nullptr);
  QLabel* swatch = In<QLabel>(dialog.layout(), 1187);
  // The swatch shows the packed RGB with red in the low byte: 0x123456 is (0x56, 0x34, 0x12).
  EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
  // Answers are queued for the colour chooser: Cancelled keeps the old colour, and ColourAnswer
  // replaces it.
  platform_.Answer(platform::Cancelled{});
  In<QPushButton>(dialog.layout(), 1184)->click();
  EXPECT_EQ(dialog.values().colourRgb, 0x00123456u);
  platform_.Answer(platform::ColourAnswer{0x00FF8040});
  In<QPushButton>(dialog.layout(), 1184)->click();
  EXPECT_EQ(dialog.values().colourRgb, 0x00FF8040u);
  EXPECT_EQ(swatch->palette().color(QPalette::Window), QColor(0x40, 0x80, 0xFF));
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
  EXPECT_TRUE(platform_.unanswered().empty());
}

TEST_F(SeparatorOptionsTest, CmykButtonRunsTheSelectorAndKeepsTheOldValueOnCancel) {
  values_.colourCmyk = 0x01020304;
  SeparatorOptionsDialog dialog(values_, customColours_, platform_, nullptr);
  // Button 2 is Cancel, so the stored CMYK stays as it was.
  WhenModal([](QWidget* selector) { In<QPushButton>(selector, 2)->click(); });
  In<QPushButton>(dialog.layout(), 1185)->click();
  EXPECT_EQ(dialog.values().colourCmyk, 0x01020304u);

  WhenModal([](QWidget* selector) {
    EXPECT_EQ(In<QLineEdit>(selector, 1190)->text(), "2");  // cyan
    EXPECT_EQ(In<QLineEdit>(selector, 1193)->text(), "1");  // black
    In<QLineEdit>(selector, 1190)->setText("10");
    In<QLineEdit>(selector, 1191)->setText("20");
    In<QLineEdit>(selector, 1192)->setText("30");
    In<QLineEdit>(selector, 1193)->setText("40");
    In<QPushButton>(selector, 1)->click();
  });
  In<QPushButton>(dialog.layout(), 1185)->click();
  // 10, 20, 30 and 40 pack, as in the model test, to 0x280A141E.
  EXPECT_EQ(dialog.values().colourCmyk, 0x280A141Eu);
}

// Run returns the values only when OK closed the dialog.
TEST_F(SeparatorOptionsTest, RunReturnsTheValuesOnOkAndNothingOnCancel) {
  {
    SeparatorOptionsDialog dialog(values_, customColours_, platform_, nullptr);
    WhenModal([](QWidget* d) {
      In<QLineEdit>(d, 1180)->setText("3");
      In<QPushButton>(d, 2)->click();
    });
    EXPECT_EQ(dialog.Run(), std::nullopt);
  }
  SeparatorOptionsDialog dialog(values_, customColours_, platform_, nullptr);
  WhenModal([](QWidget* d) {
    In<QLineEdit>(d, 1180)->setText("3");
    In<QPushButton>(d, 1)->click();
  });
  const std::optional<SeparatorValues> result = dialog.Run();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->ratio, 3);
  EXPECT_EQ(result->blend, 0);
  EXPECT_EQ(result->colourRgb, 0x00123456u);
}

TEST(CmykColourDialogTest, EditsAreClampedAndPackedOnOk) {
  CmykColourDialog dialog(0x280A141E, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(In<QLineEdit>(root, 1190)->text(), "10");
  EXPECT_EQ(In<QLineEdit>(root, 1191)->text(), "20");
  EXPECT_EQ(In<QLineEdit>(root, 1192)->text(), "30");
  EXPECT_EQ(In<QLineEdit>(root, 1193)->text(), "40");
  // 300 clamps to 255, abc reads 0 and -2 clamps to 0, while magenta keeps 20: black 0, cyan 0xFF,
  // magenta 0x14 and yellow 0 pack to 0x00FF1400.
  In<QLineEdit>(root, 1190)->setText("300");
  In<QLineEdit>(root, 1192)->setText("abc");
  In<QLineEdit>(root, 1193)->setText("-2");
  In<QPushButton>(root, 1)->click();
  EXPECT_EQ(dialog.dialog()->result(), QDialog::Accepted);
  EXPECT_EQ(dialog.value(), 0x00FF1400u);
}

TEST(CmykColourDialogTest, RunGivesNothingOnCancel) {
  CmykColourDialog dialog(0x280A141E, nullptr);
  WhenModal([](QWidget* d) {
    In<QLineEdit>(d, 1190)->setText("99");
    In<QPushButton>(d, 2)->click();
  });
  EXPECT_EQ(dialog.Run(), std::nullopt);
}

class AlignmentMarkOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ApplyDefaults(options_.saved);
    options_.working = options_.saved;
    core::ProcessSettings& w = options_.working;
    w.metricUnits = 1;
    // The stored mark indexes are top 0, left 3, right none and bottom 7, with a duty of 0.
    w.alignmentMarks = 1;
    w.markTop = 0;
    w.markLeft = 3;
    w.markRight = kNoMark;
    w.markBottom = 7;
    w.markDutyPercent = 0;
  }
  core::OptionsState options_;
};

TEST_F(AlignmentMarkOptionsTest, ControlsShowTheWorkingSettings) {
  AlignmentMarkOptionsDialog dialog(options_, nullptr);
  QWidget* root = dialog.layout();
  EXPECT_EQ(In<QComboBox>(root, 1201)->count(), 9);
  // Top index 0 is entry 1, "0.25 cm"; bottom index 7 is entry 8, "4.00 cm".
  EXPECT_EQ(In<QComboBox>(root, 1201)->currentText(), "0.25 cm");
  EXPECT_EQ(In<QComboBox>(root, 1202)->currentText(), "1.00 cm");
  EXPECT_EQ(In<QComboBox>(root, 1203)->currentText(), "None");
  EXPECT_EQ(In<QComboBox>(root, 1204)->currentText(), "4.00 cm");
  QSlider* slider = In<QSlider>(root, 1205);
  EXPECT_EQ(slider->minimum(), 1);
  EXPECT_EQ(slider->maximum(), 50);
  EXPECT_EQ(slider->value(), 50) << "a stored 0 means half dark";
  EXPECT_EQ(In<QLabel>(root, 1206)->text(), "50%");
  slider->setValue(1);
  EXPECT_EQ(In<QLabel>(root, 1206)->text(), "min");
  slider->setValue(17);
  EXPECT_EQ(In<QLabel>(root, 1206)->text(), "17%");

  EXPECT_TRUE(In<QComboBox>(root, 1203)->isEnabled());
  // Unchecking 1200 disables all four size lists, and checking it again enables them.
  In<QCheckBox>(root, 1200)->click();
  for (int id : {1201, 1202, 1203, 1204}) EXPECT_FALSE(In<QComboBox>(root, id)->isEnabled()) << id;
  In<QCheckBox>(root, 1200)->click();
  for (int id : {1201, 1202, 1203, 1204}) EXPECT_TRUE(In<QComboBox>(root, id)->isEnabled()) << id;
}

TEST_F(AlignmentMarkOptionsTest, InchesUseTheInchMark) {
  options_.working.metricUnits = 0;
  AlignmentMarkOptionsDialog dialog(options_, nullptr);
  EXPECT_EQ(In<QComboBox>(dialog.layout(), 1202)->currentText(), "1.00\"");
}

TEST_F(AlignmentMarkOptionsTest, SaveAsDefaultWritesTheOptionsAndOkTheWorkingSettings) {
  const core::ProcessSettings before = options_.working;
  AlignmentMarkOptionsDialog dialog(options_, nullptr);
  QWidget* root = dialog.layout();
  // Entry 0 stores kNoMark, and entry 2 stores index 1.
  In<QComboBox>(root, 1201)->setCurrentIndex(0);  // None
  In<QComboBox>(root, 1203)->setCurrentIndex(2);  // 0.50
  In<QSlider>(root, 1205)->setValue(10);
  // 1207 writes the controls into options_.saved only; working stays as it was and the dialog
  // stays open with result 0.
  In<QPushButton>(root, 1207)->click();
  EXPECT_EQ(dialog.dialog()->result(), 0) << "Save as Default leaves the dialog open";
  EXPECT_EQ(options_.saved.markTop, kNoMark);
  EXPECT_EQ(options_.saved.markLeft, 3);
  EXPECT_EQ(options_.saved.markRight, 1);
  EXPECT_EQ(options_.saved.markBottom, 7);
  EXPECT_EQ(options_.saved.markDutyPercent, 10);
  EXPECT_EQ(options_.saved.alignmentMarks, 1);
  EXPECT_EQ(options_.working.markTop, before.markTop);
  EXPECT_EQ(options_.working.markDutyPercent, 0);

  // Unchecking 1200 and pressing OK writes into working only.
  In<QCheckBox>(root, 1200)->click();
  In<QPushButton>(root, 1)->click();
  EXPECT_EQ(dialog.dialog()->result(), QDialog::Accepted);
  EXPECT_EQ(options_.working.alignmentMarks, 0);
  EXPECT_EQ(options_.working.markTop, kNoMark);
  EXPECT_EQ(options_.working.markRight, 1);
  EXPECT_EQ(options_.working.markDutyPercent, 10);
  EXPECT_EQ(options_.saved.alignmentMarks, 1) << "OK alone leaves the defaults";
}

TEST_F(AlignmentMarkOptionsTest, CancelChangesNothing) {
  const core::ProcessSettings saved = options_.saved;
  const core::ProcessSettings working = options_.working;
  AlignmentMarkOptionsDialog dialog(options_, nullptr);
  WhenModal([](QWidget* d) {
    In<QComboBox>(d, 1201)->setCurrentIndex(5);
    In<QSlider>(d, 1205)->setValue(3);
    In<QCheckBox>(d, 1200)->click();
    In<QPushButton>(d, 2)->click();
  });
  EXPECT_FALSE(dialog.Run());
  // Comparing the encoded records checks every field at once.
  EXPECT_EQ(core::EncodeSettings(options_.working), core::EncodeSettings(working));
  EXPECT_EQ(core::EncodeSettings(options_.saved), core::EncodeSettings(saved));
}

// ---- The Options dialog's Separator Settings button ------------------------------

class OptionsSeparatorButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ApplyDefaults(options_.saved);
    options_.saved.productMode = core::kModeLenticular;
    options_.saved.useSeparators = 0;
    options_.saved.separatorRatio = 2;
    options_.saved.separatorBlend = 0;
    options_.working = options_.saved;
  }
  core::OptionsState options_;
  platform::ScriptedPlatform platform_;
};

TEST_F(OptionsSeparatorButtonTest, EnabledWithSeparatorsAndTakenOverOnlyAfterOk) {
  OptionsDialog dialog(options_, platform_, nullptr, false);
  QPushButton* button = In<QPushButton>(dialog.layout(), 1179);
  EXPECT_FALSE(button->isEnabled());
  // Checking separators (1178) enables the Separator Settings button 1179.
  In<QCheckBox>(dialog.layout(), 1178)->click();
  ASSERT_TRUE(button->isEnabled());

  WhenModal([](QWidget* d) {
    EXPECT_EQ(In<QLineEdit>(d, 1180)->text(), "2");
    In<QLineEdit>(d, 1180)->setText("9");
    In<QPushButton>(d, 2)->click();
  });
  button->click();
  WhenModal([](QWidget* d) {
    EXPECT_EQ(In<QLineEdit>(d, 1180)->text(), "2") << "a cancelled edit is forgotten";
    In<QLineEdit>(d, 1180)->setText("5");
    In<QRadioButton>(d, 1182)->click();
    In<QPushButton>(d, 1)->click();
  });
  button->click();
  EXPECT_EQ(options_.saved.separatorRatio, 2) << "nothing is stored before the Options OK";

  // The Options OK copies the accepted separator values into saved and working.
  In<QPushButton>(dialog.layout(), 1)->click();
  EXPECT_EQ(options_.saved.separatorRatio, 5);
  EXPECT_EQ(options_.saved.separatorBlend, 1);
  EXPECT_EQ(options_.working.separatorRatio, 5);
}

}  // namespace
}  // namespace vexa::app
