// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/geometry_3d.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "image/format_plugins.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d {
namespace {

using image::RasterImage;

core::ProcessSettings Settings(double lineScreen, int views, double width, double height) {
  core::ProcessSettings s = core::ZeroSettings();
  core::ApplyDefaults(s);
  s.lineScreen = s.lineScreenY = lineScreen;
  s.viewCount = views;
  s.outputWidth = width;
  s.outputHeight = height;
  s.forwardSeparation = s.rearSeparation = 0;
  s.resampleOutput = 0;
  s.generateViewFiles = 0;
  return s;
}

TEST(Derive3DGeometry, WorkedExamples) {
  struct Case {
    const char* what;
    core::ProcessSettings settings;
    int images, boost;
    double ppu;
    int scaleWidth, contentWidth, contentHeight, forward, rear, grid;
    double actualWidth;
  };
  core::ProcessSettings travels = Settings(20, 5, 1, 1);
  travels.forwardSeparation = 0.5;
  travels.rearSeparation = 0.25;
  core::ProcessSettings views = Settings(20, 5, 1.03, 1);
  views.generateViewFiles = 1;
  core::ProcessSettings boosted = Settings(10, 4, 1.15, 0.5);
  boosted.forwardSeparation = 1;
  core::ProcessSettings resampled = Settings(20, 5, 1.03, 1);
  resampled.resampleOutput = 1;
  resampled.resamplePpi = 300;
  core::ProcessSettings resampledBoost = resampled;
  const Case cases[] = {
      // Two 3D images of 5 views at 20 lpi: 200 ppi, lenticules of 10 slots;
      // 206 columns keep 20 whole lenticules.
      {"two images", Settings(20, 5, 1.03, 1), 2, 1, 200, 206, 200, 200, 0, 0, 0, 1.0},
      // Forward 0.5, rear 0.25 at 100 ppi: F = floor(25 + 0.4999), R = floor(12.5 + 0.4999).
      {"half travels", travels, 1, 1, 100, 100, 100, 100, 25, 12, 0, 1.0},
      // View files keep the width as it was asked.
      {"view files", views, 1, 1, 100, 103, 103, 100, 0, 0, 0, 1.03},
      // b = 2 at 40 ppi: 92 columns, 11 lenticules of 8; F = floor(2 × 40 × 0.5 + 0.4999).
      {"boost", boosted, 1, 2, 40, 92, 88, 40, 40, 0, 0, 1.1},
      // Resampled: 300 ppi, whole lenticules of the asked line screen
      // (floor(20.6) / 20 in), G = 5 × 20 × 1.0 view columns.
      {"resampled", resampled, 1, 1, 300, 309, 300, 300, 0, 0, 100, 1.0},
      // The same at b = 2: the output holds 600 pixels per inch.
      {"resampled, b = 2", resampledBoost, 1, 2, 300, 618, 600, 600, 0, 0, 100, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Geometry3D g;
    ASSERT_EQ(Derive3DGeometry(c.settings, c.images, c.boost, g), Fit3D::kFits);
    EXPECT_DOUBLE_EQ(g.job.pixelsPerUnit, c.ppu);
    EXPECT_EQ(g.job.imageCount, c.settings.viewCount);
    EXPECT_EQ(g.job.scaleWidth, c.scaleWidth);
    EXPECT_EQ(g.job.contentWidth, c.contentWidth);
    EXPECT_EQ(g.job.contentHeight, c.contentHeight);
    EXPECT_EQ(g.forward, c.forward);
    EXPECT_EQ(g.rear, c.rear);
    EXPECT_EQ(g.Margin(), std::max(c.forward, c.rear));
    EXPECT_EQ(g.nativeGrid, c.grid);
    EXPECT_DOUBLE_EQ(g.job.actualWidth, c.actualWidth);
    EXPECT_DOUBLE_EQ(g.FileDensity(), c.boost * c.ppu);
  }
}

TEST(Derive3DGeometry, SizesThatCannotBePicturesAreRefused) {
  Geometry3D g;
  EXPECT_EQ(Derive3DGeometry(Settings(20, 5, 1e9, 1), 1, 1, g), Fit3D::kTooLarge);
  EXPECT_EQ(Derive3DGeometry(Settings(20, 5, 1, 1e12), 1, 1, g), Fit3D::kTooLarge);
  // 0.05 in at 100 ppi: 5 columns, less than one lenticule of 2 × 5 slots.
  EXPECT_EQ(Derive3DGeometry(Settings(10, 5, 0.05, 1), 2, 1, g), Fit3D::kBelowOneLenticule);
  // One view: no division by zero, a plan without parallax.
  core::ProcessSettings one = Settings(20, 1, 1, 1);
  one.forwardSeparation = 1;
  ASSERT_EQ(Derive3DGeometry(one, 1, 1, g), Fit3D::kFits);
  const ViewPlan plan = g.Plan(false);
  ASSERT_EQ(plan.shifts.size(), 1u);
  EXPECT_EQ(plan.shifts[0].front, 0);
  EXPECT_EQ(plan.shifts[0].rear, 0);
}

// Memory favours the output held whole unless the inputs read whole weigh
// more than the output and the largest of them together.
TEST(KeepAllInputsOpen, WeighsTheOutputAgainstWhatTheInputsNeedByRows) {
  testing::TempFolder folder;
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  auto rowsOf = [&](const std::string& extension) {
    std::vector<RasterImage> rows;
    for (int i = 0; i < 3; ++i) {
      const std::string name = folder.File("l" + std::to_string(i) + extension);
      if (extension == ".bmp") {
        testing::WriteRgbBmp(name, 60, 60,
                             [](int x, int) { return static_cast<std::uint32_t>(x); });
      } else {
        testing::WriteRgb(name, 60, 60);
      }
      RasterImage row;
      row.fileName = name;
      rows.push_back(std::move(row));
    }
    return rows;
  };
  Geometry3D small;
  small.job.contentWidth = small.job.contentHeight = 10;
  std::vector<RasterImage> bmps = rowsOf(".bmp");
  std::vector<RasterImage> tiffs = rowsOf(".tif");
  // Three whole 60 × 60 pictures outweigh a 10 × 10 output and one of them.
  EXPECT_FALSE(KeepAllInputsOpen(small, bmps, plugins));
  // Read by rows they need three rows only.
  EXPECT_TRUE(KeepAllInputsOpen(small, tiffs, plugins));
  // Masks read whole weigh in too: three of them tip the balance back.
  for (int i = 0; i < 3; ++i) {
    tiffs[static_cast<std::size_t>(i)].maskImage = std::make_unique<RasterImage>();
    tiffs[static_cast<std::size_t>(i)].maskImage->fileName =
        bmps[static_cast<std::size_t>(i)].fileName;
  }
  EXPECT_FALSE(KeepAllInputsOpen(small, tiffs, plugins));
}

// The views are held together when all S × n of them and the largest input
// (its mask included) fit the budget, to the byte; CMYK views weigh 4 bytes
// a pixel; a size whose product would pass 64 bits never fits.
TEST(HoldAllViews, WeighsEveryViewAndTheLargestInputAgainstTheBudget) {
  testing::TempFolder folder;
  platform::ScriptedPlatform platform;
  image::FormatPlugins plugins(platform, std::string(VEXA_BIN_DIR) + "/");
  std::vector<RasterImage> rows(2);
  rows[0].fileName = folder.File("small.bmp");
  rows[1].fileName = folder.File("large.bmp");
  testing::WriteRgbBmp(rows[0].fileName, 10, 10, [](int, int) { return 0u; });
  testing::WriteRgbBmp(rows[1].fileName, 20, 10, [](int, int) { return 0u; });
  rows[1].maskImage = std::make_unique<RasterImage>();
  rows[1].maskImage->fileName = rows[0].fileName;
  const std::uint64_t largest =
      rows[1].MemoryFootprint(plugins, false) + rows[0].MemoryFootprint(plugins, false);
  ASSERT_GT(largest, 0u);

  struct Case {
    const char* what;
    std::int32_t images, views, width, height, bits;
    std::uint64_t viewBytes;  // one view
  };
  const Case cases[] = {{"RGB", 2, 4, 30, 20, 24, 30 * 20 * 3},
                        {"CMYK", 1, 5, 30, 20, 32, 30 * 20 * 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Geometry3D geometry;
    geometry.images = c.images;
    geometry.views = c.views;
    geometry.job.contentWidth = c.width;
    geometry.job.contentHeight = c.height;
    geometry.job.bitsPerPixel = c.bits;
    const std::uint64_t needed =
        static_cast<std::uint64_t>(c.images * c.views) * c.viewBytes + largest;
    EXPECT_TRUE(HoldAllViews(geometry, rows, plugins, needed));
    EXPECT_FALSE(HoldAllViews(geometry, rows, plugins, needed - 1));
  }
  Geometry3D huge;
  huge.images = 1 << 20;
  huge.views = 1 << 20;
  huge.job.contentWidth = huge.job.contentHeight = 1 << 30;
  EXPECT_FALSE(HoldAllViews(huge, rows, plugins, std::numeric_limits<std::uint64_t>::max()));
}

}  // namespace
}  // namespace vexa::depth3d
