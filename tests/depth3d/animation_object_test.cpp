// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/animation_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::depth3d {
namespace {

using image::RasterImage;

struct FrameCase {
  std::int32_t frames;
  std::int32_t views;
  std::vector<std::int32_t> chosen;  // the frame of each view in turn
};

class FrameChoice : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameChoice, EachViewDrawsTheFrameOfItsShareOfTheSequence) {
  const FrameCase& c = GetParam();
  std::vector<std::int32_t> chosen;
  for (std::int32_t view = 0; view < c.views; ++view) {
    chosen.push_back(FrameForView(c.frames, view, c.views));
  }
  EXPECT_EQ(chosen, c.chosen);
}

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

TEST(FrameChoice, LargeCountsDoNotOverflow) {
  // 100000 × 99999 does not fit 32 bits; the last view still draws the last frame.
  EXPECT_EQ(FrameForView(100000, 99999, 100000), 99999);
  EXPECT_EQ(FrameForView(100000, 50000, 100001), 49999);
}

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
  EXPECT_EQ(ViewForLayer(object, 4, 5), &object.children[2]);
}

}  // namespace
}  // namespace vexa::depth3d
