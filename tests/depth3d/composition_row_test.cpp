// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "depth3d/composition_row.h"

namespace vexa::depth3d {
namespace {

LayerSample Sample(PackedColour colour, int depth, int transparency = 0) {
  return {colour, static_cast<std::uint16_t>(depth), static_cast<std::uint16_t>(transparency)};
}

// The colour of every cell, 0 for an unset one.
std::vector<PackedColour> Colours(const CompositionRow& row) {
  std::vector<PackedColour> out;
  for (int i = 0; i < row.Size(); ++i) out.push_back(row.At(i).set ? row.At(i).colour : 0);
  return out;
}
using C = std::vector<PackedColour>;

struct Placement {
  std::int64_t position;  // kEnd: an invisible sample ends the run
  PackedColour colour;
  int depth;
};
constexpr std::int64_t kEnd = -1'000'000;

struct FillCase {
  const char* name;
  std::vector<Placement> placements;
  C cells;
};

// Clearing empties every cell a row was given, the filled gaps and both ends
// included, and nothing of one row survives into the next, however many
// rows ago it was placed.
TEST(CompositionRowClear, LeavesEveryPlacedCellUnsetAtTheRearPlane) {
  CompositionRow row;
  ASSERT_TRUE(row.Allocate(8));
  for (const std::vector<std::int64_t>& positions :
       {std::vector<std::int64_t>{0, 7}, {2, 4}, {7}, {-3, 12}, {}}) {
    row.Clear();
    for (std::int64_t p : positions) row.Place(p, Sample(5, 2550));
    row.Clear();
    for (int i = 0; i < row.Size(); ++i) {
      EXPECT_EQ(row.At(i).set, 0) << i;
      EXPECT_EQ(row.At(i).depth, 0) << i;
    }
    // The rear plane is deep enough for a cleared cell.
    for (int i = 0; i < row.Size(); ++i) row.Place(i, Sample(1, 0));
    EXPECT_EQ(Colours(row), C(8, 1));
  }
}

class GapFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(GapFill, EachSideFillsItsHalfAndNearerSamplesWin) {
  CompositionRow row;
  ASSERT_TRUE(row.Allocate(8));
  row.Place(3, Sample(9, 100));  // left over from the previous row
  row.Clear();
  for (const Placement& p : GetParam().placements) {
    if (p.position == kEnd)
      row.EndRun();
    else
      row.Place(p.position, Sample(p.colour, p.depth));
  }
  EXPECT_EQ(Colours(row), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(
    CompositionRow, GapFill,
    ::testing::Values(
        // The midpoint (0 + 5) ÷ 2 = 2 belongs to the right-hand sample.
        FillCase{"Rightwards", {{0, 1, 0}, {5, 2, 0}}, C{1, 1, 2, 2, 2, 2, 0, 0}},
        // ... even when the left one lies nearer.
        FillCase{"MidpointGoesRight", {{0, 1, 2000}, {5, 2, 1000}}, C{1, 1, 2, 2, 2, 2, 0, 0}},
        FillCase{"Leftwards", {{5, 2, 0}, {0, 1, 0}}, C{1, 1, 2, 2, 2, 2, 0, 0}},
        FillCase{"Neighbours", {{2, 1, 0}, {3, 2, 0}, {3, 3, 0}}, C{0, 0, 1, 3, 0, 0, 0, 0}},
        // A hole ends the run: nothing bridges it.
        FillCase{"HoleEndsTheRun", {{0, 1, 0}, {kEnd, 0, 0}, {5, 2, 0}}, C{1, 0, 0, 0, 0, 2, 0, 0}},
        // Samples outside the row still fill the part that lies inside.
        FillCase{"FromOutside", {{-3, 1, 0}, {4, 2, 0}}, C{2, 2, 2, 2, 2, 0, 0, 0}},
        FillCase{"FarOutside", {{6, 1, 0}, {1'000'000'000'000, 2, 0}}, C{0, 0, 0, 0, 0, 0, 1, 1}},
        // A shallower sample never covers a deeper one, an equal one does;
        // the fill obeys the same test.
        FillCase{"DepthTest",
                 {{2, 1, 2000}, {2, 2, 1000}, {kEnd, 0, 0}, {0, 3, 1500}, {4, 4, 1500}},
                 C{3, 3, 1, 4, 4, 0, 0, 0}},
        FillCase{"EqualDepthReplaces",
                 {{1, 1, 700}, {kEnd, 0, 0}, {1, 2, 700}},
                 C{0, 2, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompositionRow, ResolveLeavesReplacesOrMixesTheOutputPixel) {
  CompositionRow row;
  ASSERT_TRUE(row.Allocate(3));
  row.Place(0, Sample(0x00804020, 10, 0));
  row.EndRun();
  row.Place(1, Sample(0x00804020, 10, 127));
  const PackedColour under = 0x40FF0010;
  EXPECT_EQ(row.Resolve(0, under), 0x00804020u);
  auto mix = [](int a, int b) { return static_cast<PackedColour>((128 * a + 127 * b) / 255); };
  EXPECT_EQ(row.Resolve(1, under),
            mix(0x20, 0x10) | mix(0x40, 0x00) << 8 | mix(0x80, 0xFF) << 16 | mix(0x00, 0x40) << 24);
  EXPECT_EQ(row.Resolve(2, under), under);  // nothing placed
  EXPECT_EQ(row.Resolve(7, under), under);  // beyond the row
}

// A one-row RGB layer whose alpha byte says which pixels are seen (on/off),
// with a depth map when `depthValues` is given. Red carries `base` + x.
std::unique_ptr<RasterImage> Layer(int width, int base, const std::vector<int>& opaque,
                                   const std::vector<int>& depthValues = {}) {
  auto layer = std::make_unique<RasterImage>();
  EXPECT_EQ(layer->Create(width, 1, 32), 0);
  layer->isCmyk = 0;
  layer->hasExtraChannel = 1;
  layer->transparencyMode = 2;
  layer->Lock();
  for (int x = 0; x < width; ++x) {
    layer->SetPixel(x, 0, static_cast<PackedColour>(base + x));
    layer->rows()[4 * static_cast<std::size_t>(x) + 3] =
        opaque.empty() || std::find(opaque.begin(), opaque.end(), x) != opaque.end() ? 255 : 0;
  }
  if (!depthValues.empty()) {
    layer->depthImage = std::make_unique<RasterImage>();
    EXPECT_EQ(layer->depthImage->Create(width, 1, 8), 0);
    layer->depthImage->Lock();
    for (int x = 0; x < width; ++x)
      layer->depthImage->SetPixel(x, 0, depthValues[static_cast<std::size_t>(x)]);
  }
  return layer;
}

// Draws `layers` back to front into one content row for every view.
C DrawRow(const ViewPlan& plan, const std::vector<ViewLayer>& layers, int width) {
  CompositionRow scratch;
  EXPECT_TRUE(scratch.Allocate(width));
  C output(static_cast<std::size_t>(width), 0xEE);
  for (const ViewLayer& layer : layers)
    for (int view = 0; view < plan.viewCount; ++view)
      DrawLayerRow(plan, 0, view, 0, 1, layer, scratch, output);
  return output;
}

// Three views, F = R = 2 (m = 2), Ws = 9: the widened layer is 13 columns,
// so a background 13 wide is sampled one to one. The rear plane moves by
// −2, 0, +2 in views 0, 1, 2 (columns 0, 3, 6 / 1, 4, 7 / 2, 5, 8).
const ViewPlanInput kThreeViews{
    .viewCount = 3, .contentWidth = 9, .scaleWidth = 9, .forward = 2, .rear = 2};

TEST(DrawLayerRow, FixedLayersMoveByTheirDepthAndShowThroughTheirHoles) {
  const ViewPlan plan = ViewPlan::Build(kThreeViews);
  auto back = Layer(13, 0, {});
  auto front = Layer(13, 100, {4, 5, 6});
  LayerSampler backSampler(*back), frontSampler(*front);
  const ViewLayer rear{&backSampler, 13, 1, false, 0, false, true};
  EXPECT_EQ(DrawRow(plan, {rear}, 9), (C{0, 3, 6, 3, 6, 9, 6, 9, 12}));

  // The front plane moves the other way: +2, 0, −2.
  const ViewLayer near{&frontSampler, 13, 1, false, 1000, false, false};
  EXPECT_EQ(DrawRow(plan, {rear, near}, 9), (C{104, 3, 6, 3, 106, 105, 6, 9, 12}));
  // Locked at zero parallax it lies still in every view.
  ViewLayer locked = near;
  locked.zeroLock = true;
  EXPECT_EQ(DrawRow(plan, {rear, locked}, 9), (C{0, 3, 104, 105, 106, 9, 6, 9, 12}));
  // The first layer is drawn opaque even where its alpha says transparent.
  const ViewLayer firstFront{&frontSampler, 13, 1, false, 1000, false, true};
  EXPECT_EQ(DrawRow(plan, {firstFront}, 9), (C{104, 103, 102, 107, 106, 105, 110, 109, 108}));

  // A row shorter than the plan or a view it does not have is left alone.
  CompositionRow scratch;
  ASSERT_TRUE(scratch.Allocate(9));
  C shortRow(5, 0xEE);
  DrawLayerRow(plan, 0, 2, 0, 1, firstFront, scratch, shortRow);
  C fullRow(9, 0xEE);
  DrawLayerRow(plan, 1, 0, 0, 1, firstFront, scratch, fullRow);
  EXPECT_EQ(shortRow, C(5, 0xEE));
  EXPECT_EQ(fullRow, C(9, 0xEE));
}

TEST(DrawLayerRow, ADepthMapLayerFillsItsGapsButNotItsHoles) {
  const ViewPlan plan = ViewPlan::Build(kThreeViews);
  auto back = Layer(13, 0, {});
  // Seven columns stretched over 13: input column x lands on widened 2x.
  // Pixel 3 is transparent.
  auto mapped = Layer(7, 200, {1, 2, 4, 5}, std::vector<int>(7, 128));
  LayerSampler backSampler(*back), mappedSampler(*mapped);
  CompositionRow scratch;
  ASSERT_TRUE(scratch.Allocate(9));
  C output(9, 0);
  for (int view = 0; view < 3; ++view)
    DrawLayerRow(plan, 0, view, 0, 1, {&backSampler, 13, 1, false, 0, false, true}, scratch,
                 output);
  // View 1 moves nothing: samples 1, 2, 4, 5 land on cells 0, 2, 6, 8; cell 1
  // and cell 7 are filled from their right-hand neighbours, cells 3 to 5
  // stay open where the layer has its hole.
  DrawLayerRow(plan, 0, 1, 0, 1, {&mappedSampler, 7, 1, true, 0, false, false}, scratch, output);
  EXPECT_EQ(output, (C{0, 202, 6, 3, 6, 9, 6, 205, 12}));
}

// With a flat depth map and a one-to-one stretch, a depth-mapped layer must
// land exactly where the same layer at the matching fixed depth does.
TEST(DrawLayerRow, AFlatDepthMapDrawsLikeAFixedDepth) {
  for (int boost : {1, 2, 3})
    for (int views : {2, 3, 5})
      for (auto [forward, rear] : {std::pair{3, 1}, std::pair{0, 4}, std::pair{5, 5}})
        for (auto [depth, value] : {std::pair{0, 0}, std::pair{1000, 255}}) {
          SCOPED_TRACE(::testing::Message() << "b" << boost << " n" << views << " F" << forward
                                            << " R" << rear << " d" << depth);
          const int width = 17;
          const ViewPlan plan = ViewPlan::Build({.viewCount = views,
                                                 .boost = boost,
                                                 .contentWidth = width,
                                                 .scaleWidth = width,
                                                 .forward = forward,
                                                 .rear = rear});
          const int layerWidth = static_cast<int>(plan.widenedLast) + 1;
          auto back = Layer(layerWidth, 0, {});
          auto layer = Layer(layerWidth, 100, {0, 2, 3, 7, 8, 9, 15, 20, 21},
                             std::vector<int>(static_cast<std::size_t>(layerWidth), value));
          LayerSampler backSampler(*back), sampler(*layer);
          const ViewLayer rear0{&backSampler, layerWidth, 1, false, 0, false, true};
          const C fixed =
              DrawRow(plan, {rear0, {&sampler, layerWidth, 1, false, depth, false, false}}, width);
          const C mapped =
              DrawRow(plan, {rear0, {&sampler, layerWidth, 1, true, 0, false, false}}, width);
          EXPECT_EQ(mapped, fixed);
          EXPECT_NE(fixed, DrawRow(plan, {rear0}, width));  // the layer shows somewhere
        }
}

}  // namespace
}  // namespace vexa::depth3d
