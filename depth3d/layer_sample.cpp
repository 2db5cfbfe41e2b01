// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/layer_sample.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vexa::depth3d {

namespace {

constexpr std::uint32_t kMaskMode = 1;
constexpr std::uint32_t kAlphaMode = 2;
constexpr std::uint32_t kKeyColourMode = 3;

// Depths come from project files a person may have edited by hand: keep them
// on the scale the arithmetic below is made for.
std::int32_t ClampDepth(std::int32_t d) {
  return std::clamp(d, 0, 1000);
}

// The key-colour tolerance: the four bytes' absolute differences summed; 15
// is about 2 % of three full channels.
bool DiffersFromKey(PackedColour colour, PackedColour key, bool tolerant) {
  if (!tolerant) return colour != key;
  int sum = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    sum += std::abs(static_cast<int>((colour >> shift) & 0xFF) -
                    static_cast<int>((key >> shift) & 0xFF));
  }
  return sum >= 15;
}

void CopyPlacement(const RasterImage& from, RasterImage& to) {
  to.placementOn = from.placementOn;
  to.offsetX = from.offsetX;
  to.offsetY = from.offsetY;
  to.rowOffset = from.rowOffset;
  to.placedWidth = from.placedWidth;
  to.placedHeight = from.placedHeight;
}

}  // namespace

void ShareLayerPlacement(RasterImage& layer) {
  if (layer.maskImage) CopyPlacement(layer, *layer.maskImage);
  if (layer.depthImage) CopyPlacement(layer, *layer.depthImage);
}

// What one position of a layer holds, before the transparency test.
struct LayerSampler::Reading {
  bool inside = true;
  PackedColour colour = 0;
  int maskValue = 0;
  int alpha = 255;
  std::uint16_t depth = 0;
};

std::uint16_t LayerSampler::DepthOfValue(int value) const {
  value = std::clamp(value, 0, 255);  // a depth map holds 8-bit values
  if (!layer_.scaledDepth) return static_cast<std::uint16_t>(value * 10);
  const std::int32_t back = ClampDepth(layer_.scaledBack);
  const std::int32_t forward = ClampDepth(layer_.scaledForward);
  // A back above the forward limit runs the scale backwards; the result still
  // lies between the two, so within 0 .. 2550.
  return static_cast<std::uint16_t>((back * 255 + (forward - back) * value) / 100);
}

// The palette index of a mask or depth map at picture position (px, py). A
// companion read by rows holds the layer's current row (it shares the
// layer's placement, ShareLayerPlacement); one held whole is read where the
// layer is. A position beyond the companion reads 0 rather than memory that
// is not its own.
static int CompanionValue(const RasterImage& companion, int px, int py) {
  if (px < 0 || px >= companion.width || py < 0 || py >= companion.height) return 0;
  if (companion.Streaming()) {
    return companion.IndexInRow(companion.placementOn ? px - companion.offsetX : px);
  }
  return companion.IndexAt(px, py);
}

// The palette index of a mask or depth map at picture column px of the
// picture's top-down row `row`, for the row forms: a companion read by rows
// stands on that row (it shares the layer's placement and was advanced with
// it); one held whole lies bottom-up in memory, whatever way its layer is
// read. A position beyond the companion reads 0.
static int CompanionInRow(const RasterImage& companion, int px, int row) {
  if (px < 0 || px >= companion.width || row < 0 || row >= companion.height) return 0;
  if (companion.Streaming()) {
    return companion.IndexInRow(companion.placementOn ? px - companion.offsetX : px);
  }
  return companion.IndexAt(px, companion.height - 1 - row);
}

std::uint16_t LayerSampler::FixedSampleDepth() const {
  return static_cast<std::uint16_t>(ClampDepth(layer_.depth) * 255 / 100);
}

void LayerSampler::ReadAt(int x, int y, Reading& r) const {
  r = Reading{};
  const RasterImage& l = layer_;
  const int lastX = std::max(l.width - 1, 0), lastY = std::max(l.height - 1, 0);
  int px = x, py = y;
  if (l.placementOn) {
    px += l.offsetX;
    py += l.offsetY;
    r.inside = px >= 0 && py >= 0 && px < l.width && py < l.height;
  } else {
    // Without placement every position is the caller's own; still, a column
    // worked out from a depth edited by hand never leaves the picture.
    px = std::clamp(px, 0, lastX);
    py = std::clamp(py, 0, lastY);
  }
  // Outside the picture: the depth of the nearest column of a row inside,
  // and the rear plane above or below it, as the row forms read it.
  const int cx = std::clamp(px, 0, lastX);
  const bool rowInside = py >= 0 && py < l.height;
  if (l.depthImage) {
    r.depth = rowInside ? DepthOfValue(CompanionValue(*l.depthImage, cx, py)) : 0;
  } else {
    r.depth = fixedDepth_;
  }
  if (!r.inside) {
    r.colour = l.fillColour;
    return;
  }
  std::uint8_t alpha = 0;
  r.colour = l.PixelAndAlphaAt(px, py, alpha);
  if (l.hasExtraChannel) r.alpha = alpha;
  if (l.maskImage) r.maskValue = CompanionValue(*l.maskImage, px, py);
  return;
}

void LayerSampler::ReadInRow(int x, Reading& r) const {
  const RasterImage& l = layer_;
  const bool placed = l.placementOn != 0;
  // The picture's own row, counted from the top. A file read by rows already
  // stands on it (advancing applied the row offset); a picture held whole
  // stands for the placed row it was advanced to and is moved here by the
  // same offset. So both read one pixel for one position, however the
  // picture is held.
  int row = l.Streaming() ? l.currentRow : l.currentRow + (placed ? l.rowOffset : 0);
  const int lastX = std::max(l.width - 1, 0), lastY = std::max(l.height - 1, 0);
  r = Reading{};
  int px = x;
  if (placed) {
    px += l.offsetX;
    r.inside = px >= 0 && px < l.width && row >= 0 && row < l.height;
  } else {
    // Without placement every position is the caller's own; still, a column
    // worked out from a depth edited by hand never leaves the picture.
    px = std::clamp(px, 0, lastX);
    row = std::clamp(row, 0, lastY);
  }
  // Outside the picture the depth is that of the nearest column of a row
  // inside, and 0 (the rear plane) above or below it: a file read by rows
  // has no other row to look at.
  const bool rowInside = row >= 0 && row < l.height;
  const int cx = std::clamp(px, 0, lastX);
  if (l.depthImage) {
    r.depth = rowInside ? DepthOfValue(CompanionInRow(*l.depthImage, cx, row)) : 0;
  } else {
    r.depth = fixedDepth_;
  }
  if (!r.inside) {
    r.colour = l.fillColour;
    return;
  }
  if (l.Streaming()) {
    // The accessors apply the placement themselves: hand them the column as
    // the caller gave it (clamped when placement is off).
    const int column = placed ? x : px;
    r.colour = l.PixelInRow(column);
    if (l.hasExtraChannel) r.alpha = l.AlphaInRow(column);
  } else {
    std::uint8_t alpha = 0;
    r.colour = l.PixelAndAlphaAt(px, lastY - row, alpha);  // held bottom-up
    if (l.hasExtraChannel) r.alpha = alpha;
  }
  if (l.maskImage) r.maskValue = CompanionInRow(*l.maskImage, px, row);
  return;
}

// Inlined into the row loops: a call per pixel costs about as much as the test.
[[gnu::always_inline]] inline void LayerSampler::Decide(const Reading& r, bool forceOpaque,
                                                        SampleResult& out) const {
  out = SampleResult{};
  out.sample.colour = r.colour;
  out.sample.depth = r.depth;
  if (forceOpaque) {
    out.visible = true;
    return;
  }
  if (!r.inside) {
    out.sample.transparency = 255;
    return;
  }
  const RasterImage& l = layer_;
  // The alpha byte of every standard format is opacity (255 opaque), so the
  // transparency it gives is 255 - alpha: an ordinary RGBA picture shows its
  // subject and hides its background.
  int value;
  switch (l.transparencyMode) {
    case kMaskMode:
      if (!l.maskImage) {  // nothing says which pixels to drop
        out.visible = true;
        return;
      }
      value = r.maskValue;
      break;
    case kAlphaMode:
      value = 255 - r.alpha;
      break;
    case kKeyColourMode:
      // Graded transparency has no meaning for a key colour; the on/off test
      // applies whatever that setting says.
      out.visible = DiffersFromKey(r.colour, l.keyColour, l.colourVariation != 0);
      return;
    default:  // a layer not prepared yet has no transparency
      out.visible = true;
      return;
  }
  if (l.variableTransparency) {
    int t = std::clamp(value, 0, 255);
    if (l.invertTransparency) t = 255 - t;
    out.sample.transparency = static_cast<std::uint16_t>(t);
    out.visible = true;
    return;
  }
  if (l.invertTransparency) value = value == 0 ? 1 : 0;
  // On/off: only the visibility says anything; the transparency stays 0.
  out.visible = value == 0;
  return;
}

SampleResult LayerSampler::SampleAt(int x, int y, bool forceOpaque) const {
  Reading reading;
  ReadAt(x, y, reading);
  SampleResult out;
  Decide(reading, forceOpaque, out);
  return out;
}

SampleResult LayerSampler::SampleInRow(int x, bool forceOpaque) const {
  Reading reading;
  ReadInRow(x, reading);
  SampleResult out;
  Decide(reading, forceOpaque, out);
  return out;
}

namespace {

// A companion read by rows that covers the layer's first `count` columns of
// the row the layer stands on, without placement: its row is read as is.
bool PlainCompanionRow(const RasterImage* companion, int count, int row) {
  return !companion || (companion->Streaming() && !companion->placementOn &&
                        count <= companion->width && row < companion->height);
}

}  // namespace

void LayerSampler::SampleRow(int count, bool forceOpaque, SampleResult* out,
                             RowScratch& scratch) const {
  const RasterImage& l = layer_;
  const int row = l.currentRow;
  // The plain case: a file read by rows, unplaced, standing on a row inside
  // it, sampled within its width; anything else goes pixel by pixel.
  const bool plain = l.Streaming() && !l.placementOn && count <= l.width && row >= 0 &&
                     row < l.height && PlainCompanionRow(l.maskImage.get(), count, row) &&
                     PlainCompanionRow(l.depthImage.get(), count, row);
  if (!plain) {
    for (int x = 0; x < count; ++x) SampleInRow(x, forceOpaque, out[x]);
    return;
  }
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  std::vector<PackedColour>& colours = scratch.colours;
  std::vector<std::uint8_t>& alphas = scratch.alphas;
  std::vector<int>& masks = scratch.masks;
  std::vector<int>& depths = scratch.depths;
  colours.resize(n);
  alphas.resize(l.hasExtraChannel ? n : 0);
  masks.resize(l.maskImage ? n : 0);
  depths.resize(l.depthImage ? n : 0);
  l.PixelsInRow(0, count, colours.data(), l.hasExtraChannel ? alphas.data() : nullptr);
  if (l.maskImage) l.maskImage->IndicesInRow(0, count, masks.data());
  if (l.depthImage) l.depthImage->IndicesInRow(0, count, depths.data());
  for (std::size_t x = 0; x < n; ++x) {
    // ReadInRow's reading of a position inside the picture.
    Reading r;
    r.colour = colours[x];
    if (l.hasExtraChannel) r.alpha = alphas[x];
    if (l.maskImage) r.maskValue = masks[x];
    r.depth = l.depthImage ? DepthOfValue(depths[x]) : fixedDepth_;
    Decide(r, forceOpaque, out[x]);
  }
}

void LayerSampler::SampleInRow(int x, bool forceOpaque, SampleResult& out) const {
  Reading reading;
  ReadInRow(x, reading);
  Decide(reading, forceOpaque, out);
}

PackedColour LayerSampler::Blend(const Reading& reading, PackedColour under) const {
  SampleResult sample;
  Decide(reading, false, sample);
  return DrawnOver(sample, under);
}

PackedColour LayerSampler::BlendOver(int x, int y, PackedColour under) const {
  Reading reading;
  ReadAt(x, y, reading);
  return Blend(reading, under);
}

PackedColour LayerSampler::BlendOverInRow(int x, PackedColour under) const {
  Reading reading;
  ReadInRow(x, reading);
  return Blend(reading, under);
}

std::uint16_t LayerSampler::DepthAt(int x, int y) const {
  Reading reading;
  ReadAt(x, y, reading);
  return reading.depth;
}

std::uint16_t LayerSampler::DepthInRow(int x) const {
  Reading reading;
  ReadInRow(x, reading);
  return reading.depth;
}

}  // namespace vexa::depth3d
