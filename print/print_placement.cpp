// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_placement.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/job_geometry.h"
#include "base/pixel_math.h"

namespace vexa::print {
namespace {

// floor(inches × dpi + 0.4999) when that is a positive 32-bit count of dots.
std::optional<int> Dots(double inches, int dpi) {
  return vexa::CheckedPixelSize(inches * dpi);
}

// Centred when the picture covers the printable extent; C++ division
// truncates toward zero, as the overhang on each side must. In 64 bits, so
// sizes near the 32-bit limit cannot overflow on the way.
int Offset(std::int64_t printable, std::int64_t size) {
  return size >= printable ? static_cast<int>((printable - size) / 2) : 0;
}

}  // namespace

MarkMargins PrintMarkMargins(const core::ProcessSettings& settings) {
  MarkMargins margins;
  if (!settings.alignmentMarks) return margins;
  margins.width =
      core::MarkMarginSize(settings.markRight) + core::MarkMarginSize(settings.markLeft);
  margins.height =
      core::MarkMarginSize(settings.markBottom) + core::MarkMarginSize(settings.markTop);
  return margins;
}

std::optional<PagePlacement> PlaceOnPage(double width, double height,
                                         const core::ProcessSettings& settings,
                                         const PageMetrics& page) {
  const MarkMargins margins = PrintMarkMargins(settings);
  const double toInches = settings.metricUnits ? vexa::kInchPerCm : 1.0;
  const std::optional<int> w = Dots(width * toInches + margins.width * toInches, page.dpiX);
  const std::optional<int> h = Dots(height * toInches + margins.height * toInches, page.dpiY);
  if (!w || !h) return std::nullopt;
  PagePlacement placement;
  placement.width = *w;
  placement.height = *h;
  placement.x = Offset(page.printableWidth, *w);
  placement.y = Offset(page.printableHeight, *h);
  return placement;
}

}  // namespace vexa::print
