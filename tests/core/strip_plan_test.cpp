// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/strip_plan.h"

namespace vexa::core {
namespace {

using Strip = StripPlan::Strip;
// kSeparator is the owner value that marks a strip carrying no image, so the expected lists below
// write such strips as {kSep, 0}.
constexpr std::int32_t kSep = StripPlan::kSeparator;

// Reduces each strip to (owner, across) so a whole plan compares as one vector. A separator's
// across is replaced by 0, so the tests never depend on where a separator samples.
std::vector<std::pair<int, int>> Pairs(const StripPlan& plan) {
  std::vector<std::pair<int, int>> out;
  for (const Strip& s : plan.strips) out.emplace_back(s.owner, s.owner == kSep ? 0 : s.across);
  return out;
}

// Arguments as these tests use them: member, image count, boost, separators on, separator ratio,
// inverted, strip count, sampled extent. With three images and boost 1, the owners cycle 0, 1, 2,
// and each strip samples its own index.
TEST(StripPlan, BasicMemberSamplesEveryStripAtItsOwnIndex) {
  StripPlan plan = StripPlan::Build(InterlaceMember::kBasic, 3, 1, false, 2, false, 9, 9);
  EXPECT_EQ(Pairs(plan), (std::vector<std::pair<int, int>>{
                             {0, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}, {2, 5}, {0, 6}, {1, 7}, {2, 8}}));
  // stripsOf lists, per image, the strip indices it owns: image 1 holds every third strip starting
  // at 1.
  EXPECT_EQ(plan.stripsOf[1], (std::vector<std::int32_t>{1, 4, 7}));
  EXPECT_FALSE(plan.HasSeparators());
}

// With two images and boost 3, a lenticule is 2 × 3 = 6 strips. Each image takes three
// neighbouring strips that sample 6 ÷ 3 = 2 apart, and the next lenticule repeats the pattern from
// across 6.
TEST(StripPlan, EnhancedSpreadsSamplesOverTheLenticuleAndInvertingMirrorsThem) {
  StripPlan plan = StripPlan::Build(InterlaceMember::kEnhanced, 2, 3, false, 2, false, 12, 12);
  EXPECT_EQ(Pairs(plan), (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {0, 4}, {1, 0}, {1, 2},
                                                           {1, 4}, {0, 6}, {0, 8}, {0, 10}, {1, 6},
                                                           {1, 8}, {1, 10}}));
  // Inverting keeps each image's run of strips in place but reverses the samples inside it, so 0,
  // 2, 4 becomes 4, 2, 0.
  StripPlan inverted = StripPlan::Build(InterlaceMember::kEnhanced, 2, 3, false, 2, true, 6, 6);
  EXPECT_EQ(Pairs(inverted),
            (std::vector<std::pair<int, int>>{{0, 4}, {0, 2}, {0, 0}, {1, 4}, {1, 2}, {1, 0}}));
}

// With boost 3 and ratio 2, each image's group of three strips is two image strips, sampling 3
// apart, followed by one separator.
TEST(StripPlan, SeparatedMemberLeavesOneSeparatorPerImageGroup) {
  StripPlan plan = StripPlan::Build(InterlaceMember::kSeparated, 2, 3, true, 2, false, 12, 12);
  EXPECT_EQ(Pairs(plan), (std::vector<std::pair<int, int>>{{0, 0}, {0, 3}, {kSep, 0}, {1, 0}, {1, 3},
                                                           {kSep, 0}, {0, 6}, {0, 9}, {kSep, 0},
                                                           {1, 6}, {1, 9}, {kSep, 0}}));
  // Each run records its first strip and the content strips on either side: the first run starts
  // at strip 2 and sits between strips 1 and 3.
  ASSERT_EQ(plan.separatorRuns.size(), 4u);
  EXPECT_EQ(plan.separatorRuns[0].first, 2);
  EXPECT_EQ(plan.separatorRuns[0].before, 1);
  EXPECT_EQ(plan.separatorRuns[0].after, 3);
  // The last run closes the content: its only neighbour is the strip before it.
  EXPECT_EQ(plan.separatorRuns[3].first, 11);
  EXPECT_EQ(plan.separatorRuns[3].before, 10);
  EXPECT_EQ(plan.separatorRuns[3].after, 10);
}

// Only 10 strips are asked for against an extent of 12, so the second image's trailing separators
// fall past the end and are dropped, leaving a single run of two.
TEST(StripPlan, SeparatedEnhancedRunsSeveralSeparatorsAndTrimsAtTheContentEnd) {
  // s = 2, b = 6: q = 2 separators and m = 4 image strips per group.
  StripPlan plan = StripPlan::Build(InterlaceMember::kSeparatedEnhanced, 2, 6, true, 2, false, 10, 12);
  EXPECT_EQ(Pairs(plan), (std::vector<std::pair<int, int>>{{0, 0}, {0, 3}, {0, 6}, {0, 9}, {kSep, 0},
                                                           {kSep, 0}, {1, 0}, {1, 3}, {1, 6},
                                                           {1, 9}}));
  ASSERT_EQ(plan.separatorRuns.size(), 1u);
  EXPECT_EQ(plan.separatorRuns[0].count, 2);
  EXPECT_EQ(plan.separatorRuns[0].before, 3);
  EXPECT_EQ(plan.separatorRuns[0].after, 6);
}

// Here the group of three strips cannot be split evenly at ratio 1, so the leftover strips become
// separators rather than staying without an owner.
TEST(StripPlan, ABoostThatIsNoMultipleOfTheRatioLeavesNoStripUnowned) {
  // s = 1 asks for groups of 2; boost 3 gives one image strip and two separators.
  StripPlan plan = StripPlan::Build(InterlaceMember::kSeparatedEnhanced, 2, 3, true, 1, false, 6, 6);
  EXPECT_EQ(Pairs(plan), (std::vector<std::pair<int, int>>{
                             {0, 0}, {kSep, 0}, {kSep, 0}, {1, 0}, {kSep, 0}, {kSep, 0}}));
  ASSERT_EQ(plan.separatorRuns.size(), 2u);
  EXPECT_EQ(plan.separatorRuns[0].count, 2);
}

// Twelve strips are sampled over an extent of 9, so every across must stay within 0..8, even
// though there are more strips than sampled columns.
TEST(StripPlan, SamplePositionsStayInsideTheScaledExtent) {
  StripPlan plan = StripPlan::Build(InterlaceMember::kEnhanced, 2, 3, false, 1, false, 12, 9);
  for (const Strip& s : plan.strips) EXPECT_LE(s.across, 8);
}

// ApplyDefaults fills the remaining settings, so only the separator flag, the ratio and the boost
// passed in vary here. Without separators, boost 1 picks Basic and boost 2 picks Enhanced. With
// ratio 2, boost 3 picks Separated and boost 6 picks SeparatedEnhanced.
TEST(ChooseMember, FollowsSeparatorsAndBoost) {
  ProcessSettings s{};
  ApplyDefaults(s);
  s.useSeparators = 0;
  EXPECT_EQ(ChooseMember(s, 1), InterlaceMember::kBasic);
  EXPECT_EQ(ChooseMember(s, 2), InterlaceMember::kEnhanced);
  s.useSeparators = 1;
  s.separatorRatio = 2;
  EXPECT_EQ(ChooseMember(s, 3), InterlaceMember::kSeparated);
  EXPECT_EQ(ChooseMember(s, 6), InterlaceMember::kSeparatedEnhanced);
}

}  // namespace
}  // namespace vexa::core
