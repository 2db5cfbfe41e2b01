// SPDX-License-Identifier: GPL-3.0-or-later
// The interlacer: deals the strips of every input out lenticule by lenticule
// into one output picture. One strip plan serves two traversals: image-major
// into a picture held in memory, and row-major into a row sink (a TIFF file
// written row by row) for pictures larger than memory.
#pragma once

#include <cstdint>
#include <vector>

#include "core/job_geometry.h"
#include "core/process_settings.h"
#include "core/strip_plan.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::core {

/// Everything one interlacing run reads. Inputs are the list rows, N of them,
/// with their headers read.
struct InterlaceJob {
  const ProcessSettings& settings;
  const JobGeometry& geometry;
  std::vector<image::RasterImage>& inputs;
  platform::Platform& platform;
  image::FormatPlugins& plugins;
  platform::Owner owner{};
};

/// The extent an input is sampled over: its placement when one is set, the
/// common size when the job crops to it, else its own size.
void SourceExtent(const image::RasterImage& input, const JobGeometry& geometry,
                  std::int32_t& width, std::int32_t& height);

/// Where the streaming traversal puts its rows, top to bottom.
class RowSink {
 public:
  virtual ~RowSink() = default;
  /// The one-row picture (output width × 1, the job's bits) to fill.
  virtual image::RasterImage& Row() = 0;
  /// Takes the filled row as the next one and leaves the row's pixels as they
  /// were (a repeated row is written again unchanged). 0, or 1 after
  /// reporting the failure.
  virtual int WriteRow() = 0;
  /// Whether Row() holds 24- and 32-bit pixels with bytes 0 and 2 exchanged
  /// (red or cyan first, as a TIFF file stores them), so the sink writes
  /// them without a pass of its own.
  virtual bool RowRedFirst() const { return false; }
};

/// The progress layouts and controls the interlacer drives.
inline constexpr int kProgressLayout = 131;
inline constexpr int kStreamProgressLayout = 159;
inline constexpr int kTotalBar = 1118;
inline constexpr int kInputBar = 1005;
inline constexpr int kProgressText = 1011;

/// The strip plan of a job (the member follows from settings and boost).
StripPlan PlanStrips(const ProcessSettings& settings, const JobGeometry& geometry);

/// Whole picture in memory. On 0 `output` holds the picture (top-down,
/// unlocked); on 1 the failure or abort was reported and `output` is freed.
int InterlaceInMemory(const InterlaceJob& job, image::RasterImage& output);

/// Row by row into `sink`, inputs read strictly forward (TIFF inputs one row
/// at a time). 0, or 1 after a reported failure or a confirmed abort; every
/// input is released either way.
int InterlaceStreaming(const InterlaceJob& job, RowSink& sink);

/// Whether streaming the job would need a source row twice out of order,
/// which a forward-only reader cannot give: horizontal interlace with the
/// sub-strip order inverted and more than one sub-strip per image, or
/// horizontal blended separators. Such jobs are held in memory.
bool MustStayInMemory(const ProcessSettings& settings);

}  // namespace vexa::core
