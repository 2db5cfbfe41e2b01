// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/job_geometry.h"

#include <cmath>
#include <limits>
#include <optional>

#include "base/pixel_math.h"

namespace vexa::core {

double MarkMarginSize(std::uint8_t index) { return index < 9 ? kMarkMarginTable[index] : 0.0; }

namespace {

// A side of the job in pixels: 0 below one pixel or for no number; `tooLarge`
// set (and 0) beyond the 32-bit range, where a plain conversion is undefined.
std::int32_t Side(double x, bool& tooLarge) {
  if (const std::optional<std::int32_t> size = CheckedPixelSize(x)) return *size;
  // Below one pixel (or NaN) is no size; anything else missed the range.
  if (x > 1) tooLarge = true;
  return 0;
}

}  // namespace

GeometryFit DeriveGeometry(const ProcessSettings& s, std::int32_t n, std::int32_t boost,
                           JobGeometry& g) {
  bool tooLarge = false;
  g.imageCount = n;
  g.pixelsPerUnit = n * s.lineScreen;
  const std::int32_t w0 = Side(boost * s.outputWidth * g.pixelsPerUnit, tooLarge);
  const std::int32_t h0 = Side(boost * s.outputHeight * g.pixelsPerUnit, tooLarge);
  g.scaleWidth = g.contentWidth = w0;
  g.scaleHeight = g.contentHeight = h0;
  const std::int64_t lenticule = static_cast<std::int64_t>(n) * boost;
  if (!s.resampleOutput) {
    // Every image must own whole columns under every lenticule: the partial
    // lenticule at the end is left out, never squeezed in.
    if (lenticule > 0) {
      if (s.verticalInterlace)
        g.contentWidth = static_cast<std::int32_t>(w0 / lenticule * lenticule);
      else
        g.contentHeight = static_cast<std::int32_t>(h0 / lenticule * lenticule);
    }
  } else if (s.lineScreen > 0) {
    // Resampling keeps whole lenticules of the requested size instead.
    if (s.verticalInterlace) {
      g.contentWidth =
          Side(boost * (std::floor(s.outputWidth * s.lineScreen) / s.lineScreen) * g.pixelsPerUnit,
               tooLarge);
    } else {
      g.contentHeight =
          Side(boost * (std::floor(s.outputHeight * s.lineScreen) / s.lineScreen) * g.pixelsPerUnit,
               tooLarge);
    }
  }
  if (tooLarge) g.scaleWidth = g.scaleHeight = g.contentWidth = g.contentHeight = 0;
  if (g.pixelsPerUnit > 0 && boost > 0) {
    g.actualWidth = g.contentWidth * (1.0 / g.pixelsPerUnit) / boost;
    g.actualHeight = g.contentHeight * (1.0 / g.pixelsPerUnit) / boost;
  } else {
    g.actualWidth = g.actualHeight = 0;
  }
  return tooLarge ? GeometryFit::kTooLarge : GeometryFit::kFits;
}

GeometryFit DeriveMargins(const ProcessSettings& s, JobGeometry& g) {
  bool tooLarge = false;
  if (!s.alignmentMarks) {
    g.marginLeft = g.marginRight = g.marginTop = g.marginBottom = 0;
  } else {
    // Resampled jobs leave the enhancement factor out of the margins.
    auto margin = [&](std::uint8_t index) {
      const double size = MarkMarginSize(index);
      if (size <= 0) return std::int32_t{0};
      return s.resampleOutput ? Side(g.pixelsPerUnit * size, tooLarge)
                              : Side(s.boost * size * g.pixelsPerUnit, tooLarge);
    };
    g.marginLeft = margin(s.markLeft);
    g.marginRight = margin(s.markRight);
    g.marginTop = margin(s.markTop);
    g.marginBottom = margin(s.markBottom);
  }
  // The output's sides are content plus margins: both sums must stay 32-bit.
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  const std::int64_t across = std::int64_t{g.contentWidth} + g.marginLeft + g.marginRight;
  const std::int64_t down = std::int64_t{g.contentHeight} + g.marginTop + g.marginBottom;
  if (tooLarge || across > kLargest || down > kLargest) {
    g.marginLeft = g.marginRight = g.marginTop = g.marginBottom = 0;
    tooLarge = true;
  }
  g.marginWidth = g.marginLeft + g.marginRight;
  g.marginHeight = g.marginTop + g.marginBottom;
  return tooLarge ? GeometryFit::kTooLarge : GeometryFit::kFits;
}

double ShownLineScreen(const ProcessSettings& s) {
  return (s.metricUnits && s.lineScreenInInches) ? s.lineScreen * kCmPerInch : s.lineScreen;
}

double StoredLineScreen(const ProcessSettings& s, double shown) {
  return (s.metricUnits && s.lineScreenInInches) ? shown * kInchPerCm : shown;
}

double LineScreenPerInch(const ProcessSettings& s) {
  return s.metricUnits ? s.lineScreen * kCmPerInch : s.lineScreen;
}

}  // namespace vexa::core
