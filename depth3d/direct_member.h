// SPDX-License-Identifier: GPL-3.0-or-later
// The direct member of 3D jobs: the output goes out row by row (into a TIFF
// written as it grows, or any other row sink) while every input, mask, depth
// map and animation frame stays open for row reading at once. Each content
// row is composed for every view from the layers back to front with the view
// engine's own arithmetic, so the two give the same picture; only the order
// of the work and where the rows go differ. Vertical interlace only, without
// separators.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/interlacer.h"
#include "depth3d/view_engine.h"

namespace vexa::depth3d {

/// Composes the job's views row by row into `sink`, whose row is
/// `job.outputWidth` pixels wide; `job.outputHeight` rows are written, the
/// margins blank or, with `job.alignmentMarks`, striped as the view engine
/// paints them. Progress goes to window core::kStreamProgressLayout (bar
/// core::kTotalBar, one step per content row). 0 when every row is written;
/// 1 after a reported failure (the content not fitting the sink's row or no
/// memory for the composition, an input, mask, depth map or frame that
/// cannot be opened or read: its list row is selected; the sink's own
/// report) or a confirmed abort, heard after every row. Every input is
/// released either way; closing the sink is the caller's.
int InterlaceViewsStreaming(const ViewEngineJob& job, core::RowSink& sink);

/// One of several pictures composed in one pass: the plan that lays its
/// views out and the sink its rows go into.
struct StreamedPicture {
  const ViewPlan& plan;
  core::RowSink& sink;
};

/// The same composition into several pictures at once, each laid out by its
/// own plan (`job.plan` is not read; every plan has the same views and
/// column count): each input row is read once and drawn into every picture
/// that shows it, and each picture's row goes to its sink as it is made, in
/// the order of `pictures`. Opens no window: `progress` is told 0 once
/// every input is open and then the count of content rows done after each.
/// Results, messages and the release of the inputs as above.
int InterlaceViewsStreaming(const ViewEngineJob& job, std::span<const StreamedPicture> pictures,
                            const std::function<void(std::int32_t rowsDone)>& progress);

}  // namespace vexa::depth3d
