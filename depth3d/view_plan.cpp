// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/view_plan.h"

#include <algorithm>

#include "base/pixel_math.h"

namespace vexa::depth3d {

std::int32_t HalfTravel(std::int32_t boost, double separation, double pixelsPerUnit) {
  return SaturatedPixelSize(static_cast<double>(boost) * separation * pixelsPerUnit * 0.5);
}

std::int64_t ViewShift::OfDepth(std::int32_t depth, bool zeroLock) const {
  if (zeroLock) return 0;
  return (front - rear) * depth / 1000 + rear;
}

std::int64_t ViewShift::OfSampleDepth(std::int32_t sampleDepth) const {
  return (front - rear) * sampleDepth / 2550 + rear;
}

ViewShift ShiftOfView(std::int64_t front, std::int64_t rear, std::int32_t view,
                      std::int32_t viewCount) {
  if (viewCount < 2) return {};
  const std::int64_t steps = viewCount - 1;
  // Each plane's shift is one truncating division of the whole travel, not a
  // sum of per-view steps, so the last view lands exactly on −F and +R.
  return {front - 2 * front * view / steps, 2 * rear * view / steps - rear};
}

std::int32_t WidenedScale::InputColumn(std::int64_t u) const {
  if (inputExtent <= 1 || widenedLast <= 0 || u <= 0) return 0;
  const std::int64_t x = u * (inputExtent - 1) / widenedLast;
  return static_cast<std::int32_t>(std::min(x, inputExtent - 1));
}

std::int64_t WidenedScale::WidenedColumn(std::int64_t x) const {
  if (inputExtent <= 1) return 0;
  return x * widenedLast / (inputExtent - 1);
}

std::int32_t InputRowOf(std::int32_t row, std::int32_t inputHeight, std::int32_t contentHeight) {
  return std::clamp(ScaleIndex(row, inputHeight, contentHeight), 0, std::max(inputHeight - 1, 0));
}

ViewPlan ViewPlan::Build(const ViewPlanInput& input) {
  ViewPlan plan;
  plan.imageCount = std::max(input.imageCount, 1);
  plan.viewCount = std::max(input.viewCount, 1);
  const std::int32_t boost = std::max(input.boost, 1);
  plan.boost = boost;
  plan.nativeGrid = std::max(input.nativeGrid, 0);
  const std::int32_t width = std::max(input.contentWidth, 0);
  const std::int32_t slots = plan.imageCount * plan.viewCount;  // P
  plan.margin = std::max({input.forward, input.rear, 0});
  plan.widenedLast =
      static_cast<std::int64_t>(input.scaleWidth) - 1 + 2 * std::int64_t{plan.margin};

  plan.shifts.reserve(static_cast<std::size_t>(plan.viewCount));
  for (std::int32_t i = 0; i < plan.viewCount; ++i)
    plan.shifts.push_back(ShiftOfView(input.forward, input.rear, i, plan.viewCount));

  plan.columns.resize(static_cast<std::size_t>(width));
  plan.columnsOf.resize(static_cast<std::size_t>(slots));
  const std::int32_t lastColumn = std::max(width - 1, 0);
  for (std::int32_t c = 0; c < width; ++c) {
    std::int32_t slot = 0;
    std::int32_t sub = 0;
    std::int64_t base = c;
    if (plan.nativeGrid > 0) {
      // G is counted over the content's actual width (after its reduction
      // to whole lenticules), so the grid spans the content columns: mapped
      // over the wider Ws, a lenticule would come out wider than the lens by
      // Ws ÷ Wc.
      const std::int32_t grid = ScaleIndex(c, plan.nativeGrid, width);
      slot = grid % slots;
    } else if (boost == 1) {
      slot = c % slots;
    } else {
      // A lenticule holds P × b columns: b neighbouring ones per slot. Every
      // view spreads its b samples over the whole lenticule, P columns apart,
      // as the enhanced 2D member does; the sub-column mirrors when the lens
      // focuses behind the print.
      const std::int64_t lenticule = std::int64_t{slots} * boost;
      const std::int64_t start = c / lenticule * lenticule;
      const std::int64_t within = c - start;
      slot = static_cast<std::int32_t>(within / boost);
      const std::int32_t j = static_cast<std::int32_t>(within % boost);
      sub = input.invertOpticalFocus ? boost - 1 - j : j;
      base = start + std::int64_t{sub} * slots;
    }
    const auto held = static_cast<std::int32_t>(std::min<std::int64_t>(base, lastColumn));
    plan.columns[static_cast<std::size_t>(c)] = {slot / plan.viewCount, slot % plan.viewCount, sub,
                                                 held};
    plan.columnsOf[static_cast<std::size_t>(slot)].push_back(c);
  }
  return plan;
}

MarkScale ViewPlan::Marks() const {
  const std::int32_t slots = imageCount * viewCount;
  if (nativeGrid > 0)
    return {slots, 1, std::int64_t{nativeGrid} - 1, static_cast<std::int64_t>(columns.size()) - 1};
  return {slots, boost, 1, 1};
}

}  // namespace vexa::depth3d
