// SPDX-License-Identifier: GPL-3.0-or-later
// The two integer rules every size and every index of a job goes through.
// Keeping them here, and only here, is what makes the in-memory and the
// streaming engines, the resampler and the dialogs agree to the pixel.
#pragma once

#include <cmath>
#include <cstdint>

namespace vexa {

/// A pixel size from a physical size: floor(x + 0.4999). The 0.4999 (not 0.5)
/// is deliberate: sizes that land on a half pixel round down, as stored jobs
/// and printed calibrations expect.
inline std::int32_t PixelSize(double x) { return static_cast<std::int32_t>(std::floor(x + 0.4999)); }

/// A source index from a destination index: floor(dst × (source − 1) ÷
/// (destination − 1)) with a 64-bit product and truncating division. A
/// destination of one pixel takes source index 0.
inline std::int32_t ScaleIndex(std::int64_t dst, std::int64_t sourceExtent,
                               std::int64_t destinationExtent) {
  if (destinationExtent <= 1) return 0;
  return static_cast<std::int32_t>(dst * (sourceExtent - 1) / (destinationExtent - 1));
}

/// Conversions between the two units of length.
inline constexpr double kCmPerInch = 2.54;
inline constexpr double kInchPerCm = 0.39370078740157477;

}  // namespace vexa
