// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/job_record.h"

namespace vexa::core {

using image::RecordVariant;

// Copies the settings and the geometry's actual size into a fresh record; the line screen is kept
// as stored, while linesPerInch goes through LineScreenPerInch, so a metric job records both the
// per-centimetre value and its per-inch equivalent.
image::ProcessRecord JobRecord(const ProcessSettings& s, const JobGeometry& g,
                               RecordVariant variant, int images) {
  image::ProcessRecord record;
  record.variant = variant;
  record.images = images;
  record.boost = s.boost;
  record.metricUnits = s.metricUnits;
  record.lineScreen = s.lineScreen;
  record.actualWidth = g.actualWidth;
  record.actualHeight = g.actualHeight;
  record.linesPerInch = LineScreenPerInch(s);
  record.verticalInterlace = s.verticalInterlace;
  record.separatorRatio = s.separatorRatio;
  // Only resampled jobs get a resample resolution; otherwise the field keeps the default of a
  // fresh ProcessRecord.
  if (s.resampleOutput) record.resampleResolution = s.resamplePpi;
  return record;
}

RecordVariant InMemoryRecordVariant(const ProcessSettings& s) {
  return s.resampleOutput ? RecordVariant::kFinalResampled : RecordVariant::kFinalDirect;
}

// The basic member follows the resample setting just as the in-memory variant does; the enhanced
// member gets kFinalNoSeparators whatever the settings, and any other member gets kFinalDirect
// even when resampling.
RecordVariant StreamingRecordVariant(const ProcessSettings& s, InterlaceMember member) {
  switch (member) {
    case InterlaceMember::kBasic:
      return s.resampleOutput ? RecordVariant::kFinalNoBoostResampled : RecordVariant::kFinalNoBoost;
    case InterlaceMember::kEnhanced:
      return RecordVariant::kFinalNoSeparators;
    default:
      return RecordVariant::kFinalDirect;
  }
}

}  // namespace vexa::core
