// SPDX-License-Identifier: GPL-3.0-or-later
// The flags vexa-cli's job commands share: the answers to a job's questions
// and the settings a job may override.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "core/job_driver.h"
#include "core/process_settings.h"
#include "platform/console/console_platform.h"

namespace vexa::cli {

struct JobOptions {
  platform::ConsolePolicy policy;
  core::EngineChoice engine = core::EngineChoice::kAuto;
  std::string output;        ///< -o
  std::string settingsDir;   ///< --settings
  /// The view files' base name (compose --view-files), which the 3D setup
  /// takes instead of its default beside the first input; empty for that default.
  std::string viewBaseName;
};

/// Reads one answer flag (--aspect, --enhance, --crop, --engine, --yes,
/// --quiet, -o, --settings) if the reader is at one. Returns false when the
/// next argument is none of them; sets `bad` when it was one with a bad value.
bool ReadAnswerFlag(ArgumentReader& reader, JobOptions& options, bool& bad);

/// The console policy's defaults for a job: Process Setup confirmed, the crop
/// chooser's thumbnail 5, no enhancement, and which flag answers the aspect choice.
void PrepareJobPolicy(JobOptions& options);

/// Reads one settings flag of `interlace` into `settings`, as above.
bool ReadSettingsFlag(ArgumentReader& reader, core::ProcessSettings& settings, bool& bad);

/// Runs the driver with the console's answers; the exit code of the command.
int RunJob(const Context& context, JobOptions& options, core::ProcessSettings& settings,
           std::vector<image::RasterImage>& rows, int selectedRow, platform::ConsolePlatform& platform);

}  // namespace vexa::cli
