// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/layer_sample.h"

#include <algorithm>
#include <cstdlib>

namespace vexa::depth3d {

namespace {

constexpr std::uint32_t kMaskMode = 1;
constexpr std::uint32_t kAlphaMode = 2;
constexpr std::uint32_t kKeyColourMode = 3;

// Depths come from project files a person may have edited by hand: keep them
// on the scale the arithmetic below is made for.
std::int32_t ClampDepth(std::int32_t d) { return std::clamp(d, 0, 1000); }

// The key-colour tolerance: the four bytes' absolute differences summed; 15
// is about 2 % of three full channels.
bool DiffersFromKey(PackedColour colour, PackedColour key, bool tolerant) {
  if (!tolerant) return colour != key;
  int sum = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    sum += std::abs(static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((key >> shift) & 0xFF));
  }
  return sum >= 15;
}

PackedColour MixBytes(PackedColour layer, PackedColour under, int t) {
  PackedColour out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((layer >> shift) & 0xFF);
    const int b = static_cast<int>((under >> shift) & 0xFF);
    out |= static_cast<PackedColour>(((255 - t) * a + t * b) / 255) << shift;
  }
  return out;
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
  if (!layer_.scaledDepth) return static_cast<std::uint16_t>(value * 10);
  const std::int32_t back = ClampDepth(layer_.scaledBack);
  const std::int32_t forward = ClampDepth(layer_.scaledForward);
  // A back above the forward limit runs the scale backwards; the result still
  // lies between the two, so within 0 .. 2550.
  return static_cast<std::uint16_t>((back * 255 + (forward - back) * value) / 100);
}

LayerSampler::Reading LayerSampler::ReadAt(int x, int y) const {
  Reading r;
  const RasterImage& l = layer_;
  int px = x, py = y;
  if (l.placementOn) {
    px += l.offsetX;
    py += l.offsetY;
    r.inside = px >= 0 && py >= 0 && px < l.width && py < l.height;
  }
  const int cx = std::clamp(px, 0, std::max(l.width - 1, 0));
  const int cy = std::clamp(py, 0, std::max(l.height - 1, 0));
  r.depth = l.depthImage ? DepthOfValue(l.depthImage->IndexAt(cx, cy))
                         : static_cast<std::uint16_t>(ClampDepth(l.depth) * 255 / 100);
  if (!r.inside) {
    r.colour = l.fillColour;
    return r;
  }
  std::uint8_t alpha = 0;
  r.colour = l.PixelAndAlphaAt(px, py, alpha);
  if (l.hasExtraChannel) r.alpha = alpha;
  if (l.maskImage) r.maskValue = l.maskImage->IndexAt(px, py);
  return r;
}

LayerSampler::Reading LayerSampler::ReadInRow(int x) const {
  Reading r;
  const RasterImage& l = layer_;
  int px = x;
  if (l.placementOn) {
    px += l.offsetX;
    // The picture row the streamed row stands for: a file read by rows holds
    // it in currentRow; a whole picture counts placed rows from the bottom.
    const int row = l.Streaming() ? l.currentRow
                                  : l.placedHeight - 1 - l.currentRow + l.offsetY;
    r.inside = px >= 0 && px < l.width && row >= 0 && row < l.height;
  }
  // The depth of a position outside is that of the nearest column (the
  // accessors give 0 for a row outside the picture).
  const int cx = std::clamp(px, 0, std::max(l.width - 1, 0)) - (l.placementOn ? l.offsetX : 0);
  r.depth = l.depthImage ? DepthOfValue(l.depthImage->IndexInRow(cx))
                         : static_cast<std::uint16_t>(ClampDepth(l.depth) * 255 / 100);
  if (!r.inside) {
    r.colour = l.fillColour;
    return r;
  }
  r.colour = l.PixelInRow(x);
  if (l.hasExtraChannel) r.alpha = l.AlphaInRow(x);
  if (l.maskImage) r.maskValue = l.maskImage->IndexInRow(x);
  return r;
}

SampleResult LayerSampler::Decide(const Reading& r, bool forceOpaque) const {
  SampleResult out;
  out.sample.colour = r.colour;
  out.sample.depth = r.depth;
  if (forceOpaque) {
    out.visible = true;
    return out;
  }
  if (!r.inside) {
    out.sample.transparency = 255;
    return out;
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
        return out;
      }
      value = r.maskValue;
      break;
    case kAlphaMode: value = 255 - r.alpha; break;
    case kKeyColourMode:
      // Graded transparency has no meaning for a key colour; the on/off test
      // applies whatever that setting says.
      out.visible = DiffersFromKey(r.colour, l.keyColour, l.colourVariation != 0);
      return out;
    default:  // a layer not prepared yet has no transparency
      out.visible = true;
      return out;
  }
  if (l.variableTransparency) {
    int t = std::clamp(value, 0, 255);
    if (l.invertTransparency) t = 255 - t;
    out.sample.transparency = static_cast<std::uint16_t>(t);
    out.visible = true;
    return out;
  }
  if (l.invertTransparency) value = value == 0 ? 1 : 0;
  // On/off: only the visibility says anything; the transparency stays 0.
  out.visible = value == 0;
  return out;
}

SampleResult LayerSampler::SampleAt(int x, int y, bool forceOpaque) const {
  return Decide(ReadAt(x, y), forceOpaque);
}

SampleResult LayerSampler::SampleInRow(int x, bool forceOpaque) const {
  return Decide(ReadInRow(x), forceOpaque);
}

PackedColour LayerSampler::BlendOver(int x, int y, PackedColour under) const {
  const SampleResult s = Decide(ReadAt(x, y), false);
  if (!s.visible) return under;
  if (s.sample.transparency == 0) return s.sample.colour;
  return MixBytes(s.sample.colour, under, s.sample.transparency);
}

std::uint16_t LayerSampler::DepthAt(int x, int y) const { return ReadAt(x, y).depth; }

std::uint16_t LayerSampler::DepthInRow(int x) const { return ReadInRow(x).depth; }

}  // namespace vexa::depth3d
