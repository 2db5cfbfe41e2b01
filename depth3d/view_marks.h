// SPDX-License-Identifier: GPL-3.0-or-later
// Alignment marks of a 3D output: the stripe bands in the margins repeat with
// exactly one lenticule of the view plan, so the print can be registered
// under the lens. Both engine families paint them from the same column
// values.
#pragma once

#include <cstdint>
#include <vector>

#include "depth3d/view_plan.h"
#include "image/packed_colour.h"

namespace vexa::depth3d {

/// The mark value (core::MarkPattern::kDark or kLight) of every column of an
/// output `outputWidth` columns wide whose content starts at column
/// `marginLeft`. The stripes follow the plan's lenticules (ViewPlan::Marks)
/// and are in phase with the content's first lenticule on both sides of it;
/// the dark share of each period is `dutyPercent` (0 counts as 50).
std::vector<image::PackedColour> MarkColumns(const ViewPlan& plan, std::int32_t outputWidth,
                                             std::int32_t marginLeft, std::int32_t dutyPercent);

}  // namespace vexa::depth3d
