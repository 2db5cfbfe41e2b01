// SPDX-License-Identifier: GPL-3.0-or-later
// The view engine that builds a 3D job's output in memory: the output picture
// stays whole while the inputs come in one at a time. A layer is read once
// for all the views that draw the same picture (every view of a plain layer,
// neighbouring views sharing a frame of an animation object) and released
// after them. The plan decides every column, so this engine only walks the
// layers, views and rows and owns the inputs' lifetimes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "depth3d/view_plan.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::depth3d {

/// The progress window of the 3D engines and the controls this one drives.
inline constexpr int kViewProgressLayout = 147;
inline constexpr int kViewTotalBar = 1118;  ///< one step per list row
inline constexpr int kViewText = 1004;      ///< "VIEW %d"
inline constexpr int kViewBar = 1006;       ///< one step per view
inline constexpr int kInputText = 1011;     ///< the current input's name
inline constexpr int kInputBar = 1005;      ///< rows through the current input

/// One run. `rows` are the prepared list rows (layers, separator rows,
/// animation objects) in list order; a separator starts the next 3D image.
struct ViewEngineJob {
  platform::Platform& platform;
  image::FormatPlugins& plugins;
  platform::Owner owner{};
  std::vector<image::RasterImage>& rows;
  const ViewPlan& plan;
  std::int32_t outputWidth = 0, outputHeight = 0;  ///< with the margins
  std::int32_t bitsPerPixel = 24;
  std::int32_t marginLeft = 0, marginTop = 0;
  std::int32_t contentHeight = 0;  ///< content width is the plan's column count

  /// Paint the margins (every column left and right of the content, every
  /// row above and below it) with stripes that repeat with one lenticule of
  /// the plan (MarkColumns). The margin sizes are the ones above and the
  /// output size; without marks the margins stay blank.
  bool alignmentMarks = false;
  std::int32_t markDutyPercent = 0;  ///< dark share of a stripe period; 0 reads as 50

  /// The size every layer is stretched from when the job crops all inputs to
  /// one size (the picture's top left part); 0 when it does not. A placed
  /// picture (placementOn) is stretched from its placed size instead.
  std::int32_t commonWidth = 0, commonHeight = 0;
};

/// Composes every view of every 3D image into `output`, layers back to
/// front. 0 with `output` holding the picture (top-down, unlocked); 1 after a
/// reported failure (no memory for the output, an input, mask or depth map
/// that cannot be read: its row is selected) or a confirmed abort, with
/// `output` freed. Every input's pixels are released either way.
int InterlaceViewsInMemory(const ViewEngineJob& job, image::RasterImage& output);

/// The same composition into several outputs at once, `plans[t]` laying out
/// `outputs[t]` (`job.plan` is not read; every plan has the same views and
/// column count, and each output the job's size): each picture is read once
/// and drawn into every output that shows it. 0 with every output holding
/// its picture; 1 as above, with every output freed.
int InterlaceViewsInMemory(const ViewEngineJob& job, std::span<const ViewPlan> plans,
                           std::span<image::RasterImage> outputs);

}  // namespace vexa::depth3d
