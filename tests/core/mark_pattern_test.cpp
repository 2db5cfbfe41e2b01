// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/mark_pattern.h"

namespace vexa::core {
namespace {

std::string Stripes(MarkPattern pattern, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += pattern.Next() == MarkPattern::kDark ? '#' : '.';
  return out;
}

TEST(MarkPattern, PeriodIsOneLenticuleWithTheDarkPartCentred) {
  EXPECT_EQ(Stripes(MarkPattern(3, 2, 50, 0), 12), ".###...###..");
  EXPECT_EQ(Stripes(MarkPattern(3, 2, 0, 0), 6), ".###..");   // 0 reads as 50
  EXPECT_EQ(Stripes(MarkPattern(3, 2, 1, 0), 6), "..#...");   // at least one dark pixel
  EXPECT_EQ(Stripes(MarkPattern(3, 2, 50, 4), 6), "...###");  // starts at offset mod period
  EXPECT_EQ(Stripes(MarkPattern(3, 2, 50, 10), 2), "..");
}

TEST(MarkPattern, ScaledVariantRaisesNegativePositions) {
  MarkPattern p(4, 1, 50, 0);  // P = 4, dark 1..2
  EXPECT_EQ(p.Scaled(5, 5, 1, 1), MarkPattern::kLight);
  EXPECT_EQ(p.Scaled(6, 5, 1, 1), MarkPattern::kDark);
  EXPECT_EQ(p.Scaled(3, 5, 1, 1), MarkPattern::kDark);   // t = -2 -> 2
  EXPECT_EQ(p.Scaled(5 + 6, 5, 1, 2), MarkPattern::kLight);  // t = 3
}

// Two pattern positions per three columns (a resampled output's columns on
// its native grid): the stripes repeat every six columns on both sides of
// the content's edge at column 6. Rounding toward zero would give the
// columns just left of the edge the position 0 of the first content column,
// and the light run there four columns instead of three.
TEST(MarkPattern, ScaledStripesKeepTheirPeriodAcrossTheLeftEdge) {
  const MarkPattern p(4, 1, 50, 0);  // P = 4, dark at 1 and 2
  std::string stripes;
  for (int x = 0; x < 18; ++x) stripes += p.Scaled(x, 6, 2, 3) == MarkPattern::kDark ? '#' : '.';
  EXPECT_EQ(stripes, "..###...###...###.");
}

}  // namespace
}  // namespace vexa::core
