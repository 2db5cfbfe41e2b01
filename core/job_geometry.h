// SPDX-License-Identifier: GPL-3.0-or-later
// What one job derives from the settings before any engine runs.
#pragma once

#include <cstdint>

#include "core/process_settings.h"

namespace vexa::core {

struct JobGeometry {
  std::int32_t imageCount = 0;  ///< N: inputs (or 3D views)
  double pixelsPerUnit = 0;     ///< N × line screen, before the enhancement factor
  std::int32_t scaleWidth = 0, scaleHeight = 0;      ///< what every image is scaled to
  std::int32_t contentWidth = 0, contentHeight = 0;  ///< what is rendered (trimmed)
  double actualWidth = 0, actualHeight = 0;          ///< rendered size, in units
  std::int32_t marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  std::int32_t marginWidth = 0, marginHeight = 0;
  std::int32_t bitsPerPixel = 24, bytesPerPixel = 3;  ///< 24/3 RGB, 32/4 CMYK
  std::int32_t firstRgbRow = 0, firstCmykRow = 0;     ///< 1-based; 0 for none
  bool cropToCommon = false, distortImages = false, distortToSelected = false;
  bool quickCrop = false;
  bool aspectsDiffer = false;  ///< the inputs' aspect ratios differ: the aspect choice is asked
  bool sizesDiffer = false;    ///< sizes differ while the aspects agree (no choice needed)
  std::int32_t commonWidth = 0, commonHeight = 0;

  bool IsCmyk() const { return bitsPerPixel == 32; }
  std::int32_t OutputWidth() const { return contentWidth + marginWidth; }
  std::int32_t OutputHeight() const { return contentHeight + marginHeight; }
};

/// Margin widths of the alignment-mark table by index, in the settings' unit;
/// index 8 is "None".
inline constexpr double kMarkMarginTable[9] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 0.0};

/// The mark-margin width of a stored index; indexes past the table count as none.
double MarkMarginSize(std::uint8_t index);

/// Whether the sizes of a job can be pictures.
enum class GeometryFit {
  kFits,
  kTooLarge,  ///< a side (with its margins) is beyond a 32-bit count of pixels
};

/// Derives N, the scale and content sizes (trimmed to whole lenticules) and
/// the actual size of a job of `imageCount` inputs at enhancement `boost`.
/// The colour and preparation fields of `geometry` are left as they were.
/// Sizes below one pixel (or no number) derive as 0; a size beyond the 32-bit
/// range derives as 0 too and the result says kTooLarge.
GeometryFit DeriveGeometry(const ProcessSettings& settings, std::int32_t imageCount,
                           std::int32_t boost, JobGeometry& geometry);

/// The four alignment-mark margins in pixels and their sums; all 0 without
/// marks. kTooLarge (margins 0) when the margins, or the output with them,
/// would not fit a 32-bit count of pixels.
GeometryFit DeriveMargins(const ProcessSettings& settings, JobGeometry& geometry);

/// The line screen as a dialog shows it: per inch when metric units are on
/// and the line screen is kept in inches, else as stored.
double ShownLineScreen(const ProcessSettings& settings);
/// The stored line screen from what a dialog shows (the inverse).
double StoredLineScreen(const ProcessSettings& settings, double shown);
/// The line screen in lines per inch (the record's "LPI=").
double LineScreenPerInch(const ProcessSettings& settings);

}  // namespace vexa::core
