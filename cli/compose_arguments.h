// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli compose: the arguments of a 3D job turned into image-list rows and
// settings, the same rows and fields the desktop's list and layer dialogs
// would make, so a composed job can be saved as a project and opened there.
#pragma once

#include <string>
#include <vector>

#include "cli/job_options.h"
#include "core/process_settings.h"
#include "image/raster_image.h"

namespace vexa::cli {

/// Everything compose's arguments describe besides the settings.
struct ComposeJob {
  JobOptions job;                        ///< answers, -o, --settings, --view-files
  std::vector<image::RasterImage> rows;  ///< layers, separators, animation objects with frames
  std::string saveProject;               ///< --save-project, empty for none
};

/// A depth in percent as the layer dialogs store it: tenths of a percent,
/// floor(percent × 10 + 0.4999).
std::int32_t DepthFromPercent(double percent);

/// Reads compose's arguments in order into `out` and over `settings` (which
/// hold the saved options). Per-layer flags apply to the next file; files
/// between --anim and --end-anim are the frames of one animation object;
/// --new-image starts the next 3D image. The settings become a 3D job (a
/// saved barrier mode stays a barrier one), the line screen is stored per
/// unit. Returns an empty text, or what is wrong with the arguments (the
/// caller prints it with the usage and exits 2); `out` is then unusable.
std::string ReadComposeArguments(const std::vector<std::string>& args,
                                 core::ProcessSettings& settings, ComposeJob& out);

}  // namespace vexa::cli
