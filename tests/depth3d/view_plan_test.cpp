// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "depth3d/view_plan.h"

namespace vexa::depth3d {
namespace {

std::vector<std::int64_t> FrontShifts(std::int64_t front, std::int64_t rear, int views) {
  std::vector<std::int64_t> out;
  for (int i = 0; i < views; ++i) out.push_back(ShiftOfView(front, rear, i, views).front);
  return out;
}
std::vector<std::int64_t> RearShifts(std::int64_t front, std::int64_t rear, int views) {
  std::vector<std::int64_t> out;
  for (int i = 0; i < views; ++i) out.push_back(ShiftOfView(front, rear, i, views).rear);
  return out;
}
std::vector<std::int64_t> DepthShifts(std::int64_t front, std::int64_t rear, int views, int depth,
                                      bool zeroLock = false) {
  std::vector<std::int64_t> out;
  for (int i = 0; i < views; ++i)
    out.push_back(ShiftOfView(front, rear, i, views).OfDepth(depth, zeroLock));
  return out;
}
using V = std::vector<std::int64_t>;

TEST(ViewShift, FrontAndRearPlanesTravelOppositeWays) {
  EXPECT_EQ(FrontShifts(10, 10, 5), (V{10, 5, 0, -5, -10}));
  EXPECT_EQ(RearShifts(10, 10, 5), (V{-10, -5, 0, 5, 10}));
  EXPECT_EQ(DepthShifts(10, 10, 5, 1000), (V{10, 5, 0, -5, -10}));
  EXPECT_EQ(DepthShifts(10, 10, 5, 0), (V{-10, -5, 0, 5, 10}));
  // The zero-parallax plane, 1000 × R ÷ (F + R), stays put in every view.
  EXPECT_EQ(DepthShifts(10, 10, 5, 500), (V{0, 0, 0, 0, 0}));
  EXPECT_EQ(DepthShifts(6, 2, 3, 250), (V{0, 0, 0}));
  // A layer locked at zero parallax never moves, whatever its depth.
  EXPECT_EQ(DepthShifts(10, 10, 5, 1000, true), (V{0, 0, 0, 0, 0}));
}

TEST(ViewShift, EveryDivisionTruncatesTowardZero) {
  // (2 × 10 × i) ÷ 3 = 0, 6, 13, 20.
  EXPECT_EQ(FrontShifts(10, 0, 4), (V{10, 4, -3, -10}));
  EXPECT_EQ(RearShifts(0, 10, 4), (V{-10, -4, 3, 10}));  // 6 − 10, 13 − 10
  // F = 6, R = 2, depth 100: (F_i − R_i) × 100 ÷ 1000 is 0.8 and −0.8, both 0.
  EXPECT_EQ(DepthShifts(6, 2, 3, 100), (V{-2, 0, 2}));
  // The same for a depth-map sample on its 0 .. 2550 scale.
  const ViewShift last = ShiftOfView(6, 2, 2, 3);
  EXPECT_EQ(last.OfSampleDepth(2550), -6);
  EXPECT_EQ(last.OfSampleDepth(0), 2);
  EXPECT_EQ(last.OfSampleDepth(300), 2);  // −8 × 300 ÷ 2550 = −0.94
  EXPECT_EQ(last.OfSampleDepth(1275), -2);
}

TEST(ViewShift, LargeTravelsNeedSixtyFourBits) {
  const ViewShift last = ShiftOfView(2'000'000'000, 2'000'000'000, 2, 3);
  EXPECT_EQ(last.front, -2'000'000'000);
  EXPECT_EQ(last.rear, 2'000'000'000);
  EXPECT_EQ(last.OfDepth(1000, false), -2'000'000'000);
  EXPECT_EQ(last.OfSampleDepth(2550), -2'000'000'000);
  // One view has no neighbour to move against.
  EXPECT_EQ(ShiftOfView(10, 10, 0, 1).OfDepth(1000, false), 0);
}

TEST(HalfTravel, RoundsWithTheProjectsPixelRule) {
  EXPECT_EQ(HalfTravel(2, 1.0, 100.0), 100);
  EXPECT_EQ(HalfTravel(1, 0.3, 5.0), 1);  // 0.75
  EXPECT_EQ(HalfTravel(1, 0.2, 5.0), 0);  // exactly 0.5 rounds down
  EXPECT_EQ(HalfTravel(1, 1e30, 1e30), 2147483647);
}

TEST(WidenedScale, InputAndWidenedColumnsBothWays) {
  // Ws = 9, m = 2: D = 12; an input 25 wide has two columns per widened one.
  const WidenedScale scale{25, 12};
  EXPECT_EQ(scale.InputColumn(0), 0);
  EXPECT_EQ(scale.InputColumn(5), 10);
  EXPECT_EQ(scale.InputColumn(12), 24);
  EXPECT_EQ(scale.WidenedColumn(7), 3);
  EXPECT_EQ(scale.WidenedColumn(24), 12);
  // Columns past either end read the edge instead of leaving the picture.
  EXPECT_EQ(scale.InputColumn(-3), 0);
  EXPECT_EQ(scale.InputColumn(13), 24);
  // A picture one column wide is that column everywhere.
  EXPECT_EQ((WidenedScale{1, 12}).InputColumn(7), 0);
  EXPECT_EQ((WidenedScale{1, 12}).WidenedColumn(0), 0);
  // u × (w − 1) beyond 32 bits.
  const WidenedScale big{100'000, 199'999};
  EXPECT_EQ(big.InputColumn(199'999), 99'999);
  EXPECT_EQ(big.InputColumn(150'000), 74'999);  // 150000 × 99999 ÷ 199999 = 74999.6
  EXPECT_EQ(big.WidenedColumn(99'999), 199'999);
}

TEST(InputRowOf, ScalesContentRowsOntoTheInput) {
  std::vector<int> rows;
  for (int r = 0; r < 5; ++r) rows.push_back(InputRowOf(r, 9, 5));
  EXPECT_EQ(rows, (std::vector<int>{0, 2, 4, 6, 8}));
  EXPECT_EQ(InputRowOf(0, 9, 1), 0);
  EXPECT_EQ(InputRowOf(3, 1, 5), 0);
}

using Owner = std::tuple<int, int, int, int>;  // image, view, sub-column, base
std::vector<Owner> Owners(const ViewPlan& plan) {
  std::vector<Owner> out;
  for (const auto& c : plan.columns) out.emplace_back(c.image, c.view, c.subColumn, c.base);
  return out;
}

TEST(ViewPlan, OneColumnPerViewAndLenticule) {
  // One 3D image of three views, Wc = Ws = 9, an input 90 wide, no travel:
  // view 0 samples input columns 0, 33, 66; view 1 11, 44, 77; view 2 22, 55, 89.
  ViewPlan plan =
      ViewPlan::Build({.imageCount = 1, .viewCount = 3, .contentWidth = 9, .scaleWidth = 9});
  EXPECT_EQ(plan.columnsOf,
            (std::vector<std::vector<std::int32_t>>{{0, 3, 6}, {1, 4, 7}, {2, 5, 8}}));
  std::vector<int> sources;
  for (int c = 0; c < 9; ++c)
    sources.push_back(plan.ScaleFor(90).InputColumn(plan.WidenedColumn(c, 0)));
  EXPECT_EQ(sources, (std::vector<int>{0, 11, 22, 33, 44, 55, 66, 77, 89}));

  // Two 3D images of two views: slots k × n + i.
  ViewPlan two =
      ViewPlan::Build({.imageCount = 2, .viewCount = 2, .contentWidth = 5, .scaleWidth = 5});
  EXPECT_EQ(
      Owners(two),
      (std::vector<Owner>{{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 0, 2}, {1, 1, 0, 3}, {0, 0, 0, 4}}));
  EXPECT_EQ(two.Slot(1, 1), 3);
}

TEST(ViewPlan, BoostSpreadsAViewOverTheLenticuleAndInvertingMirrorsIt) {
  // P = 2, b = 3: lenticules of 6 columns; each view's sub-columns show the
  // lenticule start + 0, 2, 4. Width 8 ends inside a lenticule, the second
  // sub-column there is held to the last column.
  ViewPlan plan = ViewPlan::Build({.viewCount = 2, .boost = 3, .contentWidth = 8, .scaleWidth = 8});
  EXPECT_EQ(Owners(plan), (std::vector<Owner>{{0, 0, 0, 0},
                                              {0, 0, 1, 2},
                                              {0, 0, 2, 4},
                                              {0, 1, 0, 0},
                                              {0, 1, 1, 2},
                                              {0, 1, 2, 4},
                                              {0, 0, 0, 6},
                                              {0, 0, 1, 7}}));
  ViewPlan inverted = ViewPlan::Build(
      {.viewCount = 2, .boost = 3, .invertOpticalFocus = true, .contentWidth = 6, .scaleWidth = 6});
  EXPECT_EQ(
      Owners(inverted),
      (std::vector<Owner>{
          {0, 0, 2, 4}, {0, 0, 1, 2}, {0, 0, 0, 0}, {0, 1, 2, 4}, {0, 1, 1, 2}, {0, 1, 0, 0}}));
}

TEST(ViewPlan, ResampledOutputFollowsTheNativeGrid) {
  // G = 7 grid columns over Ws = 10 output columns: g = x × 6 ÷ 9.
  ViewPlan plan = ViewPlan::Build(
      {.viewCount = 3, .boost = 2, .contentWidth = 10, .scaleWidth = 10, .nativeGrid = 7});
  std::vector<int> views;
  for (const auto& c : plan.columns) {
    views.push_back(c.view);
    EXPECT_EQ(c.subColumn, 0);
  }
  EXPECT_EQ(views, (std::vector<int>{0, 0, 1, 2, 2, 0, 1, 1, 2, 0}));
  EXPECT_EQ(plan.columns[7].base, 7);
}

// A resampled width that was no whole number of lenticules: Ws = 21 before
// the reduction, Wc = 18 after it, and G = 9 grid columns (three lenticules
// of P = 3) counted over the actual width. The grid spans the 18 content
// columns, g = c × 8 ÷ 17, so the last column lies on the last grid column
// and every lenticule is six columns wide give or take the rounding. Spread
// over Ws the content would end on grid column 6, two thirds of the way
// through the last lenticule.
TEST(ViewPlan, AResampledGridSpansTheContentAfterItsReduction) {
  const ViewPlan plan =
      ViewPlan::Build({.viewCount = 3, .contentWidth = 18, .scaleWidth = 21, .nativeGrid = 9});
  std::vector<int> views;
  for (const auto& c : plan.columns) views.push_back(c.view);
  EXPECT_EQ(views, (std::vector<int>{0, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2}));
  // The widening still counts from Ws: a trimmed range is cut off the layer.
  EXPECT_EQ(plan.widenedLast, 20);
}

// The mark stripes repeat with one lenticule: P × b columns of an
// interlaced output, P grid columns of a resampled one (whose columns map
// onto the grid as the views' do, the boost left out).
TEST(ViewPlan, MarkStripesFollowTheLenticule) {
  using Scale = std::tuple<int, int, std::int64_t, std::int64_t>;
  auto scale = [](const ViewPlan& plan) {
    const MarkScale m = plan.Marks();
    return Scale{m.periodBase, m.boost, m.scaleA, m.scaleC};
  };
  EXPECT_EQ(
      scale(ViewPlan::Build(
          {.imageCount = 2, .viewCount = 3, .boost = 2, .contentWidth = 24, .scaleWidth = 25})),
      (Scale{6, 2, 1, 1}));
  EXPECT_EQ(scale(ViewPlan::Build({.imageCount = 2,
                                   .viewCount = 3,
                                   .boost = 2,
                                   .contentWidth = 40,
                                   .scaleWidth = 45,
                                   .nativeGrid = 18})),
            (Scale{6, 1, 17, 39}));
}

TEST(ViewPlan, EveryColumnHasOneOwnerAndEverySampleLiesOnTheWidenedLayer) {
  for (int images = 1; images <= 3; ++images)
    for (int views = 2; views <= 5; ++views)
      for (int boost = 1; boost <= 3; ++boost)
        for (int grid : {0, 7})
          for (int width : {1, 2, 7, 31, 64})
            for (bool invert : {false, true}) {
              SCOPED_TRACE(testing::Message() << images << "x" << views << " b" << boost << " G"
                                              << grid << " w" << width << " inv" << invert);
              const ViewPlanInput input{images, views, boost, invert, width, width + 3, 7, 4, grid};
              ViewPlan plan = ViewPlan::Build(input);
              ASSERT_EQ(plan.columns.size(), static_cast<std::size_t>(width));
              std::size_t owned = 0;
              for (std::size_t slot = 0; slot < plan.columnsOf.size(); ++slot) {
                for (std::int32_t c : plan.columnsOf[slot]) {
                  const auto& column = plan.columns[static_cast<std::size_t>(c)];
                  EXPECT_EQ(plan.Slot(column.image, column.view), static_cast<int>(slot));
                }
                owned += plan.columnsOf[slot].size();
              }
              EXPECT_EQ(owned, static_cast<std::size_t>(width));
              for (int c = 0; c < width; ++c) {
                const auto& column = plan.columns[static_cast<std::size_t>(c)];
                ASSERT_GE(column.base, 0);
                ASSERT_LT(column.base, width);
                for (int v = 0; v < views; ++v)
                  for (int depth : {0, 1, 333, 999, 1000}) {
                    const std::int64_t u = plan.WidenedColumn(
                        c, plan.shifts[static_cast<std::size_t>(v)].OfDepth(depth, false));
                    ASSERT_GE(u, 0);
                    ASSERT_LE(u, plan.widenedLast);
                  }
              }
            }
}

}  // namespace
}  // namespace vexa::depth3d
