// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/job_geometry.h"

#include <cmath>

#include "base/pixel_math.h"

namespace vexa::core {

double MarkMarginSize(std::uint8_t index) { return index < 9 ? kMarkMarginTable[index] : 0.0; }

void DeriveGeometry(const ProcessSettings& s, std::int32_t n, std::int32_t boost,
                    JobGeometry& g) {
  g.imageCount = n;
  g.pixelsPerUnit = n * s.lineScreen;
  const std::int32_t w0 = PixelSize(boost * s.outputWidth * g.pixelsPerUnit);
  const std::int32_t h0 = PixelSize(boost * s.outputHeight * g.pixelsPerUnit);
  g.scaleWidth = g.contentWidth = w0;
  g.scaleHeight = g.contentHeight = h0;
  const std::int32_t lenticule = n * boost;
  if (!s.resampleOutput) {
    // Every image must own whole columns under every lenticule: the partial
    // lenticule at the end is left out, never squeezed in.
    if (lenticule > 0) {
      if (s.verticalInterlace) g.contentWidth = w0 / lenticule * lenticule;
      else g.contentHeight = h0 / lenticule * lenticule;
    }
  } else if (s.lineScreen > 0) {
    // Resampling keeps whole lenticules of the requested size instead.
    if (s.verticalInterlace) {
      g.contentWidth = PixelSize(boost * (std::floor(s.outputWidth * s.lineScreen) / s.lineScreen) *
                                 g.pixelsPerUnit);
    } else {
      g.contentHeight = PixelSize(boost * (std::floor(s.outputHeight * s.lineScreen) / s.lineScreen) *
                                  g.pixelsPerUnit);
    }
  }
  if (g.pixelsPerUnit > 0 && boost > 0) {
    g.actualWidth = g.contentWidth * (1.0 / g.pixelsPerUnit) / boost;
    g.actualHeight = g.contentHeight * (1.0 / g.pixelsPerUnit) / boost;
  } else {
    g.actualWidth = g.actualHeight = 0;
  }
}

void DeriveMargins(const ProcessSettings& s, JobGeometry& g) {
  if (!s.alignmentMarks) {
    g.marginLeft = g.marginRight = g.marginTop = g.marginBottom = 0;
  } else {
    // Resampled jobs leave the enhancement factor out of the margins.
    auto margin = [&](std::uint8_t index) {
      const double size = MarkMarginSize(index);
      return s.resampleOutput ? PixelSize(g.pixelsPerUnit * size)
                              : PixelSize(s.boost * size * g.pixelsPerUnit);
    };
    g.marginLeft = margin(s.markLeft);
    g.marginRight = margin(s.markRight);
    g.marginTop = margin(s.markTop);
    g.marginBottom = margin(s.markBottom);
  }
  g.marginWidth = g.marginLeft + g.marginRight;
  g.marginHeight = g.marginTop + g.marginBottom;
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
