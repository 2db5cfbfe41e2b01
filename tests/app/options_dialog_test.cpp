// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog: its arithmetic on its own, then the dialog driven by
// control id with the questions answered by the scripted platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/options/options_dialog.h"
#include "app/options/options_model.h"
#include "app/ui/layout.h"
#include "core/options_file.h"
#include "platform/scripted/scripted_platform.h"

namespace vexa::app {
namespace {

using platform::Button;

// ---- The arithmetic ----------------------------------------------------------

TEST(OptionsModel, UnitSwitchConvertsTheEditsAsShown) {
  // Switching to centimetres divides per-inch values by 2.54 and multiplies lengths by 2.54.
  // Worked: 8 becomes 20.32, 300 becomes 300 ÷ 2.54 = 118.110…, shown as "118.11", and 25 becomes
  // 9.84252. Results are shown with at most six significant digits and no trailing zeros.
  const UnitSwitchFactors toCm = FactorsForSwitch(true, false);
  EXPECT_EQ(ScaleText("8", toCm.length), "20.32");
  EXPECT_EQ(ScaleText("10", toCm.length), "25.4");
  EXPECT_EQ(ScaleText("300", toCm.resample), "118.11");
  EXPECT_EQ(ScaleText("25", toCm.lineScreen), "9.84252");
  const UnitSwitchFactors toInches = FactorsForSwitch(false, false);
  EXPECT_EQ(ScaleText("20.32", toInches.length), "8");
  // The round trip does not give back 300. The shown "118.11" was already rounded, and 118.11 ×
  // 2.54 = 299.9994 prints as "299.999".
  EXPECT_EQ(ScaleText("118.11", toInches.resample), "299.999");
  // With the line screen shown in lpi it is the same number in both units.
  EXPECT_EQ(FactorsForSwitch(true, true).lineScreen, 1.0);
  EXPECT_EQ(FactorsForSwitch(false, true).lineScreen, 1.0);
  // Text that is no number stays as typed; a number followed by text is read.
  EXPECT_EQ(ScaleText("abc", 2.54), "abc");
  // Empty text has no number, so it comes back unchanged rather than as "0".
  EXPECT_EQ(ScaleText("", 2.54), "");
  // Leading space is skipped and reading stops at "in", so 2 × 2.54 gives "5.08". The trailing
  // text is dropped from the result.
  EXPECT_EQ(ScaleText(" 2in", 2.54), "5.08");
}

// Numbers with more than six significant digits switch to exponent form, as 1234567 does. Parsing
// takes the longest leading number and needs one to be there.
TEST(OptionsModel, NumbersAreShownAndReadLikePrintfAndScanf) {
  EXPECT_EQ(FormatNumber(25.0), "25");
  EXPECT_EQ(FormatNumber(0.1), "0.1");
  EXPECT_EQ(FormatNumber(1234567.0), "1.23457e+06");
  EXPECT_EQ(ParseNumber("1e2"), 100.0);
  EXPECT_EQ(ParseNumber("-3.5x"), -3.5);
  EXPECT_FALSE(ParseNumber("x3").has_value());
  EXPECT_FALSE(ParseNumber("").has_value());
}

// The three flags are the inputs. The four ints are the expected string ids for the width, height,
// resample and line-screen labels.
struct LabelCase {
  bool metric, lpi, barrier;
  int width, height, resample, lineScreen;
};
class OptionsLabels : public ::testing::TestWithParam<LabelCase> {};
// In inches the ids are 65, 66 and 69 whatever the lpi box says. In centimetres they are 56, 57
// and 58. The line-screen id is 60 in centimetres, 59 with barriers, and with the lpi box ticked
// it falls back to the inch ids 64 or 63.
TEST_P(OptionsLabels, FollowTheUnitsAndTheLpiBox) {
  const LabelCase c = GetParam();
  const UnitLabelIds ids = LabelIdsFor(c.metric, c.lpi, c.barrier);
  EXPECT_EQ(ids.width, c.width);
  EXPECT_EQ(ids.height, c.height);
  EXPECT_EQ(ids.resample, c.resample);
  EXPECT_EQ(ids.lineScreen, c.lineScreen);
}
INSTANTIATE_TEST_SUITE_P(All, OptionsLabels,
                         ::testing::Values(LabelCase{false, false, false, 65, 66, 69, 64},
                                           LabelCase{false, true, false, 65, 66, 69, 64},
                                           LabelCase{false, false, true, 65, 66, 69, 63},
                                           LabelCase{true, false, false, 56, 57, 58, 60},
                                           LabelCase{true, false, true, 56, 57, 58, 59},
                                           LabelCase{true, true, false, 56, 57, 58, 64},
                                           LabelCase{true, true, true, 56, 57, 58, 63}));

// A value of 10 per centimetre is shown as 10 × 2.54 = 25.4 per inch, and storing 25.4 divides it
// back to 10.
TEST(OptionsModel, LineScreenInLpiWithCentimetres) {
  EXPECT_DOUBLE_EQ(LineScreenShown(10, true, true), 25.4);
  EXPECT_DOUBLE_EQ(LineScreenStored(25.4, true, true), 10);
  // Only centimetres with the box ticked convert.
  EXPECT_EQ(LineScreenShown(10, false, true), 10);
  EXPECT_EQ(LineScreenShown(10, true, false), 10);
  EXPECT_EQ(LineScreenStored(10, false, true), 10);
}

// ---- The dialog ----------------------------------------------------------------

class OptionsDialogTest : public ::testing::Test {
 protected:
  // Saved and working start equal in lenticular mode. Tests then change one of them before
  // building the dialog, which reads from them.
  void SetUp() override {
    core::ApplyDefaults(options_.saved);
    options_.saved.productMode = core::kModeLenticular;
    options_.working = options_.saved;
  }
  QString EditText(OptionsDialog& d, int id) { return Control<QLineEdit>(d.layout(), id)->text(); }
  QString LabelText(OptionsDialog& d, int id) { return Control<QLabel>(d.layout(), id)->text(); }

  core::OptionsState options_;
  platform::ScriptedPlatform platform_;
};

// Defaults give a width of 8 in edit 1015. In inches the lpi box 1173 is disabled.
TEST_F(OptionsDialogTest, SwitchingToCentimetresWithYesConvertsEveryNumber) {
  OptionsDialog dialog(options_, platform_, nullptr, false);
  EXPECT_EQ(EditText(dialog, 1015), "8");
  EXPECT_EQ(LabelText(dialog, 1037), "&Width (inches):");
  EXPECT_FALSE(Control<QCheckBox>(dialog.layout(), 1173)->isEnabled());

  // The scripted platform answers the next question with Yes. The answer has to be queued before
  // the click that asks.
  platform_.Answer(Button::kYes);
  Control<QRadioButton>(dialog.layout(), 1031)->click();
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].textId, 62);
  EXPECT_EQ(platform_.messages()[0].captionId, 61);
  EXPECT_EQ(platform_.messages()[0].flags, platform::kExclamationYesNo);
  // The edits carry the same figures as the arithmetic test: width, height, resample and line
  // screen, all converted.
  EXPECT_EQ(EditText(dialog, 1015), "20.32");
  EXPECT_EQ(EditText(dialog, 1013), "25.4");
  EXPECT_EQ(EditText(dialog, 1176), "118.11");
  EXPECT_EQ(EditText(dialog, 1035), "9.84252");
  EXPECT_EQ(LabelText(dialog, 1037), "&Width (cm):");
  EXPECT_EQ(LabelText(dialog, 1038), "&Height (cm):");
  EXPECT_EQ(LabelText(dialog, 1175), "&Resample ppcm:");
  EXPECT_EQ(LabelText(dialog, 1039), "&Line Screen (lpcm):");
  EXPECT_TRUE(Control<QCheckBox>(dialog.layout(), 1173)->isEnabled());

  // Clicking the units already chosen asks nothing and changes nothing.
  Control<QRadioButton>(dialog.layout(), 1031)->click();
  // The count stays at one, so a click on the units already chosen raises no second question.
  EXPECT_EQ(platform_.messages().size(), 1u);

  // Control 1 is OK. Accepting stores the converted numbers in saved and makes working equal to
  // saved, compared here through their encoded form.
  Control<QPushButton>(dialog.layout(), 1)->click();
  EXPECT_EQ(dialog.dialog()->result(), QDialog::Accepted);
  EXPECT_EQ(options_.saved.metricUnits, 1);
  EXPECT_DOUBLE_EQ(options_.saved.outputWidth, 20.32);
  EXPECT_DOUBLE_EQ(options_.saved.resamplePpi, 118.11);
  EXPECT_EQ(core::EncodeSettings(options_.working), core::EncodeSettings(options_.saved));
}

// With No, only the unit labels change; the edits keep "8" and "300" as typed.
TEST_F(OptionsDialogTest, SwitchingUnitsWithNoOnlyChangesTheLabels) {
  OptionsDialog dialog(options_, platform_, nullptr, false);
  platform_.Answer(Button::kNo);
  Control<QRadioButton>(dialog.layout(), 1031)->click();
  EXPECT_EQ(EditText(dialog, 1015), "8");
  EXPECT_EQ(EditText(dialog, 1176), "300");
  EXPECT_EQ(LabelText(dialog, 1037), "&Width (cm):");
  // And back to inches, again without converting.
  platform_.Answer(Button::kNo);
  Control<QRadioButton>(dialog.layout(), 1030)->click();
  // Each real switch asks once, so two switches leave two recorded messages.
  EXPECT_EQ(platform_.messages().size(), 2u);
  EXPECT_EQ(LabelText(dialog, 1037), "&Width (inches):");
  EXPECT_EQ(EditText(dialog, 1015), "8");
}

// The stored value is 10 per centimetre with lpi shown. The edit reads 25.4, and OK converts it
// back to 10 for both line-screen copies and for working.
TEST_F(OptionsDialogTest, LineScreenShownInLpiIsStoredPerCentimetre) {
  options_.saved.metricUnits = 1;
  options_.saved.lineScreenInInches = 1;
  options_.saved.lineScreen = 10;
  OptionsDialog dialog(options_, platform_, nullptr, false);
  EXPECT_EQ(EditText(dialog, 1035), "25.4");
  EXPECT_EQ(LabelText(dialog, 1039), "&Line Screen (lpi):");
  Control<QPushButton>(dialog.layout(), 1)->click();
  EXPECT_DOUBLE_EQ(options_.saved.lineScreen, 10);
  EXPECT_DOUBLE_EQ(options_.saved.lineScreenY, 10);
  EXPECT_DOUBLE_EQ(options_.working.lineScreen, 10);
}

// The lpi box only asks in centimetres; its question uses text id 68. With Yes, ticking turns 10
// into 25.4 and unticking turns 25.4 back into 10, swapping the label each time.
TEST_F(OptionsDialogTest, LpiBoxAsksAndConvertsOnlyWithCentimetres) {
  options_.saved.metricUnits = 1;
  options_.saved.lineScreen = 10;
  OptionsDialog dialog(options_, platform_, nullptr, false);
  platform_.Answer(Button::kYes);
  Control<QCheckBox>(dialog.layout(), 1173)->click();
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].textId, 68);
  EXPECT_EQ(EditText(dialog, 1035), "25.4");
  EXPECT_EQ(LabelText(dialog, 1039), "&Line Screen (lpi):");
  platform_.Answer(Button::kYes);
  Control<QCheckBox>(dialog.layout(), 1173)->click();
  EXPECT_EQ(EditText(dialog, 1035), "10");
  EXPECT_EQ(LabelText(dialog, 1039), "&Line Screen (lpcm):");
}

// Control 2 is Cancel. A rejected dialog writes nothing: the job's width of 3.5 stays in working,
// and the "12" typed into the height edit 1013 never reaches either copy.
TEST_F(OptionsDialogTest, OkReplacesWhatAJobTypedAndCancelKeepsBoth) {
  options_.working.outputWidth = 3.5;  // typed in a job dialog
  {
    OptionsDialog dialog(options_, platform_, nullptr, false);
    Control<QLineEdit>(dialog.layout(), 1013)->setText("12");
    Control<QPushButton>(dialog.layout(), 2)->click();
    EXPECT_EQ(dialog.dialog()->result(), QDialog::Rejected);
  }
  EXPECT_DOUBLE_EQ(options_.working.outputWidth, 3.5);
  EXPECT_DOUBLE_EQ(options_.saved.outputHeight, 10);
  EXPECT_DOUBLE_EQ(options_.working.outputHeight, 10);

  OptionsDialog dialog(options_, platform_, nullptr, false);
  // On OK, unreadable height text keeps 10 and working's width is replaced by saved's 8. Unticking
  // 1049 stores noCompression as 1, and radio 1009 writes verticalInterlace 0.
  Control<QLineEdit>(dialog.layout(), 1013)->setText("not a number");
  Control<QCheckBox>(dialog.layout(), 1049)->setChecked(false);
  Control<QRadioButton>(dialog.layout(), 1009)->setChecked(true);
  Control<QPushButton>(dialog.layout(), 1)->click();
  EXPECT_DOUBLE_EQ(options_.working.outputWidth, 8);
  EXPECT_DOUBLE_EQ(options_.saved.outputHeight, 10) << "unreadable text keeps the old value";
  EXPECT_EQ(options_.saved.noCompression, 1);
  EXPECT_EQ(options_.working.verticalInterlace, 0);
}

// Radio 1009 is checked because working's verticalInterlace is 0, even though the other controls
// show saved values. Buttons 1034, 1036 and 1186 copy working's width, height, line screen and
// separator settings into the controls. OK then saves the copied separator ratio and flag.
TEST_F(OptionsDialogTest, DirectionComesFromTheWorkingSettingsAndFromWorkingCopies) {
  options_.working.verticalInterlace = 0;
  options_.working.outputWidth = 4;
  options_.working.outputHeight = 6;
  options_.working.lineScreen = 60;
  options_.working.useSeparators = 1;
  options_.working.separatorRatio = 5;
  OptionsDialog dialog(options_, platform_, nullptr, false);
  EXPECT_TRUE(Control<QRadioButton>(dialog.layout(), 1009)->isChecked());
  Control<QPushButton>(dialog.layout(), 1034)->click();
  Control<QPushButton>(dialog.layout(), 1036)->click();
  Control<QPushButton>(dialog.layout(), 1186)->click();
  EXPECT_EQ(EditText(dialog, 1015), "4");
  EXPECT_EQ(EditText(dialog, 1013), "6");
  EXPECT_EQ(EditText(dialog, 1035), "60");
  EXPECT_TRUE(Control<QCheckBox>(dialog.layout(), 1178)->isChecked());
  Control<QPushButton>(dialog.layout(), 1)->click();
  EXPECT_EQ(options_.saved.separatorRatio, 5);
  EXPECT_EQ(options_.saved.useSeparators, 1);
}

// With resampling off, edit 1176 starts disabled, and ticking box 1177 enables it.
TEST_F(OptionsDialogTest, ResampleBoxEnablesItsEdit) {
  options_.saved.resampleOutput = 0;
  OptionsDialog dialog(options_, platform_, nullptr, false);
  QLineEdit* ppi = Control<QLineEdit>(dialog.layout(), 1176);
  EXPECT_FALSE(ppi->isEnabled());
  Control<QCheckBox>(dialog.layout(), 1177)->click();
  EXPECT_TRUE(ppi->isEnabled());
}

// Barrier mode uses the last constructor argument true. In inches the line-screen label reads
// "bpi". The clear-strips auto flag disables edit 1057 while 1055 stays enabled because its auto
// flag is 0.
TEST_F(OptionsDialogTest, BarrierLayoutHasItsOwnControlsAndLabels) {
  options_.saved.productMode = core::kModeBarrier;
  options_.saved.clearStripsAuto = 1;
  options_.saved.barrierSettingAuto = 0;
  options_.saved.clearStrips = 1;
  options_.saved.barrierSetting = 50;
  OptionsDialog dialog(options_, platform_, nullptr, true);
  EXPECT_EQ(LabelText(dialog, 1039), "&Barriers (bpi):");
  QLineEdit* clearStrips = Control<QLineEdit>(dialog.layout(), 1057);
  EXPECT_FALSE(clearStrips->isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(dialog.layout(), 1055)->isEnabled());
  // Clicking 1096 enables the clear-strips edit. OK then stores the typed 2.5 and clears the auto
  // flag, while working takes saved's barrier setting of 50.
  Control<QCheckBox>(dialog.layout(), 1096)->click();
  EXPECT_TRUE(clearStrips->isEnabled());
  clearStrips->setText("2.5");
  Control<QCheckBox>(dialog.layout(), 1054)->setChecked(true);
  Control<QPushButton>(dialog.layout(), 1)->click();
  EXPECT_DOUBLE_EQ(options_.saved.clearStrips, 2.5);
  EXPECT_EQ(options_.saved.clearStripsAuto, 0);
  EXPECT_EQ(options_.saved.printBarrierAfterProcessing, 1);
  EXPECT_DOUBLE_EQ(options_.working.barrierSetting, 50);
}

}  // namespace
}  // namespace vexa::app
