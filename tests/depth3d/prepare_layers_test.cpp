// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "depth3d/prepare_layers.h"
#include "image/format_plugins.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"

namespace vexa::depth3d {
namespace {

using image::RasterImage;
using testing::TempFolder;

// One letter per row: 'f' a fixed-depth layer, 'd' a layer with a depth map,
// '*' a separator, 'o' an animation object of two fixed-depth frames, 'x' a
// file that cannot be read.
class PrepareLayersTest : public ::testing::Test {
 protected:
  PrepareLayersTest() {
    testing::WriteRgb(folder_.File("fixed.tif"), 4, 3);
    testing::WriteRgb(folder_.File("mapped.tif"), 4, 3);
    testing::WriteGreyBmp(folder_.File("mapped-depth.bmp"), 4, 3);
  }

  std::vector<RasterImage> Rows(const std::string& kinds) {
    std::vector<RasterImage> rows;
    for (char k : kinds) {
      RasterImage row;
      switch (k) {
        case 'f':
          row.fileName = folder_.File("fixed.tif");
          break;
        case 'd':
          row.fileName = folder_.File("mapped.tif");
          break;
        case '*':
          row.fileName = "*** New 3D Image ***";
          break;
        case 'x':
          row.fileName = folder_.File("missing.tif");
          break;
        case 'o':
          row.fileName = "/// 3D Animation Object";
          row.children.resize(2);
          for (RasterImage& frame : row.children) frame.fileName = folder_.File("fixed.tif");
          break;
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  int Prepare(std::vector<RasterImage>& rows, bool freeDepthOrder = false) {
    return PrepareLayers(platform_, {}, plugins_, rows, freeDepthOrder);
  }

  static std::vector<int> Depths(const std::vector<RasterImage>& rows) {
    std::vector<int> out;
    for (const RasterImage& r : rows) out.push_back(r.depth);
    return out;
  }

  TempFolder folder_;
  platform::ScriptedPlatform platform_;
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

struct SpacingCase {
  const char* kinds;
  std::vector<int> depths;
};

class DefaultDepths : public PrepareLayersTest,
                      public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(DefaultDepths, FixedLayersAreSpacedEvenlyAndOthersTakeTheMiddleOfTheirRoom) {
  std::vector<RasterImage> rows = Rows(GetParam().kinds);
  ASSERT_EQ(Prepare(rows), 0);
  EXPECT_EQ(Depths(rows), GetParam().depths);
  EXPECT_TRUE(platform_.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, DefaultDepths,
    ::testing::Values(SpacingCase{"f", {500}}, SpacingCase{"ff", {0, 1000}},
                      SpacingCase{"fff", {0, 500, 1000}}, SpacingCase{"ffff", {0, 333, 666, 1000}},
                      // Each 3D image is spaced on its own.
                      SpacingCase{"ff*fff*f", {0, 1000, 0, 0, 500, 1000, 0, 500}},
                      // A depth map never bounds its neighbours.
                      SpacingCase{"fdf", {0, 500, 1000}}, SpacingCase{"dfd", {250, 500, 750}},
                      SpacingCase{"d", {500}}, SpacingCase{"dd", {500, 500}},
                      SpacingCase{"fof", {0, 500, 1000}}));

TEST_F(PrepareLayersTest, AnEditedDepthOutsideItsNeighboursIsCorrectedUnlessLayersMoveFreely) {
  for (bool free : {false, true}) {
    std::vector<RasterImage> rows = Rows("fff");
    for (auto [i, d] : {std::pair{0, 200}, std::pair{1, 800}, std::pair{2, 600}}) {
      rows[i].depth = d;
      rows[i].depthEdited = 1;
    }
    platform::ScriptedPlatform platform;
    ASSERT_EQ(PrepareLayers(platform, {}, plugins_, rows, free), 0);
    if (free) {
      EXPECT_EQ(Depths(rows), (std::vector<int>{200, 800, 600}));
      EXPECT_TRUE(platform.messages().empty());
      continue;
    }
    EXPECT_EQ(Depths(rows), (std::vector<int>{200, 400, 600}));
    EXPECT_EQ(rows[1].depthEdited, 0u);
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].text,
              "Depth setting for file is invialid, and has been modified.\n\n" + rows[1].fileName);
    EXPECT_EQ(platform.messages()[0].caption, "ERROR!");
    EXPECT_EQ(platform.messages()[0].flags, platform::kErrorOk);
    // The corrected depth bounds the scaled range of its neighbours.
    EXPECT_EQ(rows[1].scaledBack, 200);
    EXPECT_EQ(rows[1].scaledForward, 600);
  }
}

TEST_F(PrepareLayersTest, CrossedNeighboursAreResolvedTopToBottom) {
  // The edited outer layers cross; the middle one is spaced to 500.
  std::vector<RasterImage> rows = Rows("fff");
  rows[0].depth = 900;
  rows[0].depthEdited = 1;
  rows[2].depth = 100;
  rows[2].depthEdited = 1;
  ASSERT_EQ(Prepare(rows), 0);
  // Row 0 lies above row 1 (500): (0 + 500) ÷ 2. Row 1 (not edited, so
  // silently) lies above row 2 (100), below row 0 (250): an empty room
  // collapses to its lower end. Row 2 then lies below 250: (250 + 1000) ÷ 2.
  EXPECT_EQ(Depths(rows), (std::vector<int>{250, 250, 625}));
  std::vector<int> named;
  for (const auto& m : platform_.messages()) {
    EXPECT_EQ(m.textId, 156);
    named.push_back(m.text == "Depth setting for file is invialid, and has been modified.\n\n" +
                                  rows[0].fileName);
  }
  EXPECT_EQ(named, (std::vector<int>{1, 1}));
}

TEST_F(PrepareLayersTest, DepthsEditedBeyondTheScaleCountAsItsEnds) {
  std::vector<RasterImage> rows = Rows("ff");
  rows[1].depth = 5000;
  rows[1].depthEdited = 1;
  ASSERT_EQ(Prepare(rows, true), 0);
  EXPECT_EQ(rows[1].depth, 5000);  // layers move anywhere: kept as stored
  EXPECT_EQ(UpperDepthLimit(rows, 0), 1000);
  EXPECT_EQ(rows[0].scaledForward, 1000);

  ASSERT_EQ(Prepare(rows, false), 0);
  EXPECT_EQ(rows[1].depth, 500);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].textId, 156);
}

TEST_F(PrepareLayersTest, DepthRangeWalksToTheNearestFixedLayerWithinTheImage) {
  std::vector<RasterImage> rows = Rows("fdfod*dff");
  ASSERT_EQ(Prepare(rows), 0);
  std::vector<std::pair<int, int>> limits;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    limits.emplace_back(LowerDepthLimit(rows, i), UpperDepthLimit(rows, i));
  }
  EXPECT_EQ(Depths(rows), (std::vector<int>{0, 500, 1000, 1000, 1000, 0, 0, 0, 1000}));
  EXPECT_EQ(limits, (std::vector<std::pair<int, int>>{{0, 1000},
                                                      {0, 1000},
                                                      {0, 1000},
                                                      {1000, 1000},
                                                      {1000, 1000},
                                                      {1000, 0},
                                                      {0, 0},
                                                      {0, 1000},
                                                      {0, 1000}}));
  // Unedited rows carry their limits as their scaled range.
  for (std::size_t i : {1u, 4u, 6u}) {
    EXPECT_EQ(rows[i].scaledBack, limits[i].first) << i;
    EXPECT_EQ(rows[i].scaledForward, limits[i].second) << i;
  }
}

TEST_F(PrepareLayersTest, AnimationObjectsTakeTheRoomOfTheirNeighbours) {
  std::vector<RasterImage> rows = Rows("ffof");
  rows[1].depth = 300;
  rows[1].depthEdited = 1;
  rows[2].children[1].depth = 990;
  rows[2].children[1].depthEdited = 1;
  rows[2].children[1].scaledBack = 7;
  rows[2].children[1].scaledForward = 8;
  ASSERT_EQ(Prepare(rows), 0);
  const RasterImage& object = rows[2];
  EXPECT_EQ(object.depthMode, 2u);
  EXPECT_EQ(object.depthLow, 300);
  EXPECT_EQ(object.depthHigh, 1000);
  EXPECT_EQ(object.depth, 650);
  EXPECT_EQ(object.children[0].depth, 650);
  EXPECT_EQ(object.children[0].scaledBack, 300);
  EXPECT_EQ(object.children[0].scaledForward, 1000);
  // An edited frame keeps its own depth and range.
  EXPECT_EQ(object.children[1].depth, 990);
  EXPECT_EQ(object.children[1].scaledBack, 7);
  EXPECT_EQ(object.children[1].scaledForward, 8);
  // Frames get their companions and modes like rows do.
  EXPECT_EQ(object.children[0].transparencyMode, 3u);
  EXPECT_EQ(object.children[0].depthMode, 1u);
}

struct ObjectCase {
  const char* kinds;                        // the first 'o' is the object looked at
  std::vector<std::pair<int, int>> edited;  // rows placed by hand: row, depth
  int low, high;
};

class ObjectLimits : public PrepareLayersTest, public ::testing::WithParamInterface<ObjectCase> {};

TEST_P(ObjectLimits, AnObjectSitsMidwayBetweenItsFixedNeighboursAndItsPlainFramesWithIt) {
  const ObjectCase& c = GetParam();
  std::vector<RasterImage> rows = Rows(c.kinds);
  for (auto [row, depth] : c.edited) {
    rows[row].depth = depth;
    rows[row].depthEdited = 1;
  }
  ASSERT_EQ(Prepare(rows), 0);
  const RasterImage& object = rows[std::string(c.kinds).find('o')];
  EXPECT_EQ(object.depthMode, 2u);
  EXPECT_EQ(object.depthLow, c.low);
  EXPECT_EQ(object.depthHigh, c.high);
  EXPECT_EQ(object.depth, (c.low + c.high) / 2);
  for (const RasterImage& frame : object.children) {
    EXPECT_EQ(frame.depth, object.depth);
    EXPECT_EQ(frame.scaledBack, c.low);
    EXPECT_EQ(frame.scaledForward, c.high);
  }
  EXPECT_TRUE(platform_.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Neighbours, ObjectLimits,
    ::testing::Values(ObjectCase{"fof", {{0, 200}, {2, 800}}, 200, 800},
                      // Alone, or first in its image: the rear plane bounds it.
                      ObjectCase{"o", {}, 0, 1000}, ObjectCase{"of", {}, 0, 500},
                      ObjectCase{"ff*of", {}, 0, 500},
                      // Last in its image: the front plane.
                      ObjectCase{"fo*ff", {}, 500, 1000},
                      // Other objects and depth maps never bound it.
                      ObjectCase{"foof", {}, 0, 1000}, ObjectCase{"fodf", {}, 0, 1000},
                      ObjectCase{"fdof", {{0, 100}, {3, 400}}, 100, 400}));

TEST_F(PrepareLayersTest, FramesSettleTheirOwnModesFromTheirOwnCompanions) {
  std::vector<RasterImage> rows = Rows("fof");
  RasterImage& object = rows[1];
  object.children[0].fileName = folder_.File("mapped.tif");
  object.children[1].depthMode = 2;  // asked for a depth map it does not have
  ASSERT_EQ(Prepare(rows), 0);
  EXPECT_EQ(object.children[0].depthMode, 2u);
  ASSERT_NE(object.children[0].depthImage, nullptr);
  EXPECT_EQ(object.children[0].depthImage->fileName, folder_.File("mapped-depth.bmp"));
  EXPECT_EQ(object.children[1].depthMode, 1u);
  EXPECT_EQ(object.children[1].depthImage, nullptr);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].text,
            "File does not have a valid depth map, switching to fixed depth.\n\n" +
                folder_.File("fixed.tif"));
  // A depth-map frame unplaced by hand still takes the object's depth.
  EXPECT_EQ(object.children[0].depth, 500);
  // A frame's mode is its own: the row the object stands for stays a depth map.
  EXPECT_EQ(object.depthMode, 2u);
}

struct FailureCase {
  const char* name;
  const char* kinds;
  int selected;
  int textId;
  // The file the message names: a row 'x', or the second frame of the
  // selected object renamed to it; nullptr for a message without a name.
  const char* named;
};

class PreparationFailure : public PrepareLayersTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PreparationFailure, StopsWithTheRowSelected) {
  const FailureCase& c = GetParam();
  std::vector<RasterImage> rows = Rows(c.kinds);
  std::string named;
  if (c.named != nullptr) {
    // Names of list entries rather than files stay as they are.
    named = (c.named[0] == '*' || c.named[0] == '/') ? c.named : folder_.File(c.named);
  }
  if (c.textId == 157) rows[c.selected].children[1].fileName = named;
  EXPECT_EQ(Prepare(rows), 1);
  EXPECT_EQ(platform_.selectedRows(), (std::vector<int>{c.selected}));
  ASSERT_EQ(platform_.messages().size(), 1u);
  const platform::Message& m = platform_.messages()[0];
  EXPECT_EQ(m.textId, c.textId);
  EXPECT_EQ(m.caption, "File Error!");
  EXPECT_EQ(m.flags, platform::kErrorOk);
  switch (c.textId) {
    case 155:
      EXPECT_EQ(m.text, "Cannot Proceed, Error Processing File!\n\n" + named);
      break;
    case 157:
      EXPECT_EQ(m.text, "Cannot Proceed, Error Processing ANIM File:\n\n" + named);
      break;
    default:
      EXPECT_EQ(m.text, "Cannot have two file seperators without an image between them!");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreparationFailure,
    ::testing::Values(FailureCase{"UnreadableRow", "ff*fxf", 4, 155, "missing.tif"},
                      FailureCase{"UnreadableFrame", "fof", 1, 157, "gone.tif"},
                      // A frame is a picture: a list entry's name in its place
                      // (a damaged or hand-made project) has nothing to draw.
                      FailureCase{"FrameNamedAsSeparator", "ffo", 2, 157, "*** New 3D Image ***"},
                      FailureCase{"FrameNamedAsObject", "of", 0, 157,
                                  "/// 3D Animation Object (double click to expand) ///"},
                      FailureCase{"TwoSeparatorsInARow", "f**f", 2, 166, nullptr},
                      FailureCase{"SeparatorFirst", "*f", 0, 166, nullptr},
                      FailureCase{"SeparatorLast", "ff*", 2, 166, nullptr}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vexa::depth3d
