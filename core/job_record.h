// SPDX-License-Identifier: GPL-3.0-or-later
// The processing record of a job, filled from its settings and geometry.
#pragma once

#include "core/job_geometry.h"
#include "core/process_settings.h"
#include "core/strip_plan.h"
#include "image/process_record.h"

namespace vexa::core {

/// The record of a job in the given variant: IMAGES = `images`, BOOST, the
/// line screen as entered with its key, the actual size with its unit word,
/// the line screen per inch, the direction, SEP and, when resampling, RESAMPLE.
image::ProcessRecord JobRecord(const ProcessSettings& settings, const JobGeometry& geometry,
                               image::RecordVariant variant, int images);

/// The variant the driver writes for a picture made in memory.
image::RecordVariant InMemoryRecordVariant(const ProcessSettings& settings);

/// The variant a streaming member writes with its file.
image::RecordVariant StreamingRecordVariant(const ProcessSettings& settings, InterlaceMember member);

}  // namespace vexa::core
