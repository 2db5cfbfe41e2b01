// SPDX-License-Identifier: GPL-3.0-or-later
// The printing that follows the Print File dialog's OK. A disk file is
// printed through the same path as the job's output, by standing in for the
// result for the length of one print; the main window's state is put back
// afterwards, so a disk file never becomes the result.
#pragma once

#include "core/job_driver.h"
#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "platform/platform.h"
#include "print/print_file_model.h"
#include "print/print_outcome.h"

namespace vexa::print {

/// Prints `choice`: the print-at size becomes the working output size and
/// the result's actual size for this print; without a result the alignment
/// marks are left off (a disk file carries its own) and a result is marked
/// present; a disk file stands in for the output picture and file name;
/// then PrintResult. Every value it changed is put back afterwards,
/// including the output picture and its file name; a picture read back
/// for a result that had none in memory stays read.
PrintOutcome PrintChosenFile(platform::Platform& platform, platform::Owner owner,
                             image::FormatPlugins& plugins, core::ProcessSettings& working,
                             core::JobResult& result, const PrintFileChoice& choice);

}  // namespace vexa::print
