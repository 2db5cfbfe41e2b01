// SPDX-License-Identifier: GPL-3.0-or-later
// The view plan of a 3D job: how far every layer moves in every view, where a
// layer is sampled for an output column, and which 3D image, view and
// sub-column own each output column. Computed once per job; every view
// engine reads it, so no two of them can disagree about a column.
//
// Coordinates: a layer is stretched to the widened width, the content width
// before its reduction to whole lenticules (Ws) plus a margin m on each side.
// Output column c of a view whose layer shift is s shows widened column
// c + s + m, so a layer moved left by s + m.
#pragma once

#include <cstdint>
#include <vector>

namespace vexa::depth3d {

/// Half the travel of a front-plane or rear-plane point in output pixels:
/// floor(boost × separation × pixelsPerUnit × 0.5 + 0.4999), the separation
/// in the job's length unit. Saturates instead of overflowing.
std::int32_t HalfTravel(std::int32_t boost, double separation, double pixelsPerUnit);

/// The shifts of one view: front plane F_i, rear plane R_i, in output pixels.
struct ViewShift {
  std::int64_t front = 0;
  std::int64_t rear = 0;

  /// Shift of a fixed-depth layer at `depth` (0 rear .. 1000 front); a layer
  /// locked at zero parallax never moves.
  std::int64_t OfDepth(std::int32_t depth, bool zeroLock) const;
  /// Shift of a depth-map sample at `sampleDepth` (0 .. 2550).
  std::int64_t OfSampleDepth(std::int32_t sampleDepth) const;
};

/// The shifts of view `view` of `viewCount`: F_i runs from +front in view 0
/// to −front in the last view, R_i from −rear to +rear, each step with a
/// truncating division. A single view sees the scene from the middle and
/// moves nothing.
ViewShift ShiftOfView(std::int64_t front, std::int64_t rear, std::int32_t view,
                      std::int32_t viewCount);

/// The stretch of one input picture (`inputExtent` pixels across) over the
/// widened width whose last column is `widenedLast` = Ws − 1 + 2m.
struct WidenedScale {
  std::int64_t inputExtent = 1;
  std::int64_t widenedLast = 0;

  /// Input column of widened column u: (u × (w − 1)) ÷ (Ws − 1 + 2m), held to
  /// the picture (a column past either end reads the edge).
  std::int32_t InputColumn(std::int64_t u) const;
  /// Widened column of input column x: (x × (Ws − 1 + 2m)) ÷ (w − 1); a
  /// picture one column wide lies at widened column 0.
  std::int64_t WidenedColumn(std::int64_t x) const;
};

/// Input row of output content row `row`: (row × (h − 1)) ÷ (content height − 1).
std::int32_t InputRowOf(std::int32_t row, std::int32_t inputHeight, std::int32_t contentHeight);

/// What a job tells the plan. Pixel counts are sizes, not last indexes.
struct ViewPlanInput {
  std::int32_t imageCount = 1;  ///< S: 3D images in the list
  std::int32_t viewCount = 2;   ///< n: views of each 3D image
  std::int32_t boost = 1;       ///< b: output columns per view and lenticule
  bool invertOpticalFocus = false;
  std::int32_t contentWidth = 0;  ///< output columns the views are laid into
  std::int32_t scaleWidth = 0;    ///< Ws: content width before whole lenticules
  std::int32_t forward = 0;       ///< F: half the front-plane travel, pixels
  std::int32_t rear = 0;          ///< R: half the rear-plane travel, pixels
  /// G: view columns of the native grid when the output is resampled (its
  /// columns then fall between lenticules); 0 for an interlaced output. G
  /// counts the grid columns of the content's actual width, so the grid is
  /// laid over the content columns, not over Ws.
  std::int32_t nativeGrid = 0;
};

/// How the alignment-mark stripes of a 3D output follow its lenticules, for
/// core::MarkPattern: the pattern's period base and boost, and the scaling
/// A ÷ C that turns an output column (counted from the content's left edge)
/// into a position of that period.
struct MarkScale {
  std::int32_t periodBase = 1;
  std::int32_t boost = 1;
  std::int64_t scaleA = 1;
  std::int64_t scaleC = 1;
};

struct ViewPlan {
  /// The owner of one output column and the column it shows before shifts.
  struct Column {
    std::int32_t image;      ///< k: 3D image
    std::int32_t view;       ///< i: view of that image
    std::int32_t subColumn;  ///< jj: place under the lenticule (0 with b = 1
                             ///< or resampling); mirrored by the optical focus
    /// The output position the column shows: its composition cell, and with
    /// shift s the widened column base + s + m. Held to the content.
    std::int32_t base;
  };

  std::int32_t imageCount = 0, viewCount = 0;
  std::int32_t boost = 1;                            ///< b (counted as 1 below one)
  std::int32_t nativeGrid = 0;                       ///< G of a resampled output, else 0
  std::int32_t margin = 0;                           ///< m = max(F, R): widening on each side
  std::int64_t widenedLast = 0;                      ///< Ws − 1 + 2m
  std::vector<ViewShift> shifts;                     ///< per view
  std::vector<Column> columns;                       ///< per output column
  std::vector<std::vector<std::int32_t>> columnsOf;  ///< per slot k × n + i, ascending

  /// The slot of view `view` of 3D image `image` in every lenticule.
  std::int32_t Slot(std::int32_t image, std::int32_t view) const {
    return image * viewCount + view;
  }
  /// Whether view `view` of 3D image `image` owns any column: a view
  /// without columns has nothing to draw.
  bool Draws(std::int32_t image, std::int32_t view) const {
    if (image < 0 || image >= imageCount || view < 0 || view >= viewCount) return false;
    const auto slot = static_cast<std::size_t>(Slot(image, view));
    return slot < columnsOf.size() && !columnsOf[slot].empty();
  }
  /// The stretch of a picture `inputWidth` pixels wide over the widened width.
  WidenedScale ScaleFor(std::int32_t inputWidth) const { return {inputWidth, widenedLast}; }
  /// Widened column of output column `column` for a layer moved by `shift`.
  std::int64_t WidenedColumn(std::int32_t column, std::int64_t shift) const {
    return columns[static_cast<std::size_t>(column)].base + shift + margin;
  }

  /// The mark stripes that repeat with exactly one lenticule of this plan.
  /// An interlaced output has P × b columns under a lenticule, so the
  /// pattern runs over the columns themselves: period base P = S × n, boost
  /// b, A = C = 1. A resampled output has no whole number of columns under a
  /// lenticule; its columns are mapped onto the native grid as the views are
  /// (A = G − 1, C = Wc − 1), and the grid holds P columns per lenticule
  /// whatever the boost, so the boost is left out.
  MarkScale Marks() const;

  /// Lays the views out: b = 1 gives slot q the columns q, q + P, q + 2P …
  /// (P = S × n); b > 1 gives it b neighbouring columns from q × b in every
  /// lenticule of P × b columns, each showing the lenticule start plus jj × P;
  /// a resampled output hands column x to the slot of native grid column
  /// (x × (G − 1)) ÷ (Wc − 1), modulo P, Wc being the content width. Counts
  /// below one count as one.
  static ViewPlan Build(const ViewPlanInput& input);
};

}  // namespace vexa::depth3d
