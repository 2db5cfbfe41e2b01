// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/geometry_3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <unistd.h>

#include "base/pixel_math.h"
#include "depth3d/list_rows.h"
#include "image/pixel_block.h"

namespace vexa::depth3d {
namespace {

// A side in pixels: 0 below one pixel or for no number; `tooLarge` set (and
// 0) beyond the 32-bit range.
std::int32_t Side(double x, bool& tooLarge) {
  if (const std::optional<std::int32_t> size = CheckedPixelSize(x)) return *size;
  if (x > 1) tooLarge = true;
  return 0;
}

// Calls `visit` for every picture a 3D job reads: plain layers and the
// frames of animation objects.
template <class Visit>
void ForEachLayerPicture(std::vector<image::RasterImage>& rows, Visit&& visit) {
  for (image::RasterImage& row : rows) {
    if (row.fileName.empty() || IsSeparator(row)) continue;
    if (IsObject(row)) {
      for (image::RasterImage& frame : row.children) visit(frame);
    } else {
      visit(row);
    }
  }
}

}  // namespace

ViewPlan Geometry3D::Plan(bool invertOpticalFocus) const {
  ViewPlanInput input;
  input.imageCount = images;
  input.viewCount = views;
  input.boost = boost;
  input.invertOpticalFocus = invertOpticalFocus;
  input.contentWidth = job.contentWidth;
  input.scaleWidth = job.scaleWidth;
  input.forward = forward;
  input.rear = rear;
  input.nativeGrid = nativeGrid;
  return ViewPlan::Build(input);
}

Fit3D Derive3DGeometry(const core::ProcessSettings& s, std::int32_t images, std::int32_t boost,
                       Geometry3D& geo) {
  core::JobGeometry& g = geo.job;
  geo.images = std::max(images, 1);
  // One view would divide by zero in the shifts: it counts as one view with
  // no parallax, which the plan gives a single view.
  geo.views = std::max(s.viewCount, 1);
  geo.boost = std::max(boost, 1);
  const std::int32_t b = geo.boost;
  const bool resampled = s.resampleOutput != 0;
  g.imageCount = geo.views;
  double ppu = resampled ? s.resamplePpi : geo.views * s.lineScreen;
  if (!resampled) ppu *= geo.images;  // a lenticule holds S × n slots
  g.pixelsPerUnit = ppu;
  geo.forward = HalfTravel(b, s.forwardSeparation, ppu);
  geo.rear = HalfTravel(b, s.rearSeparation, ppu);

  bool tooLarge = false;
  g.scaleWidth = g.contentWidth = Side(b * s.outputWidth * ppu, tooLarge);
  g.scaleHeight = g.contentHeight = Side(b * s.outputHeight * ppu, tooLarge);
  if (!s.generateViewFiles) {
    if (!resampled) {
      const std::int64_t lenticule = std::int64_t{geo.images} * b * geo.views;
      g.contentWidth = static_cast<std::int32_t>(g.contentWidth / lenticule * lenticule);
    } else if (s.lineScreen > 0) {
      g.contentWidth =
          Side(b * ppu * (std::floor(s.outputWidth * s.lineScreen) / s.lineScreen), tooLarge);
    }
  }
  if (tooLarge) g.scaleWidth = g.scaleHeight = g.contentWidth = g.contentHeight = 0;
  g.actualWidth = ppu > 0 ? g.contentWidth / ppu / b : 0;
  g.actualHeight = ppu > 0 ? g.contentHeight / ppu / b : 0;
  geo.nativeGrid = 0;
  if (resampled && !s.generateViewFiles) {
    geo.nativeGrid = SaturatedPixelSize(static_cast<double>(geo.images) * geo.views * s.lineScreen *
                                        g.actualWidth);
  }
  if (tooLarge || g.scaleWidth > image::kMaxPictureSide || g.contentHeight > image::kMaxPictureSide)
    return Fit3D::kTooLarge;
  if (g.contentWidth < 1 || g.contentHeight < 1) return Fit3D::kBelowOneLenticule;
  // A resampled output needs at least one lenticule of view columns.
  if (resampled && !s.generateViewFiles && geo.nativeGrid < geo.images * geo.views)
    return Fit3D::kBelowOneLenticule;
  return Fit3D::kFits;
}

bool KeepAllInputsOpen(const Geometry3D& geo, std::vector<image::RasterImage>& rows,
                       image::FormatPlugins& plugins) {
  std::uint64_t streamed = 0, largest = 0;
  ForEachLayerPicture(rows, [&](image::RasterImage& picture) {
    std::uint64_t whole = 0;
    for (image::RasterImage* p : {&picture, picture.maskImage.get(), picture.depthImage.get()}) {
      if (!p) continue;
      whole += p->MemoryFootprint(plugins, false);
      streamed += p->MemoryFootprint(plugins, true);
    }
    largest = std::max(largest, whole);
  });
  const std::uint64_t output = static_cast<std::uint64_t>(geo.job.OutputWidth()) *
                               static_cast<std::uint64_t>(geo.job.OutputHeight()) *
                               static_cast<std::uint64_t>(geo.job.IsCmyk() ? 4 : 3);
  return output + largest >= streamed;
}

std::uint64_t DefaultViewMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;  // unknown: hold nothing beyond one view
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

bool HoldAllViews(const Geometry3D& geo, std::vector<image::RasterImage>& rows,
                  image::FormatPlugins& plugins, std::uint64_t budget) {
  std::uint64_t largest = 0;
  ForEachLayerPicture(rows, [&](image::RasterImage& picture) {
    std::uint64_t whole = 0;
    for (image::RasterImage* p : {&picture, picture.maskImage.get(), picture.depthImage.get()})
      if (p) whole += p->MemoryFootprint(plugins, false);
    largest = std::max(largest, whole);
  });
  const std::uint64_t view = static_cast<std::uint64_t>(geo.job.contentWidth) *
                             static_cast<std::uint64_t>(geo.job.contentHeight) *
                             static_cast<std::uint64_t>(geo.job.IsCmyk() ? 4 : 3);
  const std::uint64_t views =
      static_cast<std::uint64_t>(std::max(geo.images, 1)) * std::max(geo.views, 1);
  // Whole sides are below 2^31 and counts small: the product cannot wrap
  // before it is far beyond any budget, but saturate rather than trust that.
  if (view != 0 && views > (std::numeric_limits<std::uint64_t>::max() - largest) / view)
    return false;
  return views * view + largest <= budget;
}

}  // namespace vexa::depth3d
