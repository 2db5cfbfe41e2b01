// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mark_pattern.h"

#include <algorithm>

namespace vexa::core {

// Worked example: periodBase 4, boost 2, duty 0 gives period 8, duty 50, dark 4, darkStart 2 and
// darkEnd 6. Both the period and the dark share are held to at least one pixel, so a boost of 0
// still gives a period of 1.
MarkPattern::MarkPattern(std::int32_t periodBase, std::int32_t boost, std::int32_t dutyPercent,
                         std::int64_t startOffset) {
  period_ = std::max(boost * periodBase, 1);
  const std::int32_t duty = dutyPercent == 0 ? 50 : dutyPercent;
  const std::int32_t dark = std::max(period_ * duty / 100, 1);
  darkStart_ = (period_ - dark) / 2;
  darkEnd_ = darkStart_ + dark;
  // The double modulo keeps a negative offset inside [0, period): an offset of -3 with period 8
  // starts at 5, where a plain % would give -3.
  counter_ = ((startOffset % period_) + period_) % period_;
}

image::PackedColour MarkPattern::ValueAt(std::int64_t counter) const {
  return (counter >= darkStart_ && counter < darkEnd_) ? kDark : kLight;
}

image::PackedColour MarkPattern::Next() {
  image::PackedColour value = ValueAt(counter_);
  // Wrapping at the period keeps the counter inside [0, period), the range ValueAt compares
  // against.
  if (++counter_ >= period_) counter_ = 0;
  return value;
}

image::PackedColour MarkPattern::Scaled(std::int64_t x, std::int64_t left, std::int64_t scaleA,
                                        std::int64_t scaleC) const {
  if (scaleC == 0) return ValueAt(0);
  const std::int64_t product = scaleA * (x - left);
  std::int64_t t = product / scaleC;
  // Rounded down, not toward zero: a column left of the content then lies in
  // the grid column before it, and the stripes keep their period across the
  // content's edge instead of one stripe there growing by a grid column.
  if ((product % scaleC != 0) && ((product < 0) != (scaleC < 0))) --t;
  // Adds enough whole periods to make t non-negative before the modulo: t = -3 with period 8 has t
  // / period = 0, so 10 periods are added, giving 77, and 77 % 8 = 5, the same phase as -3.
  if (t < 0) t += (10 - t / period_) * period_;
  return ValueAt(t % period_);
}

void PaintMarks(image::RasterImage& picture, const JobGeometry& g, bool vertical,
                std::int32_t periodBase, std::int32_t boost, std::int32_t duty) {
  const std::int32_t wt = g.OutputWidth(), ht = g.OutputHeight();
  if (vertical) {
    // Column x reads phase (x + marginLeft) mod period. Next is called for every column, content
    // columns included, so the bands on both sides of the content stay in one phase.
    MarkPattern pattern(periodBase, boost, duty, g.marginLeft);
    for (std::int32_t x = 0; x < wt; ++x) {
      const image::PackedColour v = pattern.Next();
      const bool content = x >= g.marginLeft && x < g.marginLeft + g.contentWidth;
      for (std::int32_t y = 0; y < ht; ++y) {
        // Only margin pixels are painted: within the content columns, just the rows above and
        // below the content, so no content pixel is overwritten.
        if (!content || y < g.marginTop || y >= g.marginTop + g.contentHeight) picture.SetPixel(x, y, v);
      }
    }
  } else {
    MarkPattern pattern(periodBase, boost, duty, g.marginTop);
    for (std::int32_t y = 0; y < ht; ++y) {
      const image::PackedColour v = pattern.Next();
      const bool content = y >= g.marginTop && y < g.marginTop + g.contentHeight;
      for (std::int32_t x = 0; x < wt; ++x) {
        if (!content || x < g.marginLeft || x >= g.marginLeft + g.contentWidth) picture.SetPixel(x, y, v);
      }
    }
  }
}

}  // namespace vexa::core
