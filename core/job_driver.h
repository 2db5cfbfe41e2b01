// SPDX-License-Identifier: GPL-3.0-or-later
// The job driver: what the Process command runs. It checks the inputs, has
// the settings confirmed, derives the geometry, places the inputs, picks the
// interlacer member and finishes the job (save, print, result).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/job_dialogs.h"
#include "core/job_geometry.h"
#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "image/save_picture.h"
#include "platform/platform.h"

namespace vexa::core {

/// The last job's result, as the main window keeps it.
struct JobResult {
  image::RasterImage picture;  ///< the picture of an in-memory job (empty when streamed)
  std::string fileName;        ///< where the result was written, empty when not saved
  /// The files really written for it: fileName alone, or its channel files
  /// when the job made colour separations; empty when nothing was saved.
  std::vector<std::string> files;
  int count = 0;               ///< images the result was made from; 0: no result
  bool saveEnabled = false;
  bool printEnabled = false;
  JobGeometry geometry;        ///< reused by Save and Print for the record
};

/// Which family of engines runs a job.
enum class EngineChoice { kAuto, kMemory, kStream };

/// One run of the Process command.
struct JobRequest {
  ProcessSettings& settings;               ///< the working settings; the job updates them
  std::vector<image::RasterImage>& rows;   ///< the image list
  int selectedRow;                         ///< the list's selection, -1 for none
  platform::Platform& platform;
  image::FormatPlugins& plugins;
  JobDialogs& dialogs;
  JobResult& result;
  platform::Owner owner{};
  EngineChoice engine = EngineChoice::kAuto;
  /// When set the result is written here whatever saveAfterProcessing says,
  /// without a save dialog (vexa-cli).
  std::string outputName;
  /// Prints a finished RGB result when printAfterProcessing asks; empty: no printer.
  std::function<void(JobResult&)> print;
  /// Says why a choice the caller made was not followed (vexa-cli's stderr).
  std::function<void(const std::string&)> note;
};

/// The Process command: 0 when a result was made, 1 when the job stopped
/// (every reason has been reported, or the person cancelled).
int Process(JobRequest& request);

/// Reads every row's header and refuses what cannot be processed: 3D rows in
/// a 2D mode, unreadable files, RGB mixed with CMYK; then the aspect check.
/// Fills the colour and preparation fields of `geometry`. 0 or 1.
int ListCheck(JobRequest& request, JobGeometry& geometry);

/// Margins, the memory test, one interlacer member and the finish. 0 or 1.
int Dispatch2D(JobRequest& request, JobGeometry& geometry);

/// True when the picture should be made in memory rather than streamed to its
/// file: when memory needs less than streaming (or a job can only be made in
/// memory).
bool HoldInMemory(const ProcessSettings& settings, const JobGeometry& geometry,
                  std::vector<image::RasterImage>& rows, image::FormatPlugins& plugins);

/// What saving an in-memory result made with `settings` writes: its record
/// (count images), the multiplier, separations and the file settings. The
/// caller sets the file name (empty: the save dialog asks).
void DescribeInMemorySave(const ProcessSettings& settings, const JobGeometry& geometry, int count,
                          image::SavePictureRequest& save, image::SaveSettings& how);

}  // namespace vexa::core
