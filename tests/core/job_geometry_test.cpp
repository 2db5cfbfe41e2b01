// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "base/pixel_math.h"
#include "core/job_geometry.h"

namespace vexa::core {
namespace {

// Starts from ApplyDefaults so every field the test does not name keeps its default value.
// Assigning lineScreen and lineScreenY together gives both axes the same pitch.
ProcessSettings Settings(double lineScreen, double width, double height, bool vertical,
                         bool resample) {
  ProcessSettings s{};
  ApplyDefaults(s);
  s.lineScreen = s.lineScreenY = lineScreen;
  s.outputWidth = width;
  s.outputHeight = height;
  s.verticalInterlace = vertical;
  s.resampleOutput = resample;
  return s;
}

// One expected derivation. n and boost go straight to DeriveGeometry, and the remaining fields are
// the results it must produce. Example "whole_lenticules": 3 × 30 gives 90 pixels per unit, so the
// 6 × 4 output is 540 × 360 and nothing is trimmed.
struct GeometryCase {
  const char* name;
  int n, boost;
  double lineScreen, width, height;
  bool vertical, resample;
  double pixelsPerUnit;
  int scaleWidth, scaleHeight, contentWidth, contentHeight;
  double actualWidth;
};

class DeriveGeometryCase : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(DeriveGeometryCase, SizesAndTrimming) {
  const GeometryCase& c = GetParam();
  JobGeometry g;
  // In "trimmed_boosted", 4 × 25 gives 100 pixels per unit. The boost of 2 scales 8.03 to 1606 and
  // 10 to 2000. Only whole lenticules are kept, so 8.03 × 25 = 200.75 becomes 200, which is 8.0
  // units and 1600 columns. In "resampled_cut" the boost is 1, so the same cut gives 803 and 800.
  DeriveGeometry(Settings(c.lineScreen, c.width, c.height, c.vertical, c.resample), c.n, c.boost, g);
  EXPECT_DOUBLE_EQ(g.pixelsPerUnit, c.pixelsPerUnit);
  EXPECT_EQ(g.scaleWidth, c.scaleWidth);
  EXPECT_EQ(g.scaleHeight, c.scaleHeight);
  EXPECT_EQ(g.contentWidth, c.contentWidth);
  EXPECT_EQ(g.contentHeight, c.contentHeight);
  // actualWidth comes out of a division (one lenticule at 10 lines is 0.1), so it is compared with
  // a tolerance rather than exactly.
  EXPECT_NEAR(g.actualWidth, c.actualWidth, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, DeriveGeometryCase,
    ::testing::Values(
        GeometryCase{"whole_lenticules", 3, 1, 30, 6, 4, true, false, 90, 540, 360, 540, 360, 6.0},
        GeometryCase{"trimmed_boosted", 4, 2, 25, 8.03, 10, true, false, 100, 1606, 2000, 1600,
                     2000, 8.0},
        GeometryCase{"resampled_cut", 4, 1, 25, 8.03, 10, true, true, 100, 803, 1000, 800, 1000,
                     8.0},
        // Horizontal jobs trim the height instead; 0.4999 rounds a half pixel down.
        GeometryCase{"horizontal", 3, 1, 10, 2, 1.05, false, false, 30, 60, 31, 60, 30, 2.0},
        GeometryCase{"half_pixel_rounds_down", 2, 1, 10, 0.125, 1, true, false, 20, 2, 20, 2, 20,
                     0.1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeriveMargins, FollowTheTableAndLeaveBoostOutWhenResampling) {
  ProcessSettings s = Settings(20, 4, 4, true, false);
  s.alignmentMarks = 1;
  s.boost = 2;
  s.markLeft = 0;    // 0.25
  s.markRight = 3;   // 1.0
  s.markTop = 8;     // none
  s.markBottom = 42; // out of the table: none
  JobGeometry g;
  DeriveGeometry(s, 3, 2, g);  // 60 pixels per unit
  DeriveMargins(s, g);
  EXPECT_EQ(g.marginLeft, 30);
  EXPECT_EQ(g.marginRight, 120);
  EXPECT_EQ(g.marginTop, 0);
  EXPECT_EQ(g.marginBottom, 0);
  EXPECT_EQ(g.marginWidth, 150);
  s.resampleOutput = 1;
  DeriveMargins(s, g);
  EXPECT_EQ(g.marginLeft, 15);
  s.alignmentMarks = 0;
  DeriveMargins(s, g);
  EXPECT_EQ(g.marginWidth + g.marginHeight, 0);
}

TEST(LineScreen, MetricUsersMayKeepLinesPerInch) {
  ProcessSettings s = Settings(25, 8, 10, true, false);
  s.metricUnits = 1;
  s.lineScreenInInches = 1;
  // Entering 25.4 lines per inch in metric mode stores 25.4 / 2.54 = 10. ShownLineScreen and
  // LineScreenPerInch give back 25.4 while lineScreenInInches is set. Once it is cleared, the
  // shown value is the stored one.
  s.lineScreen = StoredLineScreen(s, 25.4);
  EXPECT_NEAR(s.lineScreen, 10.0, 1e-12);
  EXPECT_NEAR(ShownLineScreen(s), 25.4, 1e-12);
  EXPECT_NEAR(LineScreenPerInch(s), 25.4, 1e-12);
  s.lineScreenInInches = 0;
  EXPECT_EQ(ShownLineScreen(s), s.lineScreen);
}

// The rounding rule with its two guarded forms: sizes that will be pictures
// (positive 32-bit or nothing) and fields that show any typed number.
TEST(PixelSizeRule, CheckedAndSaturatedFormsAtTheEdges) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    std::optional<std::int32_t> checked;
    std::int32_t saturated;
  };
  // Both forms add 0.4999 and truncate, so 1.5 gives 1.9999 and then 1. CheckedPixelSize returns a
  // value only for results from 1 up to the 32-bit maximum. SaturatedPixelSize clamps to the int32
  // range and maps NaN to 0.
  const Case cases[] = {
      {0.5001, 1, 1},          // 0.5001 + 0.4999 reaches 1
      {0.5, std::nullopt, 0},  // a half pixel rounds down
      {1.5, 1, 1},             //
      {-3, std::nullopt, -3},  // no size, but a field shows it
      {2147483647.4, kMax, kMax},
      {2147483648.6, std::nullopt, kMax},
      {1e300, std::nullopt, kMax},
      {-1e300, std::nullopt, kMin},
      {inf, std::nullopt, kMax},
      {-inf, std::nullopt, kMin},
      {nan, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckedPixelSize(c.x), c.checked) << c.x;
    EXPECT_EQ(SaturatedPixelSize(c.x), c.saturated) << c.x;
  }
}

TEST(DeriveGeometry, SizesBeyondThirtyTwoBitsAreTooLargeNotWrapped) {
  // 1e9 in at 3 × 10 lines: 3e10 columns.
  ProcessSettings s = Settings(10, 1e9, 1, true, false);
  JobGeometry g;
  // 1e9 units × 30 pixels per unit is 3e10 columns, which does not fit in 32 bits. A result of
  // kTooLarge leaves the content size at 0.
  EXPECT_EQ(DeriveGeometry(s, 3, 1, g), GeometryFit::kTooLarge);
  EXPECT_EQ(g.contentWidth, 0);
  EXPECT_EQ(g.contentHeight, 0);

  constexpr std::int32_t kMaxWidth = std::numeric_limits<std::int32_t>::max();
  // 71582788 × 30 = 2147483640, which is 7 below the int32 maximum.
  s = Settings(10, 71582788, 1, true, false);  // 2,147,483,640 columns: fits
  ASSERT_EQ(DeriveGeometry(s, 3, 1, g), GeometryFit::kFits);
  EXPECT_EQ(g.contentWidth, 2147483640);
  s.alignmentMarks = 1;
  s.markLeft = s.markRight = 0;  // 7 pixels each side pass the 32-bit range
  s.markTop = s.markBottom = 8;
  // Mark code 0 is 0.25 × 30 = 7.5 pixels, which rounds to 7. Adding 7 on each side gives
  // 2147483654, which overflows, and the failure leaves marginWidth at 0.
  EXPECT_EQ(DeriveMargins(s, g), GeometryFit::kTooLarge);
  EXPECT_EQ(g.marginWidth, 0);
  s.markRight = 8;  // the left margin alone ends at exactly 2^31 − 1
  EXPECT_EQ(DeriveMargins(s, g), GeometryFit::kFits);
  // Only the left margin remains, so 2147483640 + 7 equals the maximum exactly.
  EXPECT_EQ(g.OutputWidth(), kMaxWidth);
}

}  // namespace
}  // namespace vexa::core
