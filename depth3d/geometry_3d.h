// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes of a 3D job: pixels per unit, the half travels of the front and
// rear planes, the content and actual sizes, and which engine family the
// job's memory favours.
#pragma once

#include <cstdint>
#include <vector>

#include "core/job_geometry.h"
#include "core/process_settings.h"
#include "depth3d/view_plan.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"

namespace vexa::depth3d {

/// The geometry of a 3D job. `job` holds what the 2D driver's geometry
/// holds: imageCount = views, pixelsPerUnit = ppu (S × views × line screen,
/// or the resample resolution), the scale width (Ws, before whole
/// lenticules), the content and actual sizes, margins and the colour model.
struct Geometry3D {
  core::JobGeometry job;
  std::int32_t images = 1;             ///< S: 3D images
  std::int32_t views = 2;              ///< n
  std::int32_t boost = 1;              ///< b
  std::int32_t forward = 0, rear = 0;  ///< F, R: half travels in output pixels
  std::int32_t nativeGrid = 0;         ///< G of a resampled output, else 0

  std::int32_t Margin() const { return forward > rear ? forward : rear; }
  /// The plan every engine of the job reads.
  ViewPlan Plan(bool invertOpticalFocus) const;
  /// Pixels per unit of the output file: b × ppu.
  double FileDensity() const { return boost * job.pixelsPerUnit; }
};

/// What a geometry can be.
enum class Fit3D {
  kFits,
  kTooLarge,           ///< a side beyond what a picture can hold
  kBelowOneLenticule,  ///< no whole lenticule (or no pixel) fits the size
};

/// Derives the geometry of a job of `images` 3D images at boost `boost`
/// from `settings` (views, line screen, size, separations, resampling, view
/// files): ppu = views × line screen (× S without resampling), or the
/// resample resolution; F and R; the content size, reduced to whole
/// lenticules unless views go to files; the actual size. The colour and
/// preparation fields of `geometry.job` stay as they were.
Fit3D Derive3DGeometry(const core::ProcessSettings& settings, std::int32_t images,
                       std::int32_t boost, Geometry3D& geometry);

/// Whether the job keeps every input open at once (its output streamed row
/// by row) rather than one input at a time beside an output in memory: when
/// the output with the largest input (its mask and depth map included)
/// needs at least what every input read by rows (frames, masks and depth
/// maps counted) needs.
bool KeepAllInputsOpen(const Geometry3D& geometry, std::vector<image::RasterImage>& rows,
                       image::FormatPlugins& plugins);

/// The memory the view files written one input at a time may hold their
/// views in: half the machine's physical memory, leaving the rest to the
/// system and the program around the job; 0 when it cannot be told.
std::uint64_t DefaultViewMemory();

/// Whether the view files written one input at a time hold every view at
/// once (each input then read once for all of them) rather than composing
/// them one after another (each input read again for every view): when the
/// S × n views of the content size and the largest input (with its mask and
/// depth map) fit in `budget` bytes.
bool HoldAllViews(const Geometry3D& geometry, std::vector<image::RasterImage>& rows,
                  image::FormatPlugins& plugins, std::uint64_t budget);

}  // namespace vexa::depth3d
