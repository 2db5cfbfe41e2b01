// SPDX-License-Identifier: GPL-3.0-or-later
// One output row of a view, composed from the layers of a 3D image back to
// front. Fixed-depth layers are drawn straight into the output row, each
// over what lies beneath by its transparency. A depth-mapped layer moves
// every pixel by its own depth, so its samples are first spread into a
// CompositionRow, where nearer samples win and the gaps that the spreading
// opens are filled, and the row is then laid over the output.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "depth3d/layer_sample.h"
#include "depth3d/view_plan.h"

namespace vexa::depth3d {

/// The samples one depth-mapped layer leaves in one output row: a cell per
/// output column.
class CompositionRow {
 public:
  struct Cell {
    PackedColour colour = 0;        ///< the nearest sample placed here
    std::int16_t depth = 0;         ///< its sample depth, 0 .. 2550
    std::int16_t transparency = 0;  ///< 0 opaque .. 255 fully transparent
    std::uint16_t set = 0;          ///< a sample was placed here in this row
  };

  /// Makes `cellCount` cleared cells. False, with no cells, when memory
  /// runs out (the engine reports it).
  bool Allocate(std::int32_t cellCount);
  std::int32_t Size() const { return static_cast<std::int32_t>(cells_.size()); }
  const Cell& At(std::int32_t i) const { return cells_[static_cast<std::size_t>(i)]; }

  /// Starts a row: every cell unset at depth 0, no previous sample.
  void Clear();
  /// A sample that is not seen ends the run of neighbouring samples: the
  /// next one is placed without filling back to the one before the gap.
  void EndRun() { havePrevious_ = false; }
  /// Places a sample at `position` (positions outside the row are dropped)
  /// and fills the columns between it and the previous sample of the run,
  /// each side's half with that side's sample. Every placement passes the
  /// depth test: a cell takes a sample at least as deep as its own.
  void Place(std::int64_t position, const LayerSample& sample);

  /// The output pixel `pixel` with cell `i` laid over it: unchanged when the
  /// cell is unset, the cell's colour when it is opaque, otherwise each of
  /// the four bytes ((255 − t) × cell + t × pixel) ÷ 255.
  PackedColour Resolve(std::int32_t i, PackedColour pixel) const;

 private:
  void Put(std::int64_t position, const LayerSample& sample);

  std::vector<Cell> cells_;
  // The cells placed into since the last clearing, lowest and highest;
  // low above high when none.
  std::int64_t touchedLow_ = 0, touchedHigh_ = -1;
  LayerSample previous_;
  std::int64_t previousPosition_ = 0;
  bool havePrevious_ = false;
};

/// One layer as a view sees it.
struct ViewLayer {
  const LayerSampler* sampler = nullptr;
  std::int32_t width = 1, height = 1;  ///< the picture it is stretched from
  bool depthMapped = false;
  std::int32_t depth = 0;  ///< fixed depth, 0 rear .. 1000 front
  bool zeroLock = false;
  bool first = false;  ///< first layer of its 3D image: drawn opaque
};

/// The size a picture is stretched from: its placed size while its
/// placement applies, else the job's common size when all inputs are cropped
/// to one (`commonWidth` and `commonHeight` not 0), else its own size; at
/// least 1 × 1.
struct LayerExtent {
  std::int32_t width = 1, height = 1;
};
LayerExtent ExtentOf(const RasterImage& picture, std::int32_t commonWidth,
                     std::int32_t commonHeight);

/// The picture read through `sampler` as the engines draw it, stretched from
/// ExtentOf.
ViewLayer ViewLayerOf(const LayerSampler& sampler, const RasterImage& picture, bool first,
                      std::int32_t commonWidth, std::int32_t commonHeight);

/// Draws `layer` into the columns of `output` (one content row, a pixel per
/// output column) that view `view` of 3D image `image` owns; `contentRow`
/// of `contentHeight` picks the layer's row, as LayerSampler counts rows.
/// `scratch` needs a cell per output column; it is cleared here. Reads
/// pictures held whole (LayerSampler::SampleAt and BlendOver). An output
/// row shorter than the plan, or an image or view outside it, draws nothing.
void DrawLayerRow(const ViewPlan& plan, std::int32_t image, std::int32_t view,
                  std::int32_t contentRow, std::int32_t contentHeight, const ViewLayer& layer,
                  CompositionRow& scratch, std::span<PackedColour> output);

/// DrawLayerRow for a layer read by rows: the sampler's picture (and its
/// mask and depth map) already stands on the layer's row for this content
/// row (AdvanceToRow with InputRowOf of the layer's height), and is read
/// with the row forms (SampleInRow, BlendOverInRow), whether it comes from a
/// file row by row or is held whole. The arithmetic is DrawLayerRow's own.
/// Both engine families draw through this one.
void DrawStreamedLayerRow(const ViewPlan& plan, std::int32_t image, std::int32_t view,
                          const ViewLayer& layer, CompositionRow& scratch,
                          std::span<PackedColour> output);

/// A layer's current row read once for every view that draws it: each column
/// of the picture's extent sampled as DrawStreamedLayerRow samples it, so a
/// row drawn from here equals one drawn straight from the layer while
/// the sampling is done once rather than once per view.
class DecidedRow {
 public:
  /// Samples columns 0 .. layer.width − 1 of the row `layer`'s picture
  /// stands on (visible and opaque when the layer is the first of its 3D
  /// image). False, with nothing held, when memory runs out.
  bool Decide(const ViewLayer& layer);
  const SampleResult& At(std::int32_t x) const { return samples_[static_cast<std::size_t>(x)]; }
  std::int32_t Width() const { return static_cast<std::int32_t>(samples_.size()); }

 private:
  std::vector<SampleResult> samples_;
  LayerSampler::RowScratch scratch_;
};

/// Where a layer's columns fall in one view, the same in every row of a job:
/// for a fixed-depth layer the picture column each of the view's output
/// columns reads (in the order of the plan's columns of that view), for a
/// depth-mapped one the widened column of each picture column. Worked out
/// once instead of with a division per column in every row.
struct LayerColumnMap {
  std::vector<std::int32_t> source;
  std::vector<std::int64_t> widened;
  /// For view `view` of 3D image `image` drawing `layer`. False, with
  /// nothing held, when memory runs out.
  bool Build(const ViewPlan& plan, std::int32_t image, std::int32_t view, const ViewLayer& layer);
};

/// DrawStreamedLayerRow from a row decided beforehand for `layer`, with its
/// columns from `map` (built for the same plan, image, view and layer).
void DrawDecidedLayerRow(const ViewPlan& plan, std::int32_t image, std::int32_t view,
                         const ViewLayer& layer, const DecidedRow& decided,
                         const LayerColumnMap& map, CompositionRow& scratch,
                         std::span<PackedColour> output);

}  // namespace vexa::depth3d
