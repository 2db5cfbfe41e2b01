// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/view_marks.h"

#include <algorithm>

#include "core/mark_pattern.h"

namespace vexa::depth3d {

// Takes the period base, boost and A ÷ C scaling from the plan, then samples core::MarkPattern
// once for each column, counted relative to marginLeft.
std::vector<image::PackedColour> MarkColumns(const ViewPlan& plan, std::int32_t outputWidth,
                                             std::int32_t marginLeft, std::int32_t dutyPercent) {
  const MarkScale scale = plan.Marks();
  const core::MarkPattern pattern(scale.periodBase, scale.boost, dutyPercent, 0);
  // A negative width is clamped to zero, so the result is empty and the loop never runs.
  std::vector<image::PackedColour> columns(static_cast<std::size_t>(std::max(outputWidth, 0)));
  for (std::int32_t x = 0; x < outputWidth; ++x)
    columns[static_cast<std::size_t>(x)] =
        pattern.Scaled(x, marginLeft, scale.scaleA, scale.scaleC);
  return columns;
}

}  // namespace vexa::depth3d
