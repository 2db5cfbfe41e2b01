// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/composition_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "image/packed_colour.h"
#include "image/process_record.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d {
namespace {

using image::PackedColour;
using image::PackRgb;
using image::RasterImage;

// ---- Scale and shifts -------------------------------------------------------------

TEST(PreviewScaleTest, AnEightByTenInchOutputOnA1280By1024Screen) {
  const PreviewScale s = ScaleForScreen(1280, 1024, 8, 10, 1, 1, 5);
  EXPECT_DOUBLE_EQ(s.pixelsPerUnit, 102.4);  // min(160, 102.4)
  EXPECT_EQ(s.width, 819);
  EXPECT_EQ(s.height, 1024);
  EXPECT_EQ(s.forward, 10);  // floor(1 × 102.4 × 0.5 ÷ 5 + 0.4999)
  EXPECT_EQ(s.rear, 10);
  EXPECT_EQ(s.margin, 10);

  const PreviewScale uneven = ScaleForScreen(1280, 1024, 8, 10, 0.5, 1.5, 4);
  EXPECT_EQ(uneven.forward, 6);  // 6.4
  EXPECT_EQ(uneven.rear, 19);    // 19.2
  EXPECT_EQ(uneven.margin, 19);

  // No size to show: nothing, rather than a conversion out of range.
  for (const PreviewScale& none :
       {ScaleForScreen(1280, 1024, 0, 10, 1, 1, 5), ScaleForScreen(1280, 1024, -8, 10, 1, 1, 5),
        ScaleForScreen(0, 1024, 8, 10, 1, 1, 5), ScaleForScreen(1280, 1024, 8, 1e-300, 1, 1, 5)}) {
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
  }
}

struct PairShiftCase {
  std::int32_t forward, rear;
};

class PairShifts : public ::testing::TestWithParam<PairShiftCase> {};

// The pair's plan is the two-view plan of the engines: its last view is
// picture A's shift and its first view picture B's, for every depth.
TEST_P(PairShifts, TheTwoViewsOfThePlanAreThePreviewShifts) {
  const auto [f, r] = GetParam();
  PreviewScale scale;
  scale.width = 50;
  scale.height = 2;
  scale.forward = f;
  scale.rear = r;
  scale.margin = std::max(f, r);
  const ViewPlan plan = PreviewPlan(scale);
  ASSERT_EQ(plan.shifts.size(), 2u);
  EXPECT_EQ(plan.margin, scale.margin);
  EXPECT_EQ(plan.widenedLast, 49 + 2 * scale.margin);
  for (std::int32_t d = 0; d <= 1000; d += 50) {
    EXPECT_EQ(plan.shifts[1].OfDepth(d, false), ((-r - f) * d) / 1000 + r) << d;
    EXPECT_EQ(plan.shifts[0].OfDepth(d, false), ((f + r) * d) / 1000 - r) << d;
    EXPECT_EQ(plan.shifts[1].OfDepth(d, true), 0);
  }
  for (std::int32_t z = 0; z <= 2550; z += 85) {
    EXPECT_EQ(plan.shifts[1].OfSampleDepth(z), ((-r - f) * z) / 2550 + r) << z;
    EXPECT_EQ(plan.shifts[0].OfSampleDepth(z), ((f + r) * z) / 2550 - r) << z;
  }
  // Both pictures cover every column.
  for (const auto& columns : plan.columnsOf) EXPECT_EQ(columns.size(), 50u);
}

INSTANTIATE_TEST_SUITE_P(CompositionPreview, PairShifts,
                         ::testing::Values(PairShiftCase{10, 10}, PairShiftCase{7, 3},
                                           PairShiftCase{0, 5}, PairShiftCase{6, 19}),
                         [](const auto& info) {
                           return "F" + std::to_string(info.param.forward) + "R" +
                                  std::to_string(info.param.rear);
                         });

TEST(PreviewScaleTest, DepthFiveHundredIsFlatAndTheFrontPlaneMovesTenEachWay) {
  const ViewPlan plan = PreviewPlan(ScaleForScreen(1280, 1024, 8, 10, 1, 1, 5));
  EXPECT_EQ(plan.shifts[1].OfDepth(500, false), 0);
  EXPECT_EQ(plan.shifts[0].OfDepth(500, false), 0);
  EXPECT_EQ(plan.shifts[1].OfDepth(1000, false), -10);  // sA
  EXPECT_EQ(plan.shifts[0].OfDepth(1000, false), 10);   // sB
  EXPECT_EQ(plan.shifts[1].OfDepth(0, false), 10);
  EXPECT_EQ(plan.shifts[0].OfDepth(0, false), -10);
}

TEST(PreviewSequenceTest, ImagesRowsObjectsAndTheViewSlider) {
  std::vector<RasterImage> rows(6);
  rows[0].fileName = "/a.tif";
  rows[1].fileName = "*** New 3D Image ***";
  rows[2].fileName = "/b.tif";
  rows[3].fileName = "/// 3D Animation Object (double click to expand) ///";
  rows[4].fileName = "*** New 3D Image ***";
  rows[5].fileName = "/c.tif";
  EXPECT_EQ(ImageCountOf(rows), 3);
  EXPECT_EQ(RowsOfImage(rows, 0), (std::pair<std::size_t, std::size_t>{0, 1}));
  EXPECT_EQ(RowsOfImage(rows, 1), (std::pair<std::size_t, std::size_t>{2, 4}));
  EXPECT_EQ(RowsOfImage(rows, 2), (std::pair<std::size_t, std::size_t>{5, 6}));
  EXPECT_FALSE(HasAnimationObject(rows, 0));
  EXPECT_TRUE(HasAnimationObject(rows, 1));
  EXPECT_FALSE(HasAnimationObject(rows, 2));
  EXPECT_EQ(ViewSliderPosition(3, 5), 3);
  EXPECT_EQ(ViewSliderPosition(9, 5), 5);
  EXPECT_EQ(ViewSliderPosition(-2, 5), 1);
  EXPECT_EQ(ViewSliderPosition(std::nan(""), 5), 1);
}

TEST(PreviewSequenceTest, ThePictureSitsCentredWithItsTopOnAnEvenRowPlusTheOffset) {
  EXPECT_EQ(PreviewOrigin(1280, 1024, 819, 1024, 0), (std::pair<int, int>{230, 0}));
  EXPECT_EQ(PreviewOrigin(1280, 1024, 819, 1024, 1), (std::pair<int, int>{230, 1}));
  EXPECT_EQ(PreviewOrigin(100, 100, 40, 50, 0), (std::pair<int, int>{30, 24}));  // 25 → 24
  EXPECT_EQ(PreviewOrigin(100, 100, 40, 50, 1), (std::pair<int, int>{30, 25}));
  EXPECT_EQ(PreviewOrigin(100, 100, 40, 130, 0), (std::pair<int, int>{30, -16}));  // −15 → −16
}

// ---- Rendering small scenes ---------------------------------------------------------

// A screen of 40 × 10 pixels and an output of 4 × 1 inches: ppu' 10, W' 40,
// H' 10; forward and rear 2 inches over 5 views: F' = R' = 2, m' = 2. The
// pictures are 44 columns wide, as wide as the widened width, so widened
// column u samples input column u: output column c of a layer shifted by s
// shows input column c + s + 2.
class CompositionPreviewTest : public ::testing::Test {
 protected:
  CompositionPreviewTest() {
    core::ApplyDefaults(settings_);
    settings_.outputWidth = 4;
    settings_.outputHeight = 1;
    settings_.forwardSeparation = settings_.rearSeparation = 2;
    settings_.viewCount = 5;
    testing::WriteRgbTiff(folder_.File("back.tif"), 44, 10, Back);
    // Black is the key colour a new layer takes: only columns 10 to 13 show.
    const auto block = [](int x, int) { return x >= 10 && x <= 13 ? 0xFFFFFFu : 0u; };
    testing::WriteRgbTiff(folder_.File("front.tif"), 44, 10, block);
    testing::WriteRgbTiff(folder_.File("mapped.tif"), 44, 10, block);
    testing::WriteGreyTiff(folder_.File("mapped-depth.tif"), 44, 10, [](int, int) { return 255; });
    testing::WriteRgbTiff(folder_.File("blank.tif"), 44, 10, [](int, int) { return 0u; });
    testing::WriteRgbTiff(folder_.File("red.tif"), 44, 10, [](int, int) { return 0x0000FFu; });
  }

  static PackedColour Back(int x, int y) {
    return PackRgb(static_cast<std::uint8_t>(5 * x), 100, static_cast<std::uint8_t>(10 * y));
  }

  // One row per letter: 'b' back.tif, 'f' front.tif, 'd' mapped.tif (a depth
  // map, all white: the front plane), 'r' red.tif, 'o' an animation object
  // whose first frame is blank and second the front block, '*' a separator.
  std::vector<RasterImage> Rows(const std::string& kinds) {
    std::vector<RasterImage> rows;
    for (char k : kinds) {
      RasterImage row;
      if (k == '*') {
        row.fileName = "*** New 3D Image ***";
      } else if (k == 'o') {
        row.fileName = "/// 3D Animation Object (double click to expand) ///";
        row.children.resize(2);
        row.children[0].fileName = folder_.File("blank.tif");
        row.children[1].fileName = folder_.File("front.tif");
      } else {
        const char* name = k == 'b'   ? "back.tif"
                           : k == 'f' ? "front.tif"
                           : k == 'd' ? "mapped.tif"
                                      : "red.tif";
        row.fileName = folder_.File(name);
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  int Render(std::vector<RasterImage>& rows, RasterImage& picture, PreviewType type,
             std::int32_t image = 0, std::int32_t view = 0) {
    const PreviewJob job{platform_, plugins_, {}, rows, settings_, image, view, type, 40, 10};
    return RenderCompositionPreview(job, picture);
  }

  testing::TempFolder folder_;
  platform::ScriptedPlatform platform_;
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
  core::ProcessSettings settings_ = core::ZeroSettings();
};

struct SceneCase {
  const char* name;
  const char* kinds;
  std::int32_t view;   // the view animation objects draw
  int backA, backB;    // input column of the background = c + back
  int whiteA, whiteB;  // first column of the white block (4 wide), -1 none
};

class PreviewScenes : public CompositionPreviewTest,
                      public ::testing::WithParamInterface<SceneCase> {};

// The interlaced picture keeps picture A (the last view) in its even rows and
// takes picture B (the first view) in its odd rows, so both show in one.
TEST_P(PreviewScenes, EachPictureShowsItsViewAtThePreviewShifts) {
  const SceneCase& c = GetParam();
  std::vector<RasterImage> rows = Rows(c.kinds);
  RasterImage picture;
  ASSERT_EQ(Render(rows, picture, PreviewType::kInterlaced, 0, c.view), 0);
  ASSERT_TRUE(picture.block());
  EXPECT_EQ(picture.width, 40);
  EXPECT_EQ(picture.height, 10);
  picture.Lock();
  for (int y = 0; y < 10; ++y) {
    const bool a = y % 2 == 0;
    const int back = a ? c.backA : c.backB;
    const int white = a ? c.whiteA : c.whiteB;
    for (int x = 0; x < 40; ++x) {
      const bool inBlock = white >= 0 && x >= white && x < white + 4;
      const PackedColour expected = inBlock ? 0xFFFFFFu : Back(x + back, y);
      ASSERT_EQ(picture.PixelAt(x, y), expected) << "column " << x << " row " << y;
    }
  }
  picture.Unlock();
  EXPECT_TRUE(platform_.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    CompositionPreview, PreviewScenes,
    ::testing::Values(
        // Back at depth 0 (sA = 2, sB = −2), front at 1000 (sA = −2, sB = 2).
        SceneCase{"FixedLayers", "bf", 0, 4, 0, 10, 6},
        // A front layer whose depth map puts it on the front plane: the same
        // block; the back is the one fixed layer, at 500, flat.
        SceneCase{"DepthMappedFront", "bd", 0, 2, 2, 10, 6},
        SceneCase{"OneLayerIsFlat", "b", 0, 2, 2, -1, -1},
        // The object lies at 750 between the back (500) and the front plane:
        // sA = −1, sB = 1. View 4 draws the second frame, view 0 the blank one.
        SceneCase{"AnimationObjectLastView", "bo", 4, 2, 2, 9, 7},
        SceneCase{"AnimationObjectFirstView", "bo", 0, 2, 2, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompositionPreviewTest, OnlyTheChosenImageIsRendered) {
  std::vector<RasterImage> rows = Rows("r*bf");
  RasterImage picture;
  ASSERT_EQ(Render(rows, picture, PreviewType::kInterlaced, 1), 0);
  picture.Lock();
  EXPECT_EQ(picture.PixelAt(0, 0), Back(4, 0));
  EXPECT_EQ(picture.PixelAt(6, 1), 0xFFFFFFu);
  picture.Unlock();
}

TEST_F(CompositionPreviewTest, AnAnaglyphOfPureRedIsEvenGrey) {
  std::vector<RasterImage> rows = Rows("r");
  RasterImage picture;
  ASSERT_EQ(Render(rows, picture, PreviewType::kAnaglyph), 0);
  picture.Lock();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(picture.PixelAt(x, y), PackRgb(85, 85, 85));
  picture.Unlock();
}

TEST_F(CompositionPreviewTest, AnAnaglyphPutsTheLastViewInRedAndTheFirstInGreenAndBlue) {
  std::vector<RasterImage> rows = Rows("bf");
  RasterImage picture;
  ASSERT_EQ(Render(rows, picture, PreviewType::kAnaglyph), 0);
  picture.Lock();
  const auto grey = [](PackedColour c) {
    return ((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF)) / 3;
  };
  for (int x : {0, 7, 11, 39}) {
    const PackedColour a = x >= 10 && x <= 13 ? 0xFFFFFFu : Back(x + 4, 3);
    const PackedColour b = x >= 6 && x <= 9 ? 0xFFFFFFu : Back(x, 3);
    EXPECT_EQ(picture.PixelAt(x, 3), grey(a) | grey(b) << 8 | grey(b) << 16) << x;
  }
  picture.Unlock();
}

TEST_F(CompositionPreviewTest, ProgressCountsTheLayersAndNamesEach) {
  std::vector<RasterImage> rows = Rows("bf");
  RasterImage picture;
  ASSERT_EQ(Render(rows, picture, PreviewType::kAnaglyph), 0);
  std::vector<std::string> names;
  int totalHigh = -1;
  for (const platform::ProgressEvent& e : platform_.progress()) {
    if (e.kind == platform::ProgressEvent::Kind::kOpen) {
      EXPECT_EQ(e.layoutId, kPreviewProgressLayout);
    }
    if (e.kind == platform::ProgressEvent::Kind::kText && e.controlId == kPreviewText)
      names.push_back(e.text);
    if (e.kind == platform::ProgressEvent::Kind::kRange && e.controlId == kPreviewTotalBar)
      totalHigh = e.high;
  }
  EXPECT_EQ(totalHigh, 2);
  EXPECT_EQ(names, (std::vector<std::string>{folder_.File("back.tif"), folder_.File("front.tif")}));
}

// ---- Failures ---------------------------------------------------------------------

TEST_F(CompositionPreviewTest, APictureTooLargeForMemoryIsReportedAsACreationError) {
  std::vector<RasterImage> rows = Rows("b");
  settings_.outputWidth = settings_.outputHeight = 1;
  RasterImage picture;
  const PreviewJob job{platform_, plugins_, {}, rows, settings_, 0, 0, PreviewType::kAnaglyph,
                       4e6,       4e6};
  EXPECT_EQ(RenderCompositionPreview(job, picture), 1);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text, "Could not allocate memory for the output image!");
  EXPECT_EQ(platform_.messages()[0].caption, "Createtion Error!");
  EXPECT_FALSE(picture.block());
}

TEST_F(CompositionPreviewTest, AnUnreadableLayerIsNamedItsRowSelectedAndNothingShown) {
  // A PNG cut inside its pixel data: its header reads, its rows do not.
  const std::string cut = folder_.File("cut.png");
  std::filesystem::copy_file(std::string(VEXA_SAMPLES_DIR) + "/png/bad/truncated_end_chunk.png",
                             cut);
  std::vector<RasterImage> rows = Rows("bf");
  rows[1].fileName = cut;
  RasterImage picture;
  EXPECT_EQ(Render(rows, picture, PreviewType::kAnaglyph), 1);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text, "Error processing file: " + cut + "!");
  EXPECT_EQ(platform_.messages()[0].caption, "ERROR!");
  EXPECT_EQ(platform_.selectedRows(), std::vector<int>{1});
  EXPECT_FALSE(picture.block());
  EXPECT_FALSE(rows[0].Streaming() || rows[0].block()) << "every layer is released";
}

TEST_F(CompositionPreviewTest, AbortIsHeardAfterTheLayerAndStopsThePreview) {
  std::vector<RasterImage> rows = Rows("bf");
  // Cancel is pressed while the first layer is drawn, in both runs.
  platform_.OnPump([this](int pump) {
    if (pump == 1 || pump == 2) platform_.RaiseAbort();
  });
  platform_.Answer(platform::Button::kYes);  // "Are you sure you want to abort?"
  RasterImage picture;
  EXPECT_EQ(Render(rows, picture, PreviewType::kAnaglyph), 1);
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
  EXPECT_FALSE(picture.block());
  for (const platform::ProgressEvent& e : platform_.progress())
    EXPECT_NE(e.text, folder_.File("front.tif")) << "the second layer was never started";

  // No: the preview goes on to the end.
  platform_.Answer(platform::Button::kNo);
  EXPECT_EQ(Render(rows, picture, PreviewType::kAnaglyph), 0);
  EXPECT_TRUE(picture.block());
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
}

TEST_F(CompositionPreviewTest, AFailedPreparationShowsNothing) {
  std::vector<RasterImage> rows = Rows("b**f");
  RasterImage picture;
  EXPECT_EQ(Render(rows, picture, PreviewType::kAnaglyph), 1);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].caption, "File Error!");
  EXPECT_FALSE(picture.block());
}

// ---- Saving -------------------------------------------------------------------------

TEST_F(CompositionPreviewTest, TheSavedPictureCarriesThePreviewRecordAtThePreviewResolution) {
  std::vector<RasterImage> rows = Rows("bf");
  RasterImage picture;
  ASSERT_EQ(Render(rows, picture, PreviewType::kInterlaced), 0);
  const PreviewScale scale = ScaleForScreen(40, 10, 4, 1, 2, 2, 5);
  const std::string name = folder_.File("preview.tif");
  ASSERT_EQ(SaveCompositionPreview(platform_, plugins_, {}, picture, settings_, scale, name), 0);
  std::string record;
  ASSERT_EQ(image::ReadRecordText(name, record), 0);
  EXPECT_EQ(record, "PREVIEW FILE:");
  RasterImage info;
  ASSERT_EQ(image::ReadRecord(name, false, false, info), 0);
  EXPECT_DOUBLE_EQ(info.recordXResolution, 10);

  // The file reads back as the picture shown.
  RasterImage back;
  back.fileName = name;
  ASSERT_EQ(back.LoadPicture(plugins_), 0);
  back.Lock();
  picture.Lock();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(back.PixelAt(x, 9 - y), picture.PixelAt(x, y)) << x << "," << y;
  EXPECT_TRUE(platform_.messages().empty());
}

TEST_F(CompositionPreviewTest, ASaveThatCannotBeWrittenLeavesNoFileAndSaysSo) {
  std::vector<RasterImage> rows = Rows("b");
  RasterImage picture;
  ASSERT_EQ(Render(rows, picture, PreviewType::kAnaglyph), 0);
  const PreviewScale scale = ScaleForScreen(40, 10, 4, 1, 2, 2, 5);
  const std::string name = folder_.File("missing/preview.tif");
  EXPECT_EQ(SaveCompositionPreview(platform_, plugins_, {}, picture, settings_, scale, name), 1);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].caption, "Creation Error!");
  EXPECT_NE(platform_.messages()[0].text.find(name), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_.File("missing")));
  EXPECT_FALSE(picture.failed) << "the picture can still be saved elsewhere";

  // Cancelling the save dialog says nothing.
  platform_.Answer(platform::Cancelled{});
  EXPECT_EQ(SaveCompositionPreview(platform_, plugins_, {}, picture, settings_, scale, ""), 1);
  EXPECT_EQ(platform_.messages().size(), 1u);
}

}  // namespace
}  // namespace vexa::depth3d
