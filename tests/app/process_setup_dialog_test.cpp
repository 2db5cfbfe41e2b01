// SPDX-License-Identifier: GPL-3.0-or-later
// The Process Setup window driven by control id: what it shows for each
// preparation row, its live rules, the resample warning and the buttons that
// open other dialogs. The arithmetic itself is core::ProcessSetup's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <string>

#include "app/job_dialogs/process_setup_dialog.h"
#include "app/job_dialogs/qt_job_dialogs.h"
#include "app/ui/layout.h"
#include "tests/app/modal_window.h"
#include "app/ui/layout_ids.h"
#include "core/options_file.h"
#include "platform/scripted/scripted_platform.h"

namespace vexa::app {
namespace {

using test_windows::TextOf;
using test_windows::WhenModal;

using platform::Button;

// Runs `act` on the modal window open once the event loop turns, so a test
// can work a window that Run() (or a dialog opened from it) holds in exec().
QCheckBox* Box(QWidget* root, int id) {
  // Looks up the check box with control id `id` under `root` through Control; the three helpers
  // only shorten the lookups the tests repeat.
  return Control<QCheckBox>(root, id);
}
QPushButton* Push(QWidget* root, int id) {
  return Control<QPushButton>(root, id);
}
// setText emits textChanged, and the tests read the dialog's recomputed fields straight after, so
// the dialog reacts to that signal as it would to typing.
void Type(QWidget* root, int id, const char* text) {
  Control<QLineEdit>(root, id)->setText(QString::fromUtf8(text));
}

// Starts from ApplyDefaults, then forces lenticular mode and ignoreAspect = 0, which the row cases
// read as the aspect box 1023 checked; tests that need other values change a copy.
core::ProcessSettings Defaults() {
  core::ProcessSettings s{};
  core::ApplyDefaults(s);  // 8 × 10 in at 25 lpi
  s.productMode = core::kModeLenticular;
  s.ignoreAspect = 0;
  return s;
}

// The analysis the aspect check leaves, with a common input size of 1000 × 500.
core::JobGeometry Analysis(core::PreparationRow row) {
  // Sets the common size and only the flag that matches `row`; kAllSameSize matches none of the
  // four, so every flag keeps its default for it.
  core::JobGeometry g;
  g.commonWidth = 1000;
  g.commonHeight = 500;
  g.quickCrop = row == core::PreparationRow::kQuickCrop;
  g.distortImages = row == core::PreparationRow::kDistortOrSameSize;
  g.distortToSelected = row == core::PreparationRow::kDistortToSelected;
  g.sizesDiffer = row == core::PreparationRow::kSizesDiffer;
  return g;
}

// ---- The preparation rows ------------------------------------------------------

struct RowCase {
  const char* name;
  core::PreparationRow row;
  // The expected state of crop box 1021 (enabled, checked) and of aspect box 1023 (enabled).
  bool cropEnabled, cropChecked, aspectEnabled;
  bool showsSize;  // else "-NA-", and 1025 is disabled
  bool fits;       // 1000 × 500 at 8 in wide: 4 in high instead of 10
};
// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
  *os << c.name;
}

// One instance per RowCase below, each building its own setup and dialog.
class ProcessSetupWindowRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(ProcessSetupWindowRows, ShowTheBoxesAndTheInputSizeAsTheRowSays) {
  const RowCase& c = GetParam();
  platform::ScriptedPlatform platform;
  // The 4 is the image count: with the default 25 lpi it gives 4 × 25 = 100 pixels per inch, so 8
  // in wide is 800 pixels.
  core::ProcessSetup setup(Defaults(), 4, Analysis(c.row), c.row);
  ProcessSetupDialog dialog(setup, platform, nullptr);
  QWidget* root = dialog.layout();

  EXPECT_EQ(Box(root, 1021)->isEnabled(), c.cropEnabled);
  EXPECT_EQ(Box(root, 1021)->isChecked(), c.cropChecked);
  EXPECT_EQ(Box(root, 1023)->isEnabled(), c.aspectEnabled);
  EXPECT_TRUE(Box(root, 1023)->isChecked()) << "from ignoreAspect = 0";
  EXPECT_EQ(TextOf(root, 1008), "4");
  EXPECT_EQ(TextOf(root, 1004), c.showsSize ? "1000" : "-NA-");
  EXPECT_EQ(TextOf(root, 1005), c.showsSize ? "500" : "-NA-");
  // Button 1025 sets the size from one input's pixels, so it is enabled only when the input size
  // is shown.
  EXPECT_EQ(Push(root, 1025)->isEnabled(), c.showsSize);
  EXPECT_EQ(TextOf(root, 1001), "8");
  // Where the row fits the output to the input's aspect, the height is 8 × 500 ÷ 1000 = 4 in;
  // otherwise the default 10 in stays.
  EXPECT_EQ(TextOf(root, 1002), c.fits ? "4" : "10");
  // 4 × 25 pixels per inch.
  EXPECT_EQ(TextOf(root, 1006), "800");
  // Height in pixels: 4 in × 100 ppi = 400, or 10 in × 100 = 1000.
  EXPECT_EQ(TextOf(root, 1107), c.fits ? "400" : "1000");
}

// Values follow RowCase order: name, row, crop enabled, crop checked, aspect enabled, shows size,
// fits. Only sizes_differ enables the crop box and only quick_crop checks it; distort_or_same_size
// is the one row that disables the aspect box, and it neither shows the size nor fits.
INSTANTIATE_TEST_SUITE_P(
    All, ProcessSetupWindowRows,
    ::testing::Values(
        RowCase{"quick_crop", core::PreparationRow::kQuickCrop, false, true, true, true, true},
        RowCase{"distort_or_same_size", core::PreparationRow::kDistortOrSameSize, false, false,
                false, false, false},
        RowCase{"distort_to_selected", core::PreparationRow::kDistortToSelected, false, false, true,
                true, true},
        RowCase{"sizes_differ", core::PreparationRow::kSizesDiffer, true, false, true, false, true},
        RowCase{"all_same_size", core::PreparationRow::kAllSameSize, false, false, true, true,
                true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Labels and the line screen --------------------------------------------------

TEST(ProcessSetupWindow, MetricLpiLineScreenRoundTripsThroughTheField) {
  platform::ScriptedPlatform platform;
  core::ProcessSettings s = Defaults();
  // Metric units with the line screen shown in lpi: the record holds 10 lines per cm, which the
  // field shows as 10 × 2.54 = 25.4.
  s.metricUnits = 1;
  s.lineScreenInInches = 1;
  s.lineScreen = s.lineScreenY = 10;  // per cm
  const core::JobGeometry analysis = Analysis(core::PreparationRow::kSizesDiffer);
  {
    core::ProcessSetup setup(s, 4, analysis, core::PreparationRow::kSizesDiffer);
    ProcessSetupDialog dialog(setup, platform, nullptr);
    QWidget* root = dialog.layout();
    EXPECT_EQ(TextOf(root, 1039), "&Line Screen (lpi):");
    EXPECT_EQ(TextOf(root, 1037), "&Width (cm):");
    EXPECT_EQ(TextOf(root, 1038), "&Height (cm):");
    EXPECT_EQ(TextOf(root, 1175), "&Resample ppcm:");
    EXPECT_EQ(TextOf(root, 1000), "25.4");
    // Typing 20 and then 25.4 again must bring the record back to 10 per cm, within 1e-12, after
    // the conversion through inches.
    WhenModal([](QWidget* modal) {
      Type(modal, 1000, "20");
      Type(modal, 1000, "25.4");
      Push(modal, kOkId)->click();
    });
    ASSERT_TRUE(dialog.Run());
    core::JobGeometry g = analysis;
    // Store copies the dialog's accepted values back into s and g, which the checks after the
    // block read.
    setup.Store(s, g);
  }
  EXPECT_NEAR(s.lineScreen, 10.0, 1e-12);
  // lineScreenY is written from the same field as lineScreen.
  EXPECT_EQ(s.lineScreenY, s.lineScreen);

  // Reopening on the stored record shows 25.4 again, so reading and writing the field agree.
  core::ProcessSetup again(s, 4, analysis, core::PreparationRow::kSizesDiffer);
  ProcessSetupDialog reopened(again, platform, nullptr);
  EXPECT_EQ(TextOf(reopened.layout(), 1000), "25.4");

  // Without the lpi box the same record shows 10 lines per cm.
  s.lineScreenInInches = 0;
  core::ProcessSetup perCm(s, 4, analysis, core::PreparationRow::kSizesDiffer);
  ProcessSetupDialog lpcm(perCm, platform, nullptr);
  EXPECT_EQ(TextOf(lpcm.layout(), 1039), "&Line Screen (lpcm):");
  EXPECT_EQ(TextOf(lpcm.layout(), 1000), "10");
}

TEST(ProcessSetupWindow, BarrierModeRelabelsTheLineScreenAndTheDirection) {
  platform::ScriptedPlatform platform;
  core::ProcessSettings s = Defaults();
  // Barrier mode renames the line screen field to barriers and the direction group to Barrier
  // Direction.
  s.productMode = core::kModeBarrier;
  core::JobGeometry analysis = Analysis(core::PreparationRow::kAllSameSize);
  // With firstCmykRow = 1, label 1050 reads CMYK; with 0, as set below, it reads RGB.
  analysis.firstCmykRow = 1;
  core::ProcessSetup inches(s, 3, analysis, core::PreparationRow::kAllSameSize);
  ProcessSetupDialog a(inches, platform, nullptr);
  EXPECT_EQ(TextOf(a.layout(), 1039), "&Barriers (bpi):");
  EXPECT_EQ(Control<QGroupBox>(a.layout(), 1101)->title(), "Barrier Direction");
  EXPECT_EQ(TextOf(a.layout(), 1050), "CMYK");
  EXPECT_EQ(TextOf(a.layout(), 1037), "&Width (inches):");

  // The second dialog turns on metric units, goes back to lenticular and sets the colour row to 0,
  // so each label returns to its other form.
  s.metricUnits = 1;
  s.productMode = core::kModeLenticular;
  analysis.firstCmykRow = 0;
  core::ProcessSetup cm(s, 3, analysis, core::PreparationRow::kAllSameSize);
  ProcessSetupDialog b(cm, platform, nullptr);
  EXPECT_EQ(TextOf(b.layout(), 1039), "&Line Screen (lpcm):");
  EXPECT_EQ(Control<QGroupBox>(b.layout(), 1101)->title(), "Interlace Direction");
  EXPECT_EQ(TextOf(b.layout(), 1050), "RGB");
}

// ---- Live rules --------------------------------------------------------------------

TEST(ProcessSetupWindow, SeparatorsPreviewAndTheResampleWarning) {
  platform::ScriptedPlatform platform;
  core::ProcessSettings s = Defaults();
  // ignoreAspect = 1 leaves the aspect box unchecked, so the 2 × 1 in size stays as given.
  s.ignoreAspect = 1;
  s.outputWidth = 2;
  s.outputHeight = 1;
  s.lineScreen = s.lineScreenY = 20;
  s.useSeparators = 1;
  s.separatorRatio = 2;
  s.resampleOutput = 0;
  core::ProcessSetup setup(s, 5, Analysis(core::PreparationRow::kAllSameSize),
                           core::PreparationRow::kAllSameSize);
  ProcessSetupDialog dialog(setup, platform, nullptr);
  QWidget* root = dialog.layout();
  // 5 images × (2 + 1) × 20 lpi = 300 pixels per inch.
  EXPECT_EQ(TextOf(root, 1006), "600");
  // 1 in high × 300 ppi = 300.
  EXPECT_EQ(TextOf(root, 1107), "300");
  // Unchecking separators (1178) drops the factor to 5 × 1 × 20 = 100 ppi, so 2 in wide is 200.
  Box(root, 1178)->setChecked(false);
  EXPECT_EQ(TextOf(root, 1006), "200");
  Box(root, 1178)->setChecked(true);

  // With resample (1177) checked, the width comes from the typed ppi, 2 × 399 = 798, and no longer
  // from the interlace.
  Box(root, 1177)->setChecked(true);
  Type(root, 1176, "399");
  EXPECT_EQ(TextOf(root, 1006), "798") << "resampled: width × ppi";

  // The minimum is 5 × (2 + 2) × 20 = 400: No keeps the window open, Yes goes on.
  platform.Answer(Button::kNo);
  // Answers are used in the order they are queued: the first OK meets No and the second meets Yes.
  platform.Answer(Button::kYes);
  bool openAfterNo = false;
  WhenModal([&](QWidget* modal) {
    Push(modal, kOkId)->click();
    // Checked between the two clicks: after No the same modal window is still open and active.
    openAfterNo = modal->isVisible() && QApplication::activeModalWidget() == modal;
    Push(modal, kOkId)->click();
  });
  EXPECT_TRUE(dialog.Run());
  EXPECT_TRUE(openAfterNo);
  ASSERT_EQ(platform.messages().size(), 2u);
  // 210 is the warning's text id. kExclamationYesNo gives a warning box offering Yes and No.
  EXPECT_EQ(platform.messages()[0].textId, 210);
  EXPECT_EQ(platform.messages()[0].caption, "Resample Warning!");
  EXPECT_EQ(platform.messages()[0].flags, platform::kExclamationYesNo);
  EXPECT_NE(platform.messages()[0].text.find("Minimum recommended resample DPI is 400."),
            std::string::npos);

  // At the minimum there is nothing to ask.
  Type(root, 1176, "400");
  WhenModal([](QWidget* modal) { Push(modal, kOkId)->click(); });
  EXPECT_TRUE(dialog.Run());
  EXPECT_EQ(platform.messages().size(), 2u);
}

TEST(ProcessSetupWindow, EnablingRulesAndColourSeparations) {
  platform::ScriptedPlatform platform;
  core::ProcessSettings s = Defaults();
  // With resample on and separators off, the ppi edit 1176 is live and Separator Settings 1179 is
  // not.
  s.resampleOutput = 1;
  s.useSeparators = 0;
  core::ProcessSetup setup(s, 4, Analysis(core::PreparationRow::kAllSameSize),
                           core::PreparationRow::kAllSameSize);
  ProcessSetupDialog dialog(setup, platform, nullptr);
  QWidget* root = dialog.layout();
  QLineEdit* ppi = Control<QLineEdit>(root, 1176);
  EXPECT_TRUE(ppi->isEnabled());
  EXPECT_FALSE(Push(root, 1179)->isEnabled());
  // Checking separators enables its settings button.
  Box(root, 1178)->setChecked(true);
  EXPECT_TRUE(Push(root, 1179)->isEnabled());

  // Colour separations (1120) unchecks and disables resample and its ppi edit, and it writes
  // resampleOutput = 0 into the setup at once, not only on OK.
  Box(root, 1120)->setChecked(true);
  EXPECT_FALSE(Box(root, 1177)->isChecked());
  EXPECT_FALSE(Box(root, 1177)->isEnabled());
  EXPECT_FALSE(ppi->isEnabled());
  EXPECT_EQ(setup.values().resampleOutput, 0);
  // Unchecking it enables the resample box again but does not check it again.
  Box(root, 1120)->setChecked(false);
  EXPECT_TRUE(Box(root, 1177)->isEnabled());
  EXPECT_FALSE(Box(root, 1177)->isChecked()) << "unchecked stays unchecked";

  // Opening on a record with both set shows the rule already applied.
  s.colourSeparations = 1;
  core::ProcessSetup both(s, 4, Analysis(core::PreparationRow::kAllSameSize),
                          core::PreparationRow::kAllSameSize);
  ProcessSetupDialog second(both, platform, nullptr);
  EXPECT_FALSE(Box(second.layout(), 1177)->isChecked());
  EXPECT_FALSE(Box(second.layout(), 1177)->isEnabled());
}

TEST(ProcessSetupWindow, SizeFieldsFollowTheAspectAndTheInputSize) {
  platform::ScriptedPlatform platform;
  core::ProcessSetup setup(Defaults(), 4, Analysis(core::PreparationRow::kAllSameSize),
                           core::PreparationRow::kAllSameSize);
  ProcessSetupDialog dialog(setup, platform, nullptr);
  QWidget* root = dialog.layout();
  // With the aspect box on and a 2:1 input, width 6 gives height 3, and 3 in × 100 ppi = 300
  // pixels.
  Type(root, 1001, "6");
  EXPECT_EQ(TextOf(root, 1002), "3");
  EXPECT_EQ(TextOf(root, 1107), "300");
  // The rule runs both ways: a height of 2.5 gives a width of 5.
  Type(root, 1002, "2.5");
  EXPECT_EQ(TextOf(root, 1001), "5");
  Type(root, 1002, "x");  // no number: the value in force stays
  // The setup keeps 2.5 while the field holds text that is no number.
  EXPECT_DOUBLE_EQ(setup.height(), 2.5);

  Box(root, 1023)->setChecked(false);
  EXPECT_EQ(TextOf(root, 1002), "2.5") << "the fields show the values in force again";
  Type(root, 1001, "7");
  EXPECT_EQ(TextOf(root, 1002), "2.5") << "without the box the other field is left alone";
  // Height 9 is typed while the box is off; checking the box again recomputes the height from the
  // width, 7 ÷ 2 = 3.5, and drops the 9.
  Type(root, 1002, "9");
  Box(root, 1023)->setChecked(true);  // the width rule: 7 in wide is 3.5 in high
  EXPECT_EQ(TextOf(root, 1002), "3.5");

  // One input's pixels: 1000 ÷ 25 ÷ 4 = 10 by 5.
  Push(root, 1025)->click();
  EXPECT_EQ(TextOf(root, 1001), "10");
  EXPECT_EQ(TextOf(root, 1002), "5");
  // 10 in × 100 ppi = 1000.
  EXPECT_EQ(TextOf(root, 1006), "1000");

  // Checking radio 1009 sets verticalInterlace to 0 in the setup at once.
  Control<QRadioButton>(root, 1009)->setChecked(true);
  EXPECT_EQ(setup.values().verticalInterlace, 0);
  // Cancel makes Run return false.
  WhenModal([](QWidget* modal) { Push(modal, kCancelId)->click(); });
  EXPECT_FALSE(dialog.Run());
}

// ---- Buttons that open other dialogs -----------------------------------------------

class ProcessSetupButtons : public ::testing::Test {
 protected:
  // Saved and working start equal: defaults, lenticular, aspect ignored and marks off. Each test
  // then changes working.
  void SetUp() override {
    core::ApplyDefaults(options_.saved);
    options_.saved.productMode = core::kModeLenticular;
    options_.saved.ignoreAspect = 1;
    options_.saved.alignmentMarks = 0;
    options_.working = options_.saved;
  }
  // saved is what Save as Default writes; working is what the job's dialogs edit.
  core::OptionsState options_;
  platform::ScriptedPlatform platform_;
};

TEST_F(ProcessSetupButtons, SeparatorSettingsEditTheDialogsCopies) {
  options_.working.useSeparators = 1;
  core::ProcessSetup setup(options_.working, 4, Analysis(core::PreparationRow::kAllSameSize),
                           core::PreparationRow::kAllSameSize);
  // Passing &options_ enables the buttons that open other dialogs; without it they are disabled,
  // as the Save Project test shows.
  ProcessSetupDialog dialog(setup, platform_, nullptr, &options_);
  QWidget* root = dialog.layout();
  EXPECT_EQ(TextOf(root, 1006), "2400");  // 4 × (2 + 1) × 25 × 8
  WhenModal([](QWidget* separators) {
    Control<QLineEdit>(separators, 1180)->setText("3");
    Push(separators, kOkId)->click();
  });
  // The click runs the separator dialog modally. WhenModal answers it with ratio 3 and OK, and
  // both the setup's copy and the pixel width follow: 4 × (3 + 1) × 25 × 8 = 3200.
  Push(root, 1179)->click();
  EXPECT_EQ(setup.values().separatorRatio, 3);
  EXPECT_EQ(TextOf(root, 1006), "3200");
  EXPECT_EQ(options_.working.separatorRatio, 2) << "the job's settings wait for Process";

  WhenModal([](QWidget* separators) {
    Control<QLineEdit>(separators, 1180)->setText("5");
    // Cancel keeps the ratio at 3, even though 5 was typed.
    Push(separators, kCancelId)->click();
  });
  Push(root, 1179)->click();
  EXPECT_EQ(setup.values().separatorRatio, 3);
}

TEST_F(ProcessSetupButtons, AlignmentMarkOptionsStartFromTheBoxAndSetIt) {
  core::ProcessSetup setup(options_.working, 4, Analysis(core::PreparationRow::kAllSameSize),
                           core::PreparationRow::kAllSameSize);
  ProcessSetupDialog dialog(setup, platform_, nullptr, &options_);
  QWidget* root = dialog.layout();
  // Checking 1114 stores alignmentMarks in the dialog's copy, and the mark dialog then starts from
  // that value.
  Box(root, 1114)->setChecked(true);
  bool startedChecked = false;
  WhenModal([&startedChecked](QWidget* marks) {
    startedChecked = Box(marks, 1200)->isChecked();
    Push(marks, kCancelId)->click();
  });
  // 1295 opens the mark options dialog modally.
  Push(root, 1295)->click();
  EXPECT_TRUE(startedChecked);
  EXPECT_TRUE(Box(root, 1114)->isChecked()) << "Cancel leaves what the box stored";

  WhenModal([](QWidget* marks) {
    // Unchecking 1200 and pressing OK writes alignmentMarks = 0 into options_.working, into the
    // setup's copy and into box 1114.
    Box(marks, 1200)->setChecked(false);
    Push(marks, kOkId)->click();
  });
  Push(root, 1295)->click();
  EXPECT_FALSE(Box(root, 1114)->isChecked());
  EXPECT_EQ(options_.working.alignmentMarks, 0);
  EXPECT_EQ(setup.values().alignmentMarks, 0);
}

TEST_F(ProcessSetupButtons, SaveProjectValidatesStoresAndStaysOpen) {
  options_.working.resampleOutput = 1;
  options_.working.resamplePpi = 50;  // below 4 × 25
  core::ProcessSetup setup(options_.working, 4, Analysis(core::PreparationRow::kAllSameSize),
                           core::PreparationRow::kAllSameSize);
  int saves = 0;
  double savedLineScreen = 0;
  // The callback receives the working settings after the dialog has stored them. It counts the
  // saves and records the line screen.
  ProcessSetupDialog dialog(setup, platform_, nullptr, &options_,
                            [&](core::ProcessSettings& working) {
                              ++saves;
                              savedLineScreen = working.lineScreen;
                            });
  QWidget* root = dialog.layout();
  Type(root, 1000, "30");
  // No to the resample warning stops the save, and the window stays open.
  platform_.Answer(Button::kNo);
  Push(root, 1042)->click();
  EXPECT_EQ(saves, 0) << "No to the warning saves nothing";
  platform_.Answer(Button::kYes);
  Push(root, 1042)->click();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(savedLineScreen, 30);
  EXPECT_EQ(options_.working.lineScreen, 30);
  // Both queued answers were used, so each click asked once.
  EXPECT_EQ(platform_.pendingAnswers(), 0u);

  // Without the options the buttons that need them cannot be pressed.
  ProcessSetupDialog bare(setup, platform_, nullptr);
  EXPECT_FALSE(Push(bare.layout(), 1042)->isEnabled());
  EXPECT_FALSE(Push(bare.layout(), 1295)->isEnabled());
}

TEST(ProcessSetupJobDialogs, ConfirmProcessSetupOpensTheWindow) {
  platform::ScriptedPlatform platform;
  // QtJobDialogs opens this window for ConfirmProcessSetup and returns whether OK closed it.
  QtJobDialogs dialogs(platform, platform::Owner{});
  core::ProcessSetup setup(Defaults(), 2, Analysis(core::PreparationRow::kAllSameSize),
                           core::PreparationRow::kAllSameSize);
  QString title;
  WhenModal([&title](QWidget* modal) {
    title = modal->windowTitle();
    Push(modal, kCancelId)->click();
  });
  EXPECT_FALSE(dialogs.ConfirmProcessSetup(setup));
  EXPECT_EQ(title, "Process Setup Dialog");
  WhenModal([](QWidget* modal) { Push(modal, kOkId)->click(); });
  EXPECT_TRUE(dialogs.ConfirmProcessSetup(setup));
  // No Choose call was made along the way.
  EXPECT_TRUE(platform.choices().empty()) << "no numbered choice any more";
}

}  // namespace
}  // namespace vexa::app
