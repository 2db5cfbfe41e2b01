// SPDX-License-Identifier: GPL-3.0-or-later
// What both 3D engine families put where: the columns of a resampled job,
// the mark stripes in the margins, and placed or cropped pictures, pinned to
// the pixel (RunBothFamilies also checks the families agree).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/format_plugins.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/engine_scenes.h"

namespace vexa::depth3d {
namespace {

using image::PackedColour;
using image::RasterImage;
using testing::TempFolder;
using namespace scenes;  // NOLINT: the scenes' layers are this file's vocabulary

constexpr PackedColour kBlack = 0x000000, kWhite = 0xFFFFFF;

class EnginePixelsTest : public ::testing::Test {
 protected:
  // Both families over `rows` with margins left, top, right, bottom.
  std::vector<std::vector<PackedColour>> Run(std::vector<RasterImage>& rows, const ViewPlan& plan,
                                             int contentHeight, std::array<int, 4> margins = {},
                                             bool marks = false) {
    const auto width = static_cast<std::int32_t>(plan.columns.size());
    ViewEngineJob job{platform_,
                      plugins_,
                      {},
                      rows,
                      plan,
                      margins[0] + width + margins[2],
                      margins[1] + contentHeight + margins[3],
                      24,
                      margins[0],
                      margins[1],
                      contentHeight};
    job.alignmentMarks = marks;
    return RunBothFamilies(job, platform_);
  }

  TempFolder folder_;
  platform::ScriptedPlatform platform_;
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

PackedColour Pixel(int x, int y) {
  return static_cast<PackedColour>(0x200000 | x | y << 8);
}

// A resampled job of two views: G = 6 grid columns over the nine content
// columns (Ws = 11 before the reduction), so column c belongs to the view of
// grid column c × 5 ÷ 8: views 0, 0, 1, 1, 0, 1, 1, 0, 1. F = R = 1 (m = 1)
// and a layer on the front plane: view 0 shifts it by +1, view 1 by −1, so
// column c shows widened column c + 2 or c, and the layer, 13 columns wide,
// is the widened width itself.
TEST_F(EnginePixelsTest, AResampledJobGivesEachColumnToTheViewOfItsGridColumn) {
  const ViewPlan plan = ViewPlan::Build({.viewCount = 2,
                                         .contentWidth = 9,
                                         .scaleWidth = 11,
                                         .forward = 1,
                                         .rear = 1,
                                         .nativeGrid = 6});
  std::vector<RasterImage> rows;
  rows.push_back(Layer(folder_, "front.tif", 13, 2, Pixel, 1000));
  const auto picture = Run(rows, plan, 2);
  ASSERT_EQ(picture.size(), 2u);
  const std::vector<int> shown = {2, 3, 2, 3, 6, 5, 6, 9, 8};
  for (int y = 0; y < 2; ++y) {
    ASSERT_EQ(picture[static_cast<std::size_t>(y)].size(), shown.size());
    for (std::size_t c = 0; c < shown.size(); ++c)
      EXPECT_EQ(picture[static_cast<std::size_t>(y)][c], Pixel(shown[c], y)) << c << "," << y;
  }
  EXPECT_TRUE(platform_.messages().empty());
}

// The stripes of every margin repeat with exactly one lenticule and start
// the lenticule's period at the content's first column; the content itself
// is left to the views. Duty 50: a period of three has one dark column in
// the middle, of four two.
TEST_F(EnginePixelsTest, MarkStripesRepeatWithOneLenticuleInEveryMargin) {
  struct Case {
    const char* name;
    ViewPlanInput plan;
    std::array<int, 4> margins;  // left, top, right, bottom
    std::string stripes;         // '#' dark, '.' light, per output column
  };
  const std::vector<Case> cases = {
      // P = 3, b = 1: a lenticule of three columns.
      {"b = 1", {.viewCount = 3, .contentWidth = 6, .scaleWidth = 6}, {4, 2, 2, 1}, "..#..#..#..#"},
      // P = 2, b = 2: four columns.
      {"b = 2",
       {.viewCount = 2, .boost = 2, .contentWidth = 8, .scaleWidth = 8},
       {2, 1, 3, 2},
       "#..##..##..##"},
      // Resampled: G = 5 over nine columns puts two grid columns, one
      // lenticule of P = 2, under four output columns; the dark stripes lie
      // over view 0 (content columns 0, 1, 4, 5, 8), the stripes continue
      // in step into the left margin.
      {"resampled",
       {.viewCount = 2, .contentWidth = 9, .scaleWidth = 11, .nativeGrid = 5},
       {3, 1, 2, 1},
       "#..##..##..##."},
  };
  constexpr PackedColour kContent = 0x123456;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempFolder folder;
    const ViewPlan plan = ViewPlan::Build(k.plan);
    std::vector<RasterImage> rows;
    rows.push_back(Layer(
        folder, "flat.tif", 5, 3, [](int, int) { return kContent; }, 500));
    const int height = 3;
    const auto picture = Run(rows, plan, height, k.margins, true);
    const int left = k.margins[0], top = k.margins[1];
    const int width = static_cast<int>(plan.columns.size());
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(top + height + k.margins[3]));
    for (std::size_t y = 0; y < picture.size(); ++y) {
      ASSERT_EQ(picture[y].size(), k.stripes.size());
      for (std::size_t x = 0; x < k.stripes.size(); ++x) {
        const bool content = static_cast<int>(x) >= left && static_cast<int>(x) < left + width &&
                             static_cast<int>(y) >= top && static_cast<int>(y) < top + height;
        const PackedColour want = content ? kContent : k.stripes[x] == '#' ? kBlack : kWhite;
        EXPECT_EQ(picture[y][x], want) << x << "," << y;
      }
    }
  }
}

// Placed pictures are stretched from their placed size and read at their
// offsets, rows counted from the top by the row offset; outside they show
// the fill colour (drawn opaque on the first layer, not at all on a later
// one), and a mask follows its picture. A job cropping to a common size
// reads each picture's top left part. Pictures read by rows (TIFF) and held
// whole (BMP) alike.
TEST_F(EnginePixelsTest, PlacedAndCommonSizedPicturesShowTheirRegion) {
  constexpr PackedColour kFill = 0xABCDEF;
  auto over = [](int x, int y) { return static_cast<PackedColour>(0x900000 | x | y << 8); };
  struct Case {
    const char* name;
    int pictureWidth, pictureHeight, contentWidth, contentHeight;
    std::function<void(RasterImage&)> place;
    int commonWidth, commonHeight;
    // The picture position content pixel (c, r) shows, or nothing for fill.
    std::function<std::optional<std::pair<int, int>>(int c, int r)> source;
  };
  const std::vector<Case> cases = {
      // Fitted into eight rows, centred: the spare −3 halves to −1, so
      // content row r shows picture row r − 1 and rows 0, 6, 7 the fill.
      {"fitted, centred", 4, 5, 4, 8, [&](RasterImage& row) { Place(row, 4, 8, 0, -1, -1, kFill); },
       0, 0,
       [](int c, int r) -> std::optional<std::pair<int, int>> {
         if (r < 1 || r > 5) return std::nullopt;
         return std::pair{c, r - 1};
       }},
      // Cropped to the last three of six columns.
      {"cropped, last part", 6, 4, 3, 4,
       [&](RasterImage& row) { Place(row, 3, 4, 3, 0, 0, kFill); }, 0, 0,
       [](int c, int r) -> std::optional<std::pair<int, int>> {
         return std::pair{c + 3, r};
       }},
      // Cropped to a common 3 × 2 out of 6 × 4: the top left part.
      {"common size", 6, 4, 3, 2, [](RasterImage&) {}, 3, 2,
       [](int c, int r) -> std::optional<std::pair<int, int>> {
         return std::pair{c, r};
       }},
  };
  for (const Case& k : cases) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(::testing::Message() << k.name << (held ? ", held whole" : ", read by rows"));
      TempFolder folder;
      const std::string ext = held ? ".bmp" : ".tif";
      std::vector<RasterImage> rows;
      for (const std::string name : {"back", "over"}) {
        if (held) {
          testing::WriteRgbBmp(folder.File(name + ext), k.pictureWidth, k.pictureHeight,
                               name == "back" ? testing::PixelFunction(Pixel) : over);
        } else {
          testing::WriteRgbTiff(folder.File(name + ext), k.pictureWidth, k.pictureHeight,
                                name == "back" ? testing::PixelFunction(Pixel) : over);
        }
        RasterImage row;
        row.fileName = folder.File(name + ext);
        row.depthMode = 1;
        row.depth = 500;
        k.place(row);
        rows.push_back(std::move(row));
      }
      // The upper layer is masked where the picture's x equals its y.
      testing::WriteGreyTiff(folder.File("over-mask.tif"), k.pictureWidth, k.pictureHeight,
                             [](int x, int y) { return x == y ? 255 : 0; });
      rows[1].transparencyMode = 1;
      rows[1].maskImage = std::make_unique<RasterImage>();
      rows[1].maskImage->fileName = folder.File("over-mask.tif");

      // Two views without travel: every view shows the same picture.
      const ViewPlan plan = ViewPlan::Build(
          {.viewCount = 2, .contentWidth = k.contentWidth, .scaleWidth = k.contentWidth});
      const auto width = static_cast<std::int32_t>(plan.columns.size());
      ViewEngineJob job{platform_,       plugins_, {}, rows, plan,           width,
                        k.contentHeight, 24,       0,  0,    k.contentHeight};
      job.commonWidth = k.commonWidth;
      job.commonHeight = k.commonHeight;
      const auto picture = RunBothFamilies(job, platform_);
      ASSERT_EQ(picture.size(), static_cast<std::size_t>(k.contentHeight));
      for (int r = 0; r < k.contentHeight; ++r) {
        for (int c = 0; c < k.contentWidth; ++c) {
          const auto at = k.source(c, r);
          PackedColour want = kFill;
          if (at)
            want = at->first == at->second ? Pixel(at->first, at->second)
                                           : over(at->first, at->second);
          EXPECT_EQ(picture[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], want)
              << c << "," << r;
        }
      }
    }
  }
  EXPECT_TRUE(platform_.messages().empty());
}

}  // namespace
}  // namespace vexa::depth3d
