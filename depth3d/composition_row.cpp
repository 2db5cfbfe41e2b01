// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/composition_row.h"

#include <algorithm>
#include <new>

namespace vexa::depth3d {

bool CompositionRow::Allocate(std::int32_t cellCount) {
  try {
    cells_.assign(static_cast<std::size_t>(std::max(cellCount, 0)), Cell{});
    touchedLow_ = static_cast<std::int64_t>(cells_.size());
    touchedHigh_ = -1;
  } catch (const std::bad_alloc&) {
    cells_ = {};
    return false;
  }
  havePrevious_ = false;
  return true;
}

void CompositionRow::Clear() {
  // Only the cells placed since the last clearing can be set: a layer that
  // covers part of the row leaves the rest cleared.
  if (touchedLow_ <= touchedHigh_)
    std::fill(cells_.begin() + touchedLow_, cells_.begin() + touchedHigh_ + 1, Cell{});
  touchedLow_ = static_cast<std::int64_t>(cells_.size());
  touchedHigh_ = -1;
  havePrevious_ = false;
}

void CompositionRow::Put(std::int64_t position, const LayerSample& sample) {
  if (position < 0 || position >= static_cast<std::int64_t>(cells_.size())) return;
  Cell& cell = cells_[static_cast<std::size_t>(position)];
  touchedLow_ = std::min(touchedLow_, position);
  touchedHigh_ = std::max(touchedHigh_, position);
  if (sample.depth < cell.depth) return;
  cell.colour = sample.colour;
  cell.depth = static_cast<std::int16_t>(sample.depth);
  cell.transparency = static_cast<std::int16_t>(sample.transparency);
  cell.set = 1;
}

void CompositionRow::Place(std::int64_t position, const LayerSample& sample) {
  Put(position, sample);
  if (havePrevious_ && previousPosition_ != position) {
    const bool forward = previousPosition_ < position;
    const std::int64_t low = forward ? previousPosition_ : position;
    const std::int64_t high = forward ? position : previousPosition_;
    const LayerSample& lowSample = forward ? previous_ : sample;
    const LayerSample& highSample = forward ? sample : previous_;
    // The midpoint belongs to the higher side: samples at 0 and 5 leave
    // column 1 to the left one and 2, 3, 4 to the right one. Only columns
    // inside the row are visited, however far apart the samples landed.
    const std::int64_t mid = (low + high) / 2;
    const std::int64_t last = static_cast<std::int64_t>(cells_.size()) - 1;
    for (std::int64_t p = std::max<std::int64_t>(low + 1, 0); p < std::min(mid, last + 1); ++p)
      Put(p, lowSample);
    for (std::int64_t p = std::max<std::int64_t>(std::max(mid, low + 1), 0);
         p < std::min(high, last + 1); ++p)
      Put(p, highSample);
  }
  previous_ = sample;
  previousPosition_ = position;
  havePrevious_ = true;
}

PackedColour CompositionRow::Resolve(std::int32_t i, PackedColour pixel) const {
  if (i < 0 || i >= Size()) return pixel;
  const Cell& cell = At(i);
  if (!cell.set) return pixel;
  if (cell.transparency == 0) return cell.colour;
  const std::uint32_t t = static_cast<std::uint32_t>(cell.transparency);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t top = (cell.colour >> shift) & 0xFF;
    const std::uint32_t under = (pixel >> shift) & 0xFF;
    out |= (((255 - t) * top + t * under) / 255) << shift;
  }
  return out;
}

namespace {

// One traversal for both ways of reading a layer, so that the engines that
// hold pictures whole and those that read them by rows cannot drift apart:
// `sample(x, forceOpaque)` and `blend(x, under)` read the layer's current row.
// `map`, when given, holds the columns this traversal would work out itself.
template <typename Sample, typename Blend>
void DrawRow(const ViewPlan& plan, std::int32_t image, std::int32_t view, const ViewLayer& layer,
             CompositionRow& scratch, std::span<PackedColour> output, const Sample& sample,
             const Blend& blend, const LayerColumnMap* map = nullptr) {
  // A row or a slot that does not fit the plan is a caller's slip; drawing
  // nothing keeps it from writing outside the row.
  const std::int32_t slot = plan.Slot(image, view);
  if (!layer.sampler || image < 0 || image >= plan.imageCount || view < 0 ||
      view >= plan.viewCount || output.size() < plan.columns.size() ||
      static_cast<std::size_t>(slot) >= plan.columnsOf.size())
    return;
  const std::vector<std::int32_t>& columns = plan.columnsOf[static_cast<std::size_t>(slot)];
  const ViewShift& shifts = plan.shifts[static_cast<std::size_t>(view)];
  const WidenedScale scale = plan.ScaleFor(layer.width);

  if (!layer.depthMapped) {
    if (map && map->source.size() == columns.size()) {
      for (std::size_t k = 0; k < columns.size(); ++k) {
        PackedColour& pixel = output[static_cast<std::size_t>(columns[k])];
        const std::int32_t x = map->source[k];
        pixel = layer.first ? sample(x, true).sample.colour : blend(x, pixel);
      }
      return;
    }
    const std::int64_t shift = shifts.OfDepth(std::clamp(layer.depth, 0, 1000), layer.zeroLock);
    for (std::int32_t c : columns) {
      PackedColour& pixel = output[static_cast<std::size_t>(c)];
      const std::int32_t x = scale.InputColumn(plan.WidenedColumn(c, shift));
      pixel = layer.first ? sample(x, true).sample.colour : blend(x, pixel);
    }
    return;
  }

  const bool mapped =
      map && map->widened.size() == static_cast<std::size_t>(std::max(layer.width, 0));
  scratch.Clear();
  for (std::int32_t x = 0; x < layer.width; ++x) {
    const SampleResult result = sample(x, layer.first);
    if (!result.visible) {
      // A hole in the layer stays a hole: filling across it would paint the
      // layer over everything between its outermost visible pixels.
      scratch.EndRun();
      continue;
    }
    const std::int64_t shift = shifts.OfSampleDepth(result.sample.depth);
    const std::int64_t widened =
        mapped ? map->widened[static_cast<std::size_t>(x)] : scale.WidenedColumn(x);
    scratch.Place(widened - (shift + plan.margin), result.sample);
  }
  for (std::int32_t c : columns) {
    PackedColour& pixel = output[static_cast<std::size_t>(c)];
    pixel = scratch.Resolve(plan.columns[static_cast<std::size_t>(c)].base, pixel);
  }
}

}  // namespace

LayerExtent ExtentOf(const RasterImage& picture, std::int32_t commonWidth,
                     std::int32_t commonHeight) {
  std::int32_t width = picture.width, height = picture.height;
  if (picture.placementOn) {
    width = picture.placedWidth;
    height = picture.placedHeight;
  } else if (commonWidth > 0 && commonHeight > 0) {
    width = commonWidth;
    height = commonHeight;
  }
  return {std::max(width, 1), std::max(height, 1)};
}

ViewLayer ViewLayerOf(const LayerSampler& sampler, const RasterImage& picture, bool first,
                      std::int32_t commonWidth, std::int32_t commonHeight) {
  constexpr std::uint32_t kDepthMap = 2;
  const LayerExtent extent = ExtentOf(picture, commonWidth, commonHeight);
  return {&sampler,      extent.width,          extent.height, picture.depthMode == kDepthMap,
          picture.depth, picture.zeroLock != 0, first};
}

void DrawLayerRow(const ViewPlan& plan, std::int32_t image, std::int32_t view,
                  std::int32_t contentRow, std::int32_t contentHeight, const ViewLayer& layer,
                  CompositionRow& scratch, std::span<PackedColour> output) {
  if (!layer.sampler) return;
  const LayerSampler& sampler = *layer.sampler;
  const std::int32_t y = InputRowOf(contentRow, layer.height, contentHeight);
  DrawRow(
      plan, image, view, layer, scratch, output,
      [&](int x, bool forceOpaque) { return sampler.SampleAt(x, y, forceOpaque); },
      [&](int x, PackedColour under) { return sampler.BlendOver(x, y, under); });
}

void DrawStreamedLayerRow(const ViewPlan& plan, std::int32_t image, std::int32_t view,
                          const ViewLayer& layer, CompositionRow& scratch,
                          std::span<PackedColour> output) {
  if (!layer.sampler) return;
  const LayerSampler& sampler = *layer.sampler;
  DrawRow(
      plan, image, view, layer, scratch, output,
      [&](int x, bool forceOpaque) { return sampler.SampleInRow(x, forceOpaque); },
      [&](int x, PackedColour under) { return sampler.BlendOverInRow(x, under); });
}

bool DecidedRow::Decide(const ViewLayer& layer) {
  if (!layer.sampler) return false;
  try {
    samples_.resize(static_cast<std::size_t>(std::max(layer.width, 1)));
    layer.sampler->SampleRow(Width(), layer.first, samples_.data(), scratch_);
  } catch (const std::bad_alloc&) {
    samples_ = {};
    scratch_ = {};
    return false;
  }
  return true;
}

bool LayerColumnMap::Build(const ViewPlan& plan, std::int32_t image, std::int32_t view,
                           const ViewLayer& layer) {
  source.clear();
  widened.clear();
  const std::size_t slot = static_cast<std::size_t>(plan.Slot(image, view));
  if (image < 0 || image >= plan.imageCount || view < 0 || view >= plan.viewCount ||
      slot >= plan.columnsOf.size())
    return true;  // DrawRow draws nothing for it either
  const WidenedScale scale = plan.ScaleFor(layer.width);
  try {
    if (layer.depthMapped) {
      widened.resize(static_cast<std::size_t>(std::max(layer.width, 0)));
      for (std::size_t x = 0; x < widened.size(); ++x)
        widened[x] = scale.WidenedColumn(static_cast<std::int64_t>(x));
    } else {
      const ViewShift& shifts = plan.shifts[static_cast<std::size_t>(view)];
      const std::int64_t shift = shifts.OfDepth(std::clamp(layer.depth, 0, 1000), layer.zeroLock);
      for (std::int32_t c : plan.columnsOf[slot])
        source.push_back(scale.InputColumn(plan.WidenedColumn(c, shift)));
    }
  } catch (const std::bad_alloc&) {
    source = {};
    widened = {};
    return false;
  }
  return true;
}

void DrawDecidedLayerRow(const ViewPlan& plan, std::int32_t image, std::int32_t view,
                         const ViewLayer& layer, const DecidedRow& decided,
                         const LayerColumnMap& map, CompositionRow& scratch,
                         std::span<PackedColour> output) {
  // Every column the traversal asks for lies within the layer's extent,
  // which is what was decided; a row decided for another extent draws nothing.
  if (decided.Width() != std::max(layer.width, 1)) return;
  // The first layer is decided opaque, so its colour is what the direct read
  // gives; a later one is decided as seen and drawn over what lies beneath.
  DrawRow(
      plan, image, view, layer, scratch, output,
      [&](int x, bool) -> const SampleResult& { return decided.At(x); },
      [&](int x, PackedColour under) { return DrawnOver(decided.At(x), under); }, &map);
}

}  // namespace vexa::depth3d
