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

}  // namespace
}  // namespace vexa::core
