// SPDX-License-Identifier: GPL-3.0-or-later
// The printing commands of the main window: the Print button (and printing
// after a job), "Print &File..." and "&Print Line Screen Test...". Each
// takes what the main window holds and runs to the end before returning.
#pragma once

#include "core/job_driver.h"
#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "platform/platform.h"
#include "print/print_outcome.h"

class QWidget;

namespace vexa::app {

/// "Print &File...": the Print File dialog over `owner`, then the print it
/// asks for. `working` and `result` are changed for the print only and put
/// back afterwards (a disk file never becomes the result). kCancelled when
/// the dialog was cancelled.
print::PrintOutcome RunPrintFile(platform::Platform& platform, QWidget* owner,
                                 image::FormatPlugins& plugins, core::ProcessSettings& working,
                                 core::JobResult& result);

/// The Print button, and JobRequest::print for printing after a job: prints
/// the result at its size (read back from its file when the job streamed
/// it); with no result, RunPrintFile.
print::PrintOutcome PrintJobResult(platform::Platform& platform, QWidget* owner,
                                   image::FormatPlugins& plugins, core::ProcessSettings& working,
                                   core::JobResult& result);

/// "&Print Line Screen Test...": the Pitch Test dialog over `owner`; its
/// Print writes the test file or prints the test page. Reads `working` only.
void RunPitchTest(platform::Platform& platform, QWidget* owner,
                  const core::ProcessSettings& working);

}  // namespace vexa::app
