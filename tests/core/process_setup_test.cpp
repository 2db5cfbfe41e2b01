// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/process_setup.h"

namespace vexa::core {
namespace {

// Drives ProcessSetup, the output-size dialog's model, through each preparation row, size edits,
// preview pixel counts, the resample warning and Store, which writes the dialog back into
// ProcessSettings and JobGeometry. Settings and Analysis build the inputs every test shares:
// default settings with the aspect box checked, and a 1000 × 500 common input size with the flags
// the aspect check would set. The second constructor argument is the count the comments call N.
// Fitted sizes, the size-from-input button and the preview all derive from it, the line screen and
// the input pixels.
ProcessSettings Settings() {
  ProcessSettings s{};
  ApplyDefaults(s);  // 8 × 10 in at 25 lpi
  // With ignoreAspect cleared the aspect box starts checked, which the row test expects of every
  // row.
  s.ignoreAspect = 0;
  return s;
}

// The analysis as the aspect check leaves it for each preparation row, with
// a common input size of 1000 × 500.
JobGeometry Analysis(PreparationRow row, bool cropToCommon = false) {
  JobGeometry g;
  g.commonWidth = 1000;
  g.commonHeight = 500;
  switch (row) {
    case PreparationRow::kQuickCrop:
      g.quickCrop = true;
      break;
    case PreparationRow::kDistortOrSameSize:
      (cropToCommon ? g.cropToCommon : g.distortImages) = true;
      break;
    case PreparationRow::kDistortToSelected:
      g.distortToSelected = true;
      break;
    case PreparationRow::kSizesDiffer:
    case PreparationRow::kAllSameSize:
      break;
  }
  g.sizesDiffer = row == PreparationRow::kSizesDiffer;
  // Every row but kSizesDiffer and kAllSameSize comes from differing aspects, and only
  // kSizesDiffer from differing sizes.
  g.aspectsDiffer = row != PreparationRow::kSizesDiffer && row != PreparationRow::kAllSameSize;
  return g;
}

struct RowCase {
  const char* name;
  PreparationRow row;
  bool cropToCommon;  // with kDistortOrSameSize: crop to the same size rather than distort
  // True where the height is fitted to the input aspect from the 8 in width; false where it stays
  // at the 10 in from the settings.
  bool fits;
  // Expected enabled and checked states of the crop and aspect boxes, and whether the input size
  // is shown.
  bool cropEnabled, cropChecked, aspectEnabled, showsInput;
  bool storedCrop;    // what OK hands back with the boxes as they opened
  int storedDistort;  // the same; -1 where the row leaves it open
};
// gtest calls this to print a parameter, so a failing case shows by its name.
void PrintTo(const RowCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcessSetupRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(ProcessSetupRows, OpenAsThePreparationRowSays) {
  const RowCase& c = GetParam();
  const JobGeometry analysis = Analysis(c.row, c.cropToCommon);
  // Makes sure the helper really builds the row each case is named for.
  EXPECT_EQ(PreparationRowOf(analysis), c.row);

  ProcessSetup setup(Settings(), 4, analysis, c.row);
  // Fit: 1000 × 500 at 8 in wide is 4 in high, within the 10 asked for.
  EXPECT_DOUBLE_EQ(setup.width(), 8.0);
  EXPECT_DOUBLE_EQ(setup.height(), c.fits ? 4.0 : 10.0);
  EXPECT_EQ(setup.cropBoxEnabled(), c.cropEnabled);
  EXPECT_EQ(setup.cropInputs(), c.cropChecked);
  EXPECT_EQ(setup.aspectBoxEnabled(), c.aspectEnabled);
  EXPECT_TRUE(setup.preserveAspect());
  EXPECT_EQ(setup.showsInputSize(), c.showsInput);

  // Clicking a disabled crop box changes nothing.
  setup.SetCropInputs(!c.cropChecked);
  // An enabled box flips, a disabled one keeps its state.
  EXPECT_EQ(setup.cropInputs(), c.cropEnabled ? !c.cropChecked : c.cropChecked);
  // Put back so Store sees the boxes as they opened.
  setup.SetCropInputs(c.cropChecked);

  ProcessSettings stored = Settings();
  JobGeometry g = analysis;
  setup.Store(stored, g);
  EXPECT_EQ(g.cropToCommon, c.storedCrop);
  // Cases with −1 make no claim about distortImages.
  if (c.storedDistort >= 0) {
    EXPECT_EQ(g.distortImages, c.storedDistort != 0);
  }
}

// Reading one row: quick_crop fits, has a disabled but checked crop box and an enabled aspect box,
// and shows the input size. Store then reports cropToCommon true and distortImages false. The last
// lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProcessSetupRows,
    ::testing::Values(RowCase{"quick_crop", PreparationRow::kQuickCrop, false, true, false, true,
                              true, true, true, 0},
                      RowCase{"distort_to_output", PreparationRow::kDistortOrSameSize, false, false,
                              false, false, false, false, false, 1},
                      RowCase{"crop_to_same_size", PreparationRow::kDistortOrSameSize, true, false,
                              false, true, false, false, true, 0},
                      RowCase{"distort_to_selected", PreparationRow::kDistortToSelected, false,
                              true, false, false, true, true, false, -1},
                      RowCase{"sizes_differ", PreparationRow::kSizesDiffer, false, true, true,
                              false, true, false, false, 0},
                      RowCase{"all_same_size", PreparationRow::kAllSameSize, false, true, false,
                              false, true, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessSetupFit, KeepsTheHeightWhenTheFittedOneIsTooHighAndNeedsTheAspectBox) {
  JobGeometry g = Analysis(PreparationRow::kAllSameSize);
  g.commonWidth = 500;
  // Fitting keeps the 10 in height and narrows the width to 10 × 500 ÷ 1000 = 5 in.
  g.commonHeight = 1000;  // 8 in wide would be 16 in high: the width gives way
  ProcessSetup fitted(Settings(), 4, g, PreparationRow::kAllSameSize);
  EXPECT_DOUBLE_EQ(fitted.width(), 5.0);
  EXPECT_DOUBLE_EQ(fitted.height(), 10.0);

  ProcessSettings free = Settings();
  free.ignoreAspect = 1;
  // With the aspect box unchecked, each of these rows keeps the unfitted 8 × 10 from the settings.
  for (PreparationRow row : {PreparationRow::kQuickCrop, PreparationRow::kDistortToSelected,
                             PreparationRow::kSizesDiffer, PreparationRow::kAllSameSize}) {
    ProcessSetup setup(free, 4, g, row);
    EXPECT_FALSE(setup.preserveAspect());
    EXPECT_DOUBLE_EQ(setup.width(), 8.0);
    EXPECT_DOUBLE_EQ(setup.height(), 10.0);
  }
}

TEST(ProcessSetupEdits, SizeFieldsFollowTheInputAspectOnlyWithTheBox) {
  ProcessSettings s = Settings();
  s.ignoreAspect = 1;
  ProcessSetup setup(s, 4, Analysis(PreparationRow::kAllSameSize), PreparationRow::kAllSameSize);
  setup.EditWidth(6);
  // Unchecked, each size field changes on its own.
  EXPECT_DOUBLE_EQ(setup.height(), 10.0);
  setup.EditHeight(2);
  EXPECT_DOUBLE_EQ(setup.width(), 6.0);

  setup.SetPreserveAspect(true);  // checking the box applies the width rule
  EXPECT_DOUBLE_EQ(setup.width(), 6.0);
  // Checking recomputes the height from the width: 6 × 500 ÷ 1000 = 3.
  EXPECT_DOUBLE_EQ(setup.height(), 3.0);
  setup.EditWidth(5);
  EXPECT_DOUBLE_EQ(setup.height(), 2.5);
  setup.EditHeight(2);
  // Editing the height now sets the width: 2 × 1000 ÷ 500 = 4.
  EXPECT_DOUBLE_EQ(setup.width(), 4.0);

  setup.SetPreserveAspect(false);
  setup.EditHeight(7);
  // Unchecked again, the width stays where the last linked edit left it.
  EXPECT_DOUBLE_EQ(setup.width(), 4.0);
}

TEST(ProcessSetupEdits, OutputSizeFromInputSizeGivesOneInputsPixels) {
  ProcessSettings s = Settings();
  s.ignoreAspect = 1;
  ProcessSetup setup(s, 4, Analysis(PreparationRow::kAllSameSize), PreparationRow::kAllSameSize);
  setup.OutputFromInputSize();  // 1000 ÷ 25 ÷ 4, 500 ÷ 25 ÷ 4
  EXPECT_DOUBLE_EQ(setup.width(), 10.0);
  EXPECT_DOUBLE_EQ(setup.height(), 5.0);
  // The preview multiplies back: 10 in × 25 lpi × 4 = 1000 and 5 × 25 × 4 = 500.
  EXPECT_EQ(setup.PreviewWidth(), 1000);
  EXPECT_EQ(setup.PreviewHeight(), 500);

  // The line screen in the field counts, not the stored one.
  setup.SetLineScreen(50);
  setup.OutputFromInputSize();
  // 1000 ÷ 50 ÷ 4 = 5 in.
  EXPECT_DOUBLE_EQ(setup.width(), 5.0);

  // Rows that show "-NA-" have no such button.
  ProcessSetup na(s, 4, Analysis(PreparationRow::kSizesDiffer), PreparationRow::kSizesDiffer);
  na.OutputFromInputSize();
  // The row with no input size leaves the default 8 × 10.
  EXPECT_DOUBLE_EQ(na.width(), 8.0);
  EXPECT_DOUBLE_EQ(na.height(), 10.0);
}

struct PreviewCase {
  const char* name;
  bool separators;
  int separatorRatio;
  bool resample;
  double ppi;
  bool metricInInches;  // the field shows lines per inch of a per-cm line screen
  bool colourSeparations;
  int width, height;
};
void PrintTo(const PreviewCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcessSetupPreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(ProcessSetupPreview, CountsThePixelsTheJobWillHave) {
  const PreviewCase& c = GetParam();
  ProcessSettings s = Settings();
  s.ignoreAspect = 1;
  s.outputWidth = 2;
  s.outputHeight = 1.5;
  // The metric case uses 10 lines per cm, the others 20 lines per inch.
  s.lineScreen = s.lineScreenY = c.metricInInches ? 10 : 20;
  s.metricUnits = c.metricInInches;
  s.lineScreenInInches = c.metricInInches;
  s.useSeparators = c.separators;
  s.separatorRatio = c.separatorRatio;
  s.resampleOutput = c.resample;
  s.resamplePpi = c.ppi;
  s.colourSeparations = c.colourSeparations;
  // Each case's width and height follow from the 2 × 1.5 output size and the per-inch pixel count
  // its comment gives.
  ProcessSetup setup(s, 5, Analysis(PreparationRow::kAllSameSize), PreparationRow::kAllSameSize);
  EXPECT_EQ(setup.PreviewWidth(), c.width);
  EXPECT_EQ(setup.PreviewHeight(), c.height);
}

// With separators the per-inch count is N × lpi × (ratio + 1). Ratio 2 gives 300, so 2 × 300 = 600
// and 1.5 × 300 = 450; ratio 1 gives 200, so 400 × 300. Resampling uses the ppi directly whatever
// the separators: 2 × 350 = 700 and 1.5 × 350 = 525.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessSetupPreview,
    ::testing::Values(
        // N = 5 at 20 lpi: 100 pixels per inch; with separators 1:2, 300.
        PreviewCase{"plain", false, 2, false, 300, false, false, 200, 150},
        PreviewCase{"separators_ratio_2", true, 2, false, 300, false, false, 600, 450},
        PreviewCase{"separators_ratio_1", true, 1, false, 300, false, false, 400, 300},
        PreviewCase{"resampled", false, 2, true, 350, false, false, 700, 525},
        PreviewCase{"resampled_ignores_separators", true, 2, true, 350, false, false, 700, 525},
        // Colour separations uncheck the resample box.
        PreviewCase{"colour_separations_not_resampled", true, 2, true, 350, false, true, 600, 450},
        // 10 lines per cm shown as 25.4 per inch: 5 × 10 × 2 cm.
        PreviewCase{"metric_shown_per_inch", false, 2, false, 300, true, false, 100, 75},
        // A ratio read from a project file past any sensible value: the count
        // saturates instead of overflowing.
        PreviewCase{"huge_ratio_saturates", true, 2147483647, false, 300, false, false,
                    2147483647, 2147483647},
        PreviewCase{"huge_resolution_saturates", false, 2, true, 1e300, false, false, 2147483647,
                    2147483647}),
    [](const auto& info) { return std::string(info.param.name); });

struct WarningCase {
  const char* name;
  bool resample;
  bool separators;
  bool colourSeparations;
  double ppi;
  // Empty where no warning is expected; otherwise the minimum ppi the warning should name.
  std::optional<double> minimum;
};
void PrintTo(const WarningCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcessSetupResampleWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(ProcessSetupResampleWarning, WarnsBelowTheMinimum) {
  const WarningCase& c = GetParam();
  ProcessSettings s = Settings();
  s.ignoreAspect = 1;
  s.lineScreen = s.lineScreenY = 20;
  s.useSeparators = c.separators;
  s.separatorRatio = 2;
  s.resampleOutput = c.resample;
  s.colourSeparations = c.colourSeparations;
  s.resamplePpi = c.ppi;
  ProcessSetup setup(s, 5, Analysis(PreparationRow::kAllSameSize), PreparationRow::kAllSameSize);
  // A ppi below the minimum yields that minimum; one at or above it yields nothing.
  EXPECT_EQ(setup.ResampleWarningMinimum(), c.minimum);
}

// N = 5 at 20 lpi: N × (s + 2) × 20 = 400 with separators 1:2, N × 20 = 100 without.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessSetupResampleWarning,
    ::testing::Values(WarningCase{"separators_below", true, true, false, 399.5, 400.0},
                      WarningCase{"separators_at_minimum", true, true, false, 400, std::nullopt},
                      WarningCase{"plain_below", true, false, false, 99, 100.0},
                      WarningCase{"plain_at_minimum", true, false, false, 100, std::nullopt},
                      WarningCase{"no_resampling", false, true, false, 1, std::nullopt},
                      // Colour separations uncheck the resample box: nothing to warn about.
                      WarningCase{"colour_separations", true, true, true, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessSetupStore, WritesWhatTheDialogShowsAndNothingElse) {
  const ProcessSettings original = Settings();
  // kSizesDiffer has an enabled crop box, so SetCropInputs(true) below takes effect.
  ProcessSetup setup(original, 4, Analysis(PreparationRow::kSizesDiffer),
                     PreparationRow::kSizesDiffer);
  setup.SetPreserveAspect(false);
  setup.EditWidth(6);
  setup.EditHeight(3);
  setup.SetLineScreen(30);
  setup.SetCropInputs(true);
  // values() hands out the settings the dialog's other controls edit, so these writes stand for
  // those controls.
  ProcessSettings& v = setup.values();
  v.verticalInterlace = 0;
  v.alignmentMarks = 1;
  v.resampleOutput = 1;
  v.resamplePpi = 600;
  v.useSeparators = 1;
  v.separatorBlend = 1;
  v.separatorRatio = 3;
  v.separatorColourRgb = 0x010203;
  v.separatorColourCmyk = 0x04050607;
  v.productMode = 2;  // not the dialog's to store

  ProcessSettings s = original;
  // Store writes lineScreenY from the single line screen field, so the 99 must be replaced by 30.
  s.lineScreenY = 99;
  JobGeometry g;
  setup.Store(s, g);
  EXPECT_EQ(s.verticalInterlace, 0u);
  EXPECT_EQ(s.alignmentMarks, 1u);
  EXPECT_EQ(s.resampleOutput, 1u);
  EXPECT_DOUBLE_EQ(s.resamplePpi, 600);
  EXPECT_EQ(s.useSeparators, 1u);
  EXPECT_EQ(s.separatorBlend, 1u);
  EXPECT_EQ(s.separatorRatio, 3);
  EXPECT_EQ(s.separatorColourRgb, 0x010203u);
  EXPECT_EQ(s.separatorColourCmyk, 0x04050607u);
  EXPECT_DOUBLE_EQ(s.lineScreen, 30);
  EXPECT_DOUBLE_EQ(s.lineScreenY, 30);
  EXPECT_DOUBLE_EQ(s.outputWidth, 6);
  EXPECT_DOUBLE_EQ(s.outputHeight, 3);
  // An unchecked aspect box is stored as ignoreAspect 1.
  EXPECT_EQ(s.ignoreAspect, 1u);
  EXPECT_EQ(s.colourSeparations, 0u);
  EXPECT_EQ(s.productMode, original.productMode);
  EXPECT_TRUE(g.cropToCommon);
  // With the crop box checked in this row, both flags come back set.
  EXPECT_TRUE(g.distortImages);

  // Colour separations leave no resampling behind.
  v.colourSeparations = 1;
  setup.Store(s, g);
  EXPECT_EQ(s.colourSeparations, 1u);
  // Stored again with colour separations on, resampleOutput is cleared even though the dialog's
  // values still hold 1.
  EXPECT_EQ(s.resampleOutput, 0u);
}

TEST(ProcessSetupStore, ALineScreenTypedPerInchIsStoredPerCentimetre) {
  ProcessSettings s = Settings();
  s.ignoreAspect = 1;
  s.metricUnits = 1;
  s.lineScreenInInches = 1;
  s.lineScreen = s.lineScreenY = 4;
  ProcessSetup setup(s, 4, Analysis(PreparationRow::kAllSameSize), PreparationRow::kAllSameSize);
  // Stored per cm and shown per inch: 4 × 2.54 = 10.16.
  EXPECT_NEAR(setup.lineScreen(), 10.16, 1e-9);
  setup.SetLineScreen(25.4);
  JobGeometry g;
  setup.Store(s, g);
  // 25.4 ÷ 2.54 = 10 per cm, and lineScreenY follows it.
  EXPECT_NEAR(s.lineScreen, 10.0, 1e-9);
  EXPECT_DOUBLE_EQ(s.lineScreenY, s.lineScreen);
}

}  // namespace
}  // namespace vexa::core
