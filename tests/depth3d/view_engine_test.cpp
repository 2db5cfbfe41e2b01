// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "depth3d/view_engine.h"
#include "image/format_plugins.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d {
namespace {

using image::PackedColour;
using image::RasterImage;
using testing::TempFolder;

constexpr PackedColour kKey = 0x00FF00;  // green marks a key-colour layer's holes

class ViewEngineTest : public ::testing::Test {
 protected:
  // A fixed-depth RGB layer; `mode` 3 makes kKey pixels holes.
  RasterImage Layer(const std::string& name, int width, int height,
                    const testing::PixelFunction& pixel, int depth, int mode = 0) {
    testing::WriteRgbTiff(folder_.File(name), width, height, pixel);
    RasterImage row;
    row.fileName = folder_.File(name);
    row.depthMode = 1;
    row.depth = depth;
    row.transparencyMode = static_cast<std::uint32_t>(mode);
    row.keyColour = kKey;
    return row;
  }

  int Run(std::vector<RasterImage>& rows, const ViewPlan& plan, int contentHeight,
          RasterImage& output, int marginLeft = 0, int marginTop = 0) {
    const auto width = static_cast<std::int32_t>(plan.columns.size());
    const ViewEngineJob job{platform_,
                            plugins_,
                            {},
                            rows,
                            plan,
                            width + 2 * marginLeft,
                            contentHeight + 2 * marginTop,
                            24,
                            marginLeft,
                            marginTop,
                            contentHeight};
    return InterlaceViewsInMemory(job, output);
  }

  TempFolder folder_;
  platform::ScriptedPlatform platform_;
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

// Three views, F = R = 2 (so m = 2), nine columns: every layer is 13 wide,
// the widened width, so widened column u reads input column u. View v owns
// columns v, v + 3, v + 6; a layer whose shift is s shows column c + s + 2.
// The rear plane shifts −2, 0, +2, the middle (500) never moves, the front
// plane shifts +2, 0, −2.
TEST_F(ViewEngineTest, EveryColumnShowsItsViewOfTheLayersBackToFront) {
  const ViewPlan plan = ViewPlan::Build(
      {.viewCount = 3, .contentWidth = 9, .scaleWidth = 9, .forward = 2, .rear = 2});
  auto backPixel = [](int x, int y) {
    return x == 3 ? kKey : static_cast<PackedColour>(x | y << 8);
  };
  auto keyPixel = [](int x, int y) {
    return x % 3 == 0 ? kKey : static_cast<PackedColour>(0xC00000 | x | y << 8);
  };
  auto mappedPixel = [](int x, int y) {
    return x < 4 ? kKey : static_cast<PackedColour>(0x300000 | x | y << 8);
  };
  auto alphaOf = [](int x, int) { return x < 5 ? 0 : x < 9 ? 255 : 102; };

  std::vector<RasterImage> rows;
  // Drawn opaque although its key colour would make holes: it is the first.
  rows.push_back(Layer("back.tif", 13, 2, backPixel, 0, 3));
  testing::WriteRgbaTiff(folder_.File("alpha.tif"), 13, 2, alphaOf);
  RasterImage alpha;
  alpha.fileName = folder_.File("alpha.tif");
  alpha.depthMode = 1;
  alpha.depth = 500;
  alpha.transparencyMode = 2;
  alpha.variableTransparency = 1;
  rows.push_back(std::move(alpha));
  rows.push_back(Layer("key.tif", 13, 2, keyPixel, 1000, 3));
  // Depth map: the left of the picture on the rear plane, the right on the front.
  RasterImage mapped = Layer("mapped.tif", 13, 2, mappedPixel, 0, 3);
  mapped.depthMode = 2;
  testing::WriteGreyTiff(folder_.File("mapped-depth.tif"), 13, 2,
                         [](int x, int) { return x < 6 ? 0 : 255; });
  mapped.depthImage = std::make_unique<RasterImage>();
  mapped.depthImage->fileName = folder_.File("mapped-depth.tif");
  rows.push_back(std::move(mapped));
  // An animation object of two frames, opaque at widened 6 .. 8 only: with
  // three views, views 0 and 1 draw frame 0 and view 2 frame 1.
  RasterImage object;
  object.fileName = "/// 3D Animation Object";
  for (PackedColour base : {0x0A0000u, 0x0B0000u}) {
    const std::string name = "frame" + std::to_string(base >> 16) + ".tif";
    object.children.push_back(Layer(
        name, 13, 2,
        [base](int x, int y) {
          return x >= 6 && x <= 8 ? static_cast<PackedColour>(base | x | y << 8) : kKey;
        },
        500, 3));
  }
  rows.push_back(std::move(object));

  RasterImage output;
  ASSERT_EQ(Run(rows, plan, 2, output, 1, 1), 0);
  EXPECT_TRUE(platform_.messages().empty());

  // Which input column of the depth-mapped layer each output column shows,
  // worked out by hand (−1: a hole). View 0 places columns 4, 5 at 4, 5 and
  // 6 .. 12 at 2 .. 8, the front ones winning where they overlap. View 1
  // moves nothing: input x at cell x − 2. View 2 places 4, 5 at 0, 1 and
  // 6, 7, 8 at 6, 7, 8; the gap 2 .. 5 is split at (1 + 6) ÷ 2 = 3, cell 2
  // filled from the left sample, 3 .. 5 from the right.
  const int mappedColumn[9] = {-1, -1, 5, 7, 6, 6, 10, 9, 8};
  const int rearOffset[3] = {0, 2, 4}, frontOffset[3] = {4, 2, 0};
  output.Lock();
  for (int y = 0; y < 2; ++y) {
    for (int c = 0; c < 9; ++c) {
      SCOPED_TRACE(::testing::Message() << "row " << y << " column " << c);
      const int v = c % 3;
      PackedColour expected = backPixel(c + rearOffset[v], y);
      const int ua = c + 2;
      const int a = alphaOf(ua, y);
      if (a > 0) {
        const PackedColour top = static_cast<PackedColour>((10 * ua + y) | 0x80 << 8 | 0x80 << 16);
        const int t = 255 - a;
        PackedColour mixed = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const unsigned over = (top >> shift) & 0xFF, under = (expected >> shift) & 0xFF;
          mixed |= (((255 - t) * over + t * under) / 255) << shift;
        }
        expected = mixed;
      }
      if (keyPixel(c + frontOffset[v], y) != kKey) expected = keyPixel(c + frontOffset[v], y);
      if (mappedColumn[c] >= 0) expected = mappedPixel(mappedColumn[c], y);
      if (ua >= 6 && ua <= 8) expected = (v == 2 ? 0x0B0000u : 0x0A0000u) | ua | y << 8;
      EXPECT_EQ(output.PixelAt(1 + c, 1 + y), expected);
    }
  }
  output.Unlock();

  // The window names each view and the file it reads (for an object, the
  // frame that view draws), and ends on "Saving...".
  std::vector<std::string> views, files;
  for (const platform::ProgressEvent& e : platform_.progress()) {
    if (e.kind != platform::ProgressEvent::Kind::kText) continue;
    if (e.controlId == kViewText && (views.empty() || views.back() != e.text))
      views.push_back(e.text);
    if (e.controlId == kInputText) files.push_back(e.text);
  }
  EXPECT_EQ(views.size(), 15u);  // five layers of three views
  EXPECT_EQ(views[2], "VIEW 2");
  ASSERT_EQ(files.size(), 16u);
  EXPECT_EQ(files[13], folder_.File("frame10.tif"));
  EXPECT_EQ(files[14], folder_.File("frame11.tif"));
  EXPECT_EQ(files[15], "Saving...");

  // Every input's pixels are gone again; the rows keep their names.
  for (const RasterImage& row : rows) {
    EXPECT_FALSE(row.block());
    for (const RasterImage& frame : row.children) EXPECT_FALSE(frame.block());
  }
  EXPECT_FALSE(rows[3].depthImage->block());
}

// b = 2 with two views, F = R = 1 (m = 1), eight columns: each lenticule of
// four columns holds views 0, 0, 1, 1; sub-column jj of lenticule L shows
// widened L + 2jj + s + 1, with jj mirrored by the inverted focus. A
// separator makes a second 3D image with its own slots in every lenticule.
TEST_F(ViewEngineTest, BoostSpreadsEachViewUnderTheLenticuleAndInvertedFocusMirrorsIt) {
  struct Case {
    bool invert;
    std::vector<int> widened;  // per output column
  };
  for (const Case& k :
       {Case{false, {0, 2, 2, 4, 4, 6, 6, 8}}, Case{true, {2, 0, 4, 2, 6, 4, 8, 6}}}) {
    SCOPED_TRACE(k.invert ? "inverted" : "plain");
    const ViewPlan plan = ViewPlan::Build({.viewCount = 2,
                                           .boost = 2,
                                           .invertOpticalFocus = k.invert,
                                           .contentWidth = 8,
                                           .scaleWidth = 8,
                                           .forward = 1,
                                           .rear = 1});
    std::vector<RasterImage> rows;
    rows.push_back(Layer(
        "rear.tif", 10, 1, [](int x, int) { return PackedColour(0x40 + x); }, 0));
    RasterImage output;
    ASSERT_EQ(Run(rows, plan, 1, output), 0);
    output.Lock();
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(output.PixelAt(c, 0), PackedColour(0x40 + k.widened[static_cast<std::size_t>(c)]))
          << "column " << c;
    output.Unlock();
  }

  // Two 3D images of one view each, b = 1: image 0 owns the even columns,
  // image 1 the odd ones; each image's first layer is drawn opaque, so the
  // key colour of the second image's first layer shows in column 3.
  const ViewPlan plan =
      ViewPlan::Build({.imageCount = 2, .viewCount = 1, .contentWidth = 6, .scaleWidth = 6});
  std::vector<RasterImage> rows;
  rows.push_back(Layer(
      "a.tif", 6, 1, [](int x, int) { return PackedColour(0x10 + x); }, 0, 3));
  RasterImage separator;
  separator.fileName = "*** New 3D Image ***";
  rows.push_back(std::move(separator));
  rows.push_back(Layer(
      "b.tif", 6, 1, [](int x, int) { return x == 3 ? kKey : PackedColour(0x20 + x); }, 0, 3));
  RasterImage output;
  ASSERT_EQ(Run(rows, plan, 1, output), 0);
  output.Lock();
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(output.PixelAt(c, 0), c == 3 ? kKey : PackedColour((c % 2 ? 0x20 : 0x10) + c))
        << "column " << c;
  output.Unlock();
}

// A plain layer is the same picture in every view, and neighbouring views
// share an animation object's frame: each picture is read once for them
// all. Every file is removed right after the first row drawn from it, so a
// second reading would fail the job. Five views of an object with three
// frames draw frames 0, 0, 1, 2, 2.
TEST_F(ViewEngineTest, EachPictureIsReadOnceForAllTheViewsThatDrawIt) {
  const ViewPlan plan = ViewPlan::Build({.viewCount = 5, .contentWidth = 5, .scaleWidth = 5});
  std::vector<RasterImage> rows;
  rows.push_back(Layer(
      "back.tif", 5, 2, [](int x, int) { return PackedColour(0x100000 | x); }, 0));
  RasterImage object;
  object.fileName = "/// 3D Animation Object";
  for (int f = 0; f < 3; ++f) {
    object.children.push_back(Layer(
        "frame" + std::to_string(f) + ".tif", 5, 2,
        [f](int x, int) { return PackedColour((0x20 + f) << 16 | x); }, 500));
  }
  rows.push_back(std::move(object));
  // Two rows per view: the back layer's views pump 1 .. 10, the object's
  // views 11 .. 20 (frame 0 from 11, frame 1 from 15, frame 2 from 17).
  platform_.OnPump([this](int pump) {
    const char* drawn = pump == 1    ? "back.tif"
                        : pump == 11 ? "frame0.tif"
                        : pump == 15 ? "frame1.tif"
                        : pump == 17 ? "frame2.tif"
                                     : nullptr;
    if (drawn) std::remove(folder_.File(drawn).c_str());
  });
  RasterImage output;
  ASSERT_EQ(Run(rows, plan, 2, output), 0);
  EXPECT_TRUE(platform_.messages().empty());
  output.Lock();
  const int frameOfView[5] = {0, 0, 1, 2, 2};
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(output.PixelAt(c, 1), PackedColour((0x20 + frameOfView[c]) << 16 | c)) << c;
  output.Unlock();
  for (const RasterImage& row : rows) {
    EXPECT_FALSE(row.block());
    for (const RasterImage& frame : row.children) EXPECT_FALSE(frame.block());
  }
}

TEST_F(ViewEngineTest, AnUnreadableInputOrDepthMapStopsTheJobWithItsRowSelected) {
  const ViewPlan plan = ViewPlan::Build(
      {.viewCount = 2, .contentWidth = 4, .scaleWidth = 4, .forward = 1, .rear = 1});
  for (const bool brokenDepthMap : {false, true}) {
    SCOPED_TRACE(brokenDepthMap ? "depth map" : "picture");
    platform::ScriptedPlatform platform;
    image::FormatPlugins plugins{platform, std::string(VEXA_BIN_DIR) + "/"};
    std::vector<RasterImage> rows;
    rows.push_back(Layer(
        "back.tif", 6, 2, [](int x, int) { return PackedColour(x); }, 0));
    RasterImage second = Layer(
        "second.tif", 6, 2, [](int x, int) { return PackedColour(x); }, 500);
    const std::string broken = folder_.File(brokenDepthMap ? "second-depth.tif" : "second.tif");
    testing::WriteText(broken, "II*\0 truncated");
    if (brokenDepthMap) {
      second.depthMode = 2;
      second.depthImage = std::make_unique<RasterImage>();
      second.depthImage->fileName = broken;
    }
    rows.push_back(std::move(second));

    RasterImage output;
    const auto width = static_cast<std::int32_t>(plan.columns.size());
    const ViewEngineJob job{platform, plugins, {}, rows, plan, width, 2, 24, 0, 0, 2};
    EXPECT_EQ(InterlaceViewsInMemory(job, output), 1);
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].text, "Error processing file: " + broken + "!");
    EXPECT_EQ(platform.selectedRows(), std::vector<int>{1});
    EXPECT_FALSE(output.block());
    for (const RasterImage& row : rows) EXPECT_FALSE(row.block());
    EXPECT_FALSE(rows[0].failed);
  }
}

TEST_F(ViewEngineTest, AnOutputTooLargeForMemoryIsReportedBeforeAnyInputIsRead) {
  const ViewPlan plan = ViewPlan::Build(
      {.viewCount = 2, .contentWidth = 4, .scaleWidth = 4, .forward = 1, .rear = 1});
  std::vector<RasterImage> rows;
  rows.push_back(Layer(
      "back.tif", 6, 2, [](int x, int) { return PackedColour(x); }, 0));
  RasterImage output;
  const ViewEngineJob job{platform_, plugins_, {}, rows, plan, 1 << 30, 1 << 30, 24, 0, 0, 2};
  EXPECT_EQ(InterlaceViewsInMemory(job, output), 1);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text, "Could not allocate memory for the output image!");
  EXPECT_TRUE(platform_.progress().empty());
  EXPECT_FALSE(output.block());
  EXPECT_EQ(rows[0].width, 0);  // not even its header was read
}

TEST_F(ViewEngineTest, AbortIsTestedAfterEveryRowAndOnlyAConfirmedOneStops) {
  const ViewPlan plan = ViewPlan::Build(
      {.viewCount = 2, .contentWidth = 4, .scaleWidth = 4, .forward = 1, .rear = 1});
  for (const platform::Button answer : {platform::Button::kYes, platform::Button::kNo}) {
    const bool stops = answer == platform::Button::kYes;
    SCOPED_TRACE(stops ? "confirmed" : "declined");
    platform::ScriptedPlatform platform;
    image::FormatPlugins plugins{platform, std::string(VEXA_BIN_DIR) + "/"};
    std::vector<RasterImage> rows;
    rows.push_back(Layer(
        "back.tif", 6, 3, [](int x, int) { return PackedColour(x); }, 0));
    // Cancel is pressed while the second row of the first view is drawn.
    platform.OnPump([&platform](int pump) {
      if (pump == 2) platform.RaiseAbort();
    });
    platform.Answer(answer);
    RasterImage output;
    const ViewEngineJob job{platform, plugins, {}, rows, plan, 4, 3, 24, 0, 0, 3};
    EXPECT_EQ(InterlaceViewsInMemory(job, output), stops ? 1 : 0);
    EXPECT_EQ(platform.pendingAnswers(), 0u);
    // A confirmed abort stops right after that row; a declined one draws
    // every row of both views.
    EXPECT_EQ(platform.pumpCount(), stops ? 2 : 6);
    EXPECT_EQ(static_cast<bool>(output.block()), !stops);
    EXPECT_FALSE(rows[0].block());
  }
}

}  // namespace
}  // namespace vexa::depth3d
