// SPDX-License-Identifier: GPL-3.0-or-later
// The Process command for every product mode: the start every job shares,
// then core's 2D path or the 3D driver. The desktop and vexa-cli call this
// one entry.
#pragma once

#include <string>

#include "core/job_driver.h"
#include "depth3d/job_3d.h"
#include "depth3d/setup_3d.h"

namespace vexa::depth3d {

/// Runs one Process command over `request`'s list. 0 when a result was
/// made (in memory or written), 1 when the job stopped (every reason has
/// been reported, or the person cancelled). The list and the settings the
/// setup did not change are as they were afterwards, whatever happens.
int ProcessJob(core::JobRequest& request, Dialogs3D& dialogs3D);

/// The 3D part of the Process command after the list check: the separators
/// of 2D jobs off for the job; the 3D driver; view files interlaced as a 2D
/// job (or, with colour separations, the views interlaced directly by a
/// second, quiet run of the driver). 0 or 1 as ProcessJob.
int Process3D(core::JobRequest& request, const core::JobGeometry& analysis, Dialogs3D& dialogs3D);

/// Interlaces the view files a 3D job wrote as a 2D job: the list's rows
/// aside, S × n rows named after `baseName` in their place, no crop or
/// distortion, one 2D dispatch; then the rows and the settings put back.
/// 0 or 1.
int InterlaceViewFiles(core::JobRequest& request, const Geometry3D& geometry,
                       const std::string& baseName);

}  // namespace vexa::depth3d
