// SPDX-License-Identifier: GPL-3.0-or-later
// Alignment marks: striped bands whose period is exactly one lenticule, so a
// print can be registered under the lens.
#pragma once

#include <cstdint>

#include "core/job_geometry.h"
#include "image/raster_image.h"

namespace vexa::core {

/// Successive mark values: 0 (dark: black in RGB, no ink in CMYK) or
/// 0xFFFFFFFF (light: white, or full ink on every plate).
class MarkPattern {
 public:
  static constexpr image::PackedColour kDark = 0;
  static constexpr image::PackedColour kLight = 0xFFFFFFFF;

  /// Period boost × periodBase; the dark share is `dutyPercent` (0 counts as
  /// 50), at least one pixel, centred in the period.
  MarkPattern(std::int32_t periodBase, std::int32_t boost, std::int32_t dutyPercent,
              std::int64_t startOffset);

  /// The value at the counter, then the counter moves on by one.
  image::PackedColour Next();

  /// The value at position `x` of the scaled variant: t = scaleA × (x − left)
  /// ÷ scaleC rounded down (64-bit product), negative t raised by whole
  /// periods first. A scaleC of 0 gives the value at 0 everywhere.
  image::PackedColour Scaled(std::int64_t x, std::int64_t left, std::int64_t scaleA,
                             std::int64_t scaleC) const;

  std::int32_t period() const { return period_; }
  std::int32_t darkStart() const { return darkStart_; }
  std::int32_t darkEnd() const { return darkEnd_; }

 private:
  image::PackedColour ValueAt(std::int64_t counter) const;
  std::int32_t period_;
  std::int32_t darkStart_;
  std::int32_t darkEnd_;
  std::int64_t counter_;
};

/// Paints the four mark bands of an in-memory output picture (locked,
/// top-down) around its content area, in phase across the whole picture.
void PaintMarks(image::RasterImage& picture, const JobGeometry& geometry, bool verticalInterlace,
                std::int32_t periodBase, std::int32_t boost, std::int32_t dutyPercent);

}  // namespace vexa::core
