// SPDX-License-Identifier: GPL-3.0-or-later
// How one pixel of a 3D layer is seen: whether the layers behind it show
// through (its mask, its alpha channel or a key colour, on/off or graded),
// how deep it lies (its depth map, optionally scaled into a sub-range), and
// how it is drawn over what lies beneath. The view engines sample depth-map
// layers and blend fixed-depth ones; both go through the same test.
#pragma once

#include <cstdint>
#include <vector>

#include "image/packed_colour.h"
#include "image/raster_image.h"

namespace vexa::depth3d {

using image::PackedColour;
using image::RasterImage;

/// One sampled layer pixel.
struct LayerSample {
  PackedColour colour = 0;
  std::uint16_t depth = 0;         ///< 0 rear plane .. 2550 front plane
  std::uint16_t transparency = 0;  ///< 0 opaque .. 255 fully transparent
};

struct SampleResult {
  LayerSample sample;
  bool visible = false;
};

/// `layer` over `under` with transparency t (0 .. 255), byte by byte over the
/// four bytes: ((255 − t) × layer + t × under) ÷ 255, truncated.
inline PackedColour MixBytes(PackedColour layer, PackedColour under, int t) {
  PackedColour out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((layer >> shift) & 0xFF);
    const int b = static_cast<int>((under >> shift) & 0xFF);
    out |= static_cast<PackedColour>(((255 - t) * a + t * b) / 255) << shift;
  }
  return out;
}

/// What drawing `sample` over `under` gives: `under` where the sample is not
/// seen, its colour where it is opaque, otherwise a byte-by-byte mix by its
/// transparency. LayerSampler::BlendOver is this over a fresh sample. Inline:
/// the engines call it for every pixel of every layer.
inline PackedColour DrawnOver(const SampleResult& sample, PackedColour under) {
  if (!sample.visible) return under;
  if (sample.sample.transparency == 0) return sample.sample.colour;
  return MixBytes(sample.sample.colour, under, sample.sample.transparency);
}

/// Gives the mask and depth images of `layer` the layer's own placement, so
/// that reading them at a position of the layer reads the pixel that belongs
/// to it (they are always of the layer's size).
void ShareLayerPlacement(RasterImage& layer);

/// Samples one layer: the picture and, when the layer has them, its
/// `maskImage` and `depthImage` (of the layer's size, as discovery ensures).
/// SampleAt, BlendOver and DepthAt read pictures held whole and locked, at
/// memory rows. The row variants read the row the layer was advanced to
/// (AdvanceToRow with a placed row, counted from the top): a file read by
/// rows, or a picture held whole (bottom-up, as the plug-ins deliver it), in
/// any mix with its companions, which share the layer's placement
/// (ShareLayerPlacement). A placed row r reads the picture's row r +
/// rowOffset counted from the top, both ways of holding the picture alike.
/// Reads never leave the picture: with placement on, a position outside
/// gives the fill colour; without it, positions are held to the picture's
/// edges.
class LayerSampler {
 public:
  explicit LayerSampler(const RasterImage& layer)
      : layer_(layer), fixedDepth_(FixedSampleDepth()) {}

  /// The pixel at column x of memory row y (placement offsets apply).
  /// `forceOpaque` (the first layer of a 3D image) makes it visible, opaque.
  SampleResult SampleAt(int x, int y, bool forceOpaque) const;
  /// The pixel at column x of the streamed row.
  SampleResult SampleInRow(int x, bool forceOpaque) const;
  /// The same into `out`, for loops over whole rows.
  void SampleInRow(int x, bool forceOpaque, SampleResult& out) const;
  /// Where SampleRow reads a row's colours, alphas, mask and depth values;
  /// kept by the caller from row to row so no row allocates.
  struct RowScratch {
    std::vector<PackedColour> colours;
    std::vector<std::uint8_t> alphas;
    std::vector<int> masks, depths;
  };
  /// SampleInRow for columns 0 .. count − 1 into out[0 .. count − 1], the
  /// picture's and its companions' rows read in one pass each where they
  /// are plain rows of files read by rows.
  void SampleRow(int count, bool forceOpaque, SampleResult* out, RowScratch& scratch) const;

  /// The layer pixel at (x, y) drawn over `under`: `under` itself where the
  /// layer is transparent, the layer's colour where it is opaque, and a
  /// byte-by-byte mix with graded transparency.
  PackedColour BlendOver(int x, int y, PackedColour under) const;
  /// The same for column x of the streamed row.
  PackedColour BlendOverInRow(int x, PackedColour under) const;

  /// Sample depth (0 .. 2550) at (x, y) or in the streamed row. A layer
  /// without a depth map lies at its fixed depth.
  std::uint16_t DepthAt(int x, int y) const;
  std::uint16_t DepthInRow(int x) const;

  /// Sample depth of depth-map value `value` (0 black .. 255 white) for this
  /// layer's scaling.
  std::uint16_t DepthOfValue(int value) const;

 private:
  struct Reading;
  void ReadAt(int x, int y, Reading& reading) const;
  void ReadInRow(int x, Reading& reading) const;
  std::uint16_t FixedSampleDepth() const;
  // Fills `out` in place: a result handed back by value is put together
  // through the stack, which costs more than the test itself in a row loop.
  void Decide(const Reading& reading, bool forceOpaque, SampleResult& out) const;
  PackedColour Blend(const Reading& reading, PackedColour under) const;

  const RasterImage& layer_;
  std::uint16_t fixedDepth_;  ///< the sample depth of a layer without a depth map
};

}  // namespace vexa::depth3d
