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

/// How a picture made in memory is written: the record, the pixels per
/// lenticule, separations and the file settings. The file name is the
/// caller's (empty: the save dialog asks).
struct InMemorySave {
  image::SavePictureRequest request;
  image::SaveSettings how;
};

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
  /// How Save writes the in-memory picture again: the job's own record and
  /// resolution, which differ between 2D and 3D jobs.
  InMemorySave save;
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

/// The start every job shares, 2D or 3D: boost 1, a list that is not empty,
/// then the list check. 0 when the job may go on; 1 after a reported refusal
/// (or the aspect choice cancelled).
int StartJob(JobRequest& request, JobGeometry& geometry);

/// The 2D path of the Process command after StartJob: the Process Setup,
/// the enhancement, the geometry, the placement and Dispatch2D. 0 when a
/// result was made, 1 when the job stopped (reported, or cancelled).
int Process2D(JobRequest& request, JobGeometry& geometry);

/// The finish of a job: the result's count and geometry, a picture made in
/// memory (mode 0) saved as `save` says when saveAfterProcessing (or the
/// request's outputName) asks, mode 1 for a result its engine already
/// wrote, the Save and Print states and the automatic print. 0, or 1 when a
/// save the caller asked for failed (reported).
int FinishJob(JobRequest& request, const JobGeometry& geometry, int count, int mode,
              const InMemorySave& save);

/// Reads every row's header and refuses what cannot be processed: 3D rows in
/// a 2D mode, unreadable files or animation frames, RGB mixed with CMYK;
/// then the aspect check. Frames count for the colour model.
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

/// The list check's message for a file that cannot be opened: the name, with
/// the reason when the trouble is opening it (missing, unreadable, a pipe or
/// a folder); a file that opens but does not decode is named alone.
std::string WithOpenFailure(const std::string& name);

}  // namespace vexa::core
