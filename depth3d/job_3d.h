// SPDX-License-Identifier: GPL-3.0-or-later
// The 3D driver: what the Process command runs for a 3D mode after the list
// check. It readies the layers, has the 3D setup confirmed, settles the
// geometry of the job, releases the companions the chosen modes do not use,
// places the inputs and runs one engine: the views composed into an output
// held in memory, composed row by row into the output file, or written one
// file per view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/job_driver.h"
#include "core/job_geometry.h"
#include "core/process_settings.h"
#include "depth3d/geometry_3d.h"
#include "depth3d/setup_3d.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"

namespace vexa::depth3d {

/// How one run of the 3D driver ended.
enum class Job3DOutcome {
  kStopped,           ///< failed, cancelled or aborted (reported where needed)
  kInterlaced,        ///< the views were interlaced into the result
  kViewFilesWritten,  ///< one file per view was written after the base name
};

/// One 3D job over `request`'s list. The first run (quiet false) prepares
/// the layers, confirms the setup through `dialogs3D`, derives the geometry,
/// releases unused companions and places the inputs; a quiet run starts the
/// engines at once with the settings and geometry of the run before it.
class Job3D {
 public:
  Job3D(core::JobRequest& request, Dialogs3D& dialogs3D) : r_(request), dialogs3D_(dialogs3D) {}

  /// `analysis` is what the list check found (colour model, aspect choice).
  Job3DOutcome Run(const core::JobGeometry& analysis, bool quiet);

  const Geometry3D& geometry() const { return g_; }
  /// The base name of the view files, as the setup left it.
  const std::string& baseName() const { return baseName_; }

 private:
  int Refuse(int text, int caption);
  int Settle(const core::JobGeometry& analysis);
  Job3DOutcome Interlace();

  core::JobRequest& r_;
  Dialogs3D& dialogs3D_;
  Geometry3D g_;
  std::string baseName_;
};

/// Releases the mask of every layer (and frame) whose transparency does not
/// come from a mask file and the depth map of every one whose depth does not
/// come from a depth map.
void ReleaseUnusedCompanions(std::vector<image::RasterImage>& rows);

}  // namespace vexa::depth3d
