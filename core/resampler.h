// SPDX-License-Identifier: GPL-3.0-or-later
// Output resampling with the banding eliminator. The interlacer renders at
// exactly N × boost pixels per lenticule, which rarely matches a printer's
// grid; fitting one to the other directly beats the lenticule pitch against
// the printer pitch and shows as bands. Across the strips the picture is
// therefore taken through an intermediate of 5/3 the target resolution with
// two cubic B-spline passes; along the strips, where nothing alternates,
// rows (or columns) are only repeated or dropped.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/job_geometry.h"
#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "image/packed_colour.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::core {

/// The fixed-point unit of the filter weights: the four weights of every
/// destination sample sum to exactly this, so a flat picture stays flat.
inline constexpr int kWeightUnit = 256;

/// The intermediate resolution over the target resolution.
inline constexpr double kIntermediateFactor = 1.6666666666666667;

/// The progress window of a resampling: the streaming layout, whose one bar
/// runs over the final rows (columns for horizontal interlace). Its Cancel
/// raises the abort flag as everywhere, but a resampling neither clears nor
/// reads that flag: it always runs to the end.
inline constexpr int kResampleProgressLayout = 159;
inline constexpr int kResampleBar = 1118;

/// One destination sample of a pass: the source taps first … first + 3, read
/// clamped to the source, and their weights (all ≥ 0, summing to kWeightUnit).
struct PassTap {
  std::int32_t first = 0;
  std::array<std::int16_t, 4> weight{};
};

/// The weights of one pass from `source` samples to `destination` samples,
/// one row per destination sample, computed once per pass. Destination j sits
/// at source position j × (source − 1) ÷ (destination − 1); its weights are
/// the uniform cubic B-spline at the fraction of that position, truncated to
/// 1/256 with the shortfall given to the tap nearest the position. A
/// destination of one sample is a plain copy of source sample 0, the sample
/// the row-repetition rule picks for it. Empty when an extent is below 1 or
/// memory is short.
std::vector<PassTap> BuildWeightTable(std::int32_t source, std::int32_t destination);

/// destination[j] = the weighted sum of `table[j]`'s taps, each of the four
/// bytes of the packed colours on its own, divided by kWeightUnit. `table`
/// must be built for source.size() → destination.size() (source not empty).
void ApplyPass(std::span<const PassTap> table, std::span<const image::PackedColour> source,
               std::span<image::PackedColour> destination);

/// The pixel sizes of a resampling. `valid` is false when the job asks for a
/// size below one pixel or beyond what a picture can have (a resolution that
/// is zero, negative, not a number or absurdly high); the sizes are then 0.
struct ResampleSizes {
  std::int32_t finalWidth = 0, finalHeight = 0;  ///< floor((actual + marks) × R + 0.4999)
  std::int32_t intermediateWidth = 0;            ///< the same at R × 5/3; vertical interlace
  std::int32_t intermediateHeight = 0;           ///< the same at R × 5/3; horizontal interlace
  bool valid = false;
};

/// The sizes from the job's actual size plus the alignment-mark margins (in
/// the settings' unit, when marks are on) at `resamplePpi` pixels per unit.
ResampleSizes ComputeResampleSizes(const ProcessSettings& settings, const JobGeometry& geometry);

/// What a resampling reads.
struct ResampleJob {
  const ProcessSettings& settings;
  const JobGeometry& geometry;
  platform::Platform& platform;
  image::FormatPlugins& plugins;  ///< opens the file a streaming member wrote
  platform::Owner owner{};
};

// ---- The members. Each reports its own failure once (catalogue id and
// caption "ERROR!", error icon) and returns 1; callers only pass that on.

/// Vertical interlace, in memory: `picture` (the job's top-down output, any
/// lock state) gets the resampled pixels; the object, its name and its lock
/// state stay. Old and new pixels coexist until the end. On 1 ("Could not
/// allocate memory for the output image!") `picture` is exactly as it was.
int ResampleInMemoryVertical(const ResampleJob& job, image::RasterImage& picture);

/// Horizontal interlace, in memory: the same with rows and columns exchanged.
int ResampleInMemoryHorizontal(const ResampleJob& job, image::RasterImage& picture);

/// Vertical interlace, file to file: the TIFF at `source` is read row by row
/// and its resampled form (with the record "FINAL: … SEP=0 RESAMPLE=" and
/// the target resolution in pixels per inch) is written to `destination`,
/// which receives it only once every row is on disk; `source` may be
/// `destination`. Holds one source, one intermediate and one final row.
/// Failures: "Could not allocate memory for the output image!" (memory,
/// impossible size), "Error processing file: %s!" (reading `source`),
/// "Unable to create output image %s!" with the cause (writing
/// `destination`); on any of them `destination` is untouched and no file is
/// left over.
int ResampleFileVertical(const ResampleJob& job, const std::string& source,
                         const std::string& destination);

// ---- What the job driver calls.

/// Whether a resampling took place.
enum class ResampleOutcome {
  kResampled,
  /// A failure was reported; the picture is still the unresampled one and the
  /// job finishes with it, so its record and resolutions must be those of a
  /// job without resampling.
  kKeptUnresampled,
  /// A failure was reported and nothing was written: the job ends there.
  kFailed,
};

/// After an in-memory job: the in-memory member of the job's direction on
/// `picture`. The driver then finishes with mode 0 either way.
ResampleOutcome ResampleAfterInMemoryJob(const ResampleJob& job, image::RasterImage& picture);

/// The result of resampling after a streaming job.
struct StreamedResampleResult {
  ResampleOutcome outcome = ResampleOutcome::kFailed;
  /// The driver's finish mode: 1, `destination` holds the result; 2, the
  /// resampled `picture` must be saved under `destination` with a new record.
  int finishMode = 1;
};

/// After a streaming job that wrote its picture to `streamed` (a file that
/// is only a step: the driver keeps it without a name, so that the output
/// name only ever receives the resampled file). Vertical interlace: the
/// streamed file is resampled into `destination` (mode 1). Horizontal: it is
/// read back top-down into `picture` (named `destination`) and resampled in
/// memory (mode 2). Messages name `destination`. A failure is reported and
/// gives kFailed with `destination` untouched and `picture` empty.
StreamedResampleResult ResampleAfterStreamingJob(const ResampleJob& job,
                                                 image::RasterImage& picture,
                                                 const std::string& streamed,
                                                 const std::string& destination);

}  // namespace vexa::core
