// SPDX-License-Identifier: GPL-3.0-or-later
// The processing record: the one-line text in the Artist tag of every output
// TIFF that says how the picture was made, so that printing, adjusting and
// resampling a file later need not ask for its line screen again.
#pragma once

#include <optional>
#include <string>

namespace vexa::image {

class RasterImage;

/// Which writer made the record; each has its own fixed text form.
enum class RecordVariant {
  kFinalDirect,            ///< in-memory 2D engines, streaming engines with separators
  kFinalResampled,         ///< the same with output resampling on
  kFinalNoSeparators,      ///< streaming engine with enhancement, no separators (SEP=0)
  kFinalNoBoost,           ///< streaming engine without enhancement or separators (BOOST=1 SEP=0)
  kFinalNoBoostResampled,  ///< the same with resampling
  kFinalResampledDirect,   ///< the resampled direct-to-file engine (SEP=0 RESAMPLE=)
  kFinal3D,                ///< 3D view interlacers (VERT SEP=0)
  kFinal3DResampled,       ///< 3D view interlacers with resampling
  kView,                   ///< view files of a 3D job, before they are interlaced
  kAdjusted,               ///< a file whose line screen was adjusted in place
  kPreview,                ///< a picture saved from the preview window: no values
};

/// The values a record is composed from. Callers fill it from the settings
/// and the job geometry; nothing here knows where they came from.
struct ProcessRecord {
  RecordVariant variant = RecordVariant::kFinalDirect;
  int images = 0;            ///< input images (2D) or views (3D)
  int boost = 1;             ///< resolution enhancement factor; 1 when none
  bool metricUnits = false;  ///< decides the key "LPCM" or "LPI" of the third item
  double lineScreen = 0;     ///< as the user entered it: lines per cm when metric, else per inch
  double actualWidth = 0;    ///< output width in the current unit
  double actualHeight = 0;   ///< output height in the current unit
  /// Unit word after X and Y. Empty: "cm" or "inch" by `metricUnits` ("cm" or
  /// "in" for the adjusted variant).
  std::string unitWord;
  double linesPerInch = 0;        ///< the line screen per inch (metric value × 2.54)
  bool verticalInterlace = true;  ///< "VERT" or "HORZ"; 3D records say "VERT" always
  int separatorRatio = 0;         ///< SEP of the variants that carry it
  /// RESAMPLE of the resampled variants, pixels per unit. A resampled variant
  /// without a value leaves the item out (its non-resampled form).
  std::optional<double> resampleResolution;
};

/// The record text of `record`'s variant, every number with C's "%g".
std::string ComposeRecord(const ProcessRecord& record);

/// Reads the record of the TIFF at `path` into `image`: recordLineScreen
/// (lines per inch, or per cm when `metricUnits`), recordWidth and
/// recordHeight (inches or cm), recordXResolution and recordYResolution
/// (pixels per inch). Result 0; 1 when the file cannot be opened (`failed`
/// set), has no Artist tag or no resolution, or, with `requireValues`,
/// carries none of LPI, IMAGES and BOOST or no way to derive a line screen.
int ReadRecord(const std::string& path, bool requireValues, bool metricUnits, RasterImage& image);

/// The Artist text of the TIFF at `path`, empty when the tag is absent.
/// Result 1 only when the file cannot be opened as a TIFF.
int ReadRecordText(const std::string& path, std::string& text);

}  // namespace vexa::image
