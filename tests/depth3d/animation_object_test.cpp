// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/animation_object.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "image/row_edits.h"
#include "platform/scripted/scripted_platform.h"

namespace vexa::depth3d {
namespace {

using image::RasterImage;

// One table row: how many frames the object has, how many views are drawn, and the expected frame
// for views 0, 1, 2, ... in order.
struct FrameCase {
  std::int32_t frames;
  std::int32_t views;
  std::vector<std::int32_t> chosen;  // the frame of each view in turn
};

class FrameChoice : public ::testing::TestWithParam<FrameCase> {};

// Asks FrameForView for every view in turn and compares the whole sequence at once, so one wrong
// view shows up against its neighbours.
TEST_P(FrameChoice, EachViewDrawsTheFrameOfItsShareOfTheSequence) {
  const FrameCase& c = GetParam();
  std::vector<std::int32_t> chosen;
  for (std::int32_t view = 0; view < c.views; ++view) {
    chosen.push_back(FrameForView(c.frames, view, c.views));
  }
  EXPECT_EQ(chosen, c.chosen);
}

// Every multi-view expectation equals (frames × view − 1) ÷ (views − 1), truncated toward zero.
// For example, 10 frames over 3 views gives −1/2, 9/2 and 19/2, that is 0, 4 and 9. The last view
// always lands on frames − 1 because frames − 1/(views − 1) truncates down to it. The single-view
// and zero-frame rows lie outside that formula.
INSTANTIATE_TEST_SUITE_P(
    Worked, FrameChoice,
    ::testing::Values(
        // As many frames as views: view i draws frame i.
        FrameCase{5, 5, {0, 1, 2, 3, 4}},
        // Fewer: (2 × i − 1) ÷ 4 = −1/4, 1/4, 3/4, 5/4, 7/4 truncate to 0, 0, 0, 1, 1.
        FrameCase{2, 5, {0, 0, 0, 1, 1}},
        // (3 × i − 1) ÷ 11: each frame gets four views.
        FrameCase{3, 12, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}},
        // More: the frames between the ends are skipped.
        FrameCase{10, 2, {0, 9}}, FrameCase{10, 3, {0, 4, 9}}, FrameCase{7, 4, {0, 2, 4, 6}},
        // One frame is drawn in every view; one view draws the first frame.
        FrameCase{1, 4, {0, 0, 0, 0}}, FrameCase{6, 1, {0}},
        // No frames, nothing to draw.
        FrameCase{0, 3, {-1, -1, -1}}));

// Sweeps every pairing of 2..40 views with 1..40 frames. It starts at two views so the division by
// views − 1 is never by zero. It checks both ends, then checks that consecutive views step forward
// by at least 0. The step is at most 1 when frames ≤ views and at least 1 when frames ≥ views.
TEST(FrameChoice, RunsInOrderFromTheFirstFrameToTheLastWithoutGapsOrRepeats) {
  for (std::int32_t views = 2; views <= 40; ++views) {
    for (std::int32_t frames = 1; frames <= 40; ++frames) {
      SCOPED_TRACE(::testing::Message() << frames << " frames, " << views << " views");
      EXPECT_EQ(FrameForView(frames, 0, views), 0);
      EXPECT_EQ(FrameForView(frames, views - 1, views), frames - 1);
      for (std::int32_t view = 1; view < views; ++view) {
        const std::int32_t step =
            FrameForView(frames, view, views) - FrameForView(frames, view - 1, views);
        // Frames never run backwards; with no more frames than views none is
        // left out, with no more views than frames none is shown twice.
        EXPECT_GE(step, 0) << "view " << view;
        if (frames <= views) {
          EXPECT_LE(step, 1) << "view " << view;
        }
        if (frames >= views) {
          EXPECT_GE(step, 1) << "view " << view;
        }
      }
    }
  }
}

// The product needs more than 32 bits. In the second case, (100000 × 50000 − 1) ÷ 100000 is just
// under 50000, so it truncates to 49999.
TEST(FrameChoice, LargeCountsDoNotOverflow) {
  // 100000 × 99999 does not fit 32 bits; the last view still draws the last frame.
  EXPECT_EQ(FrameForView(100000, 99999, 100000), 99999);
  EXPECT_EQ(FrameForView(100000, 50000, 100001), 49999);
}

// An object with no frames yields nullptr for any view. With three frames over five views, the
// formula gives 0, 0, 1, 2, 2, hence a, a, b, c, c.
TEST(ViewForLayer, HandsOutTheObjectsOwnFrame) {
  RasterImage object;
  object.fileName = "/// 3D Animation Object (double click to expand) ///";
  EXPECT_EQ(ViewForLayer(object, 0, 3), nullptr);

  for (const char* name : {"a.tif", "b.tif", "c.tif"}) {
    object.children.emplace_back().fileName = name;
  }
  std::vector<std::string> drawn;
  for (std::int32_t view = 0; view < 5; ++view) {
    const RasterImage* frame = ViewForLayer(object, view, 5);
    ASSERT_NE(frame, nullptr);
    drawn.push_back(frame->fileName);
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"a.tif", "a.tif", "b.tif", "c.tif", "c.tif"}));
  // The pointer is into the object's own children, not a copy, so callers see later edits to that
  // frame.
  EXPECT_EQ(ViewForLayer(object, 4, 5), &object.children[2]);
}

// An object whose frames are named by the letters of `names`, each frame's
// depth telling where it started (a = 10, b = 20, ...).
RasterImage ObjectOf(const std::string& names) {
  RasterImage object;
  object.fileName = "/// 3D Animation Object (double click to expand) ///";
  for (char c : names) {
    RasterImage& frame = object.children.emplace_back();
    frame.fileName = std::string(1, c);
    frame.depth = (c - 'a' + 1) * 10;
  }
  return object;
}

// Single-letter frame names make the frame order readable as one short string.
std::string Names(const RasterImage& object) {
  std::string out;
  for (const RasterImage& frame : object.children) out += frame.fileName;
  return out;
}

// Each edit moves whole RasterImage entries, so a frame's depth travels with its name. After
// swapping, sorting, inverting and deleting index 1, the order dba still carries depths 40, 20,
// 10.
TEST(FrameEdits, AFrameMovesWithItsSettings) {
  RasterImage object = ObjectOf("cadb");
  image::SwapRows(object.children, 0, 1);  // Up on the second frame
  EXPECT_EQ(Names(object), "acdb");
  image::SortRows(object.children);
  EXPECT_EQ(Names(object), "abcd");
  image::InvertRows(object.children);
  EXPECT_EQ(Names(object), "dcba");
  image::DeleteRow(object.children, 1);
  EXPECT_EQ(Names(object), "dba");
  std::vector<int> depths;
  for (const RasterImage& frame : object.children) depths.push_back(frame.depth);
  EXPECT_EQ(depths, (std::vector<int>{40, 20, 10}));
}

// Starting frame names and selection, the file names the dialog returns, and the expected frame
// order and returned selection.
struct InsertCase {
  const char* before;
  int selected;
  std::vector<std::string> chosen;
  const char* after;
  int selectedAfter;
};

class FrameInsertion : public ::testing::TestWithParam<InsertCase> {};

// Inserted names start at 'x' or later, so they are told apart from the lettered originals, whose
// depth is at least 10. An empty message list means no dialog or warning was raised on these
// paths.
TEST_P(FrameInsertion, ChosenFilesGoBelowTheSelectionInTheOrderChosen) {
  const InsertCase& c = GetParam();
  platform::ScriptedPlatform platform;
  RasterImage object = ObjectOf(c.before);
  EXPECT_EQ(InsertFrames(platform, {}, object, c.chosen, c.selected), c.selectedAfter);
  EXPECT_EQ(Names(object), c.after);
  for (const RasterImage& frame : object.children) {
    if (frame.fileName[0] >= 'x') {
      EXPECT_EQ(frame.depth, 0);  // a new frame starts with nothing decided
    }
  }
  EXPECT_TRUE(platform.messages().empty());
}

// The returned selection is the last inserted frame. For example, inserting three frames after
// index 0 returns 3. When nothing is chosen, the old selection comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameInsertion,
    ::testing::Values(InsertCase{"", -1, {"x", "y"}, "xy", 1},
                      // Nothing selected: at the top of the list.
                      InsertCase{"abc", -1, {"x", "y"}, "xyabc", 1},
                      InsertCase{"abc", 0, {"x", "y", "z"}, "axyzbc", 3},
                      InsertCase{"abc", 2, {"x"}, "abcx", 3},
                      // A cancelled dialog chooses nothing and changes nothing.
                      InsertCase{"abc", 1, {}, "abc", 1}));

// Each call appends after the last frame and returns its index. Capacity stays at 20 through the
// twentieth frame, then grows to 40 and 60, rather than growing by the vector's own policy.
TEST(FrameInsertion, RoomGrowsTwentyFramesAtATime) {
  platform::ScriptedPlatform platform;
  RasterImage object = ObjectOf("");
  std::vector<std::size_t> rooms;
  for (int i = 0; i < 41; ++i) {
    ASSERT_EQ(InsertFrames(platform, {}, object, {"x"}, i - 1), i);
    rooms.push_back(object.children.capacity());
  }
  EXPECT_EQ(rooms[0], 20u);
  EXPECT_EQ(rooms[19], 20u);
  EXPECT_EQ(rooms[20], 40u);
  EXPECT_EQ(rooms[40], 60u);
}

// The duplicate is placed directly after its source and carries every listed setting, including
// depth 10 from 'a'. A return of 0 means success.
TEST(FrameDuplicate, TheCopyBelowKeepsTheSettings) {
  platform::ScriptedPlatform platform;
  RasterImage object = ObjectOf("ab");
  RasterImage& a = object.children[0];
  a.transparencyMode = 3;
  a.keyColour = 0x00FF00;
  a.colourVariation = 1;
  a.depthMode = 1;
  a.depthEdited = 1;
  a.zeroLock = 1;
  a.scaledDepth = 1;
  a.scaledBack = 200;
  a.scaledForward = 600;
  ASSERT_EQ(DuplicateFrame(platform, {}, object, 0), 0);
  EXPECT_EQ(Names(object), "aab");
  const RasterImage& copy = object.children[1];
  const RasterImage& from = object.children[0];
  EXPECT_EQ(std::tie(copy.transparencyMode, copy.keyColour, copy.colourVariation, copy.depthMode,
                     copy.depth, copy.depthEdited, copy.zeroLock, copy.scaledDepth, copy.scaledBack,
                     copy.scaledForward),
            std::tie(from.transparencyMode, from.keyColour, from.colourVariation, from.depthMode,
                     from.depth, from.depthEdited, from.zeroLock, from.scaledDepth, from.scaledBack,
                     from.scaledForward));
  EXPECT_EQ(copy.depth, 10);

  // Indices before the first frame or past the last return 1 and leave the list untouched.
  for (int outside : {-1, 3}) EXPECT_EQ(DuplicateFrame(platform, {}, object, outside), 1);
  EXPECT_EQ(Names(object), "aab");
}

// Clearing removes the frames but keeps the object's own name, so the object still appears as one.
TEST(FrameEdits, ClearAllReleasesEveryFrame) {
  RasterImage object = ObjectOf("abc");
  ClearFrames(object);
  EXPECT_TRUE(object.children.empty());
  EXPECT_EQ(object.fileName, "/// 3D Animation Object (double click to expand) ///");
}

// In every row, add stays enabled. With three frames, up needs a selection above the first row and
// down needs one below the last. With no selection, neither is enabled. Remove is enabled for one
// frame even with nothing selected.
TEST(FrameCommands, FollowTheCountAndTheSelection) {
  struct Row {
    int count, selected;
    bool remove, reorder, up, down;
  };
  for (const Row& r : std::vector<Row>{{0, -1, false, false, false, false},
                                       {1, -1, true, false, false, false},
                                       {1, 0, true, false, false, false},
                                       {3, -1, true, true, false, false},
                                       {3, 0, true, true, false, true},
                                       {3, 1, true, true, true, true},
                                       {3, 2, true, true, true, false}}) {
    const FrameCommandStates s = FrameCommands(r.count, r.selected);
    EXPECT_TRUE(s.add);
    EXPECT_EQ(std::tie(s.remove, s.reorder, s.up, s.down),
              std::tie(r.remove, r.reorder, r.up, r.down))
        << r.count << " frames, selected " << r.selected;
  }
}

}  // namespace
}  // namespace vexa::depth3d
