// SPDX-License-Identifier: GPL-3.0-or-later
// The two integer rules every size and every index of a job goes through.
// Keeping them here, and only here, is what makes the in-memory and the
// streaming engines, the resampler and the dialogs agree to the pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vexa {

/// The one rounding of a physical size to pixels: floor(x + 0.4999). The
/// 0.4999 (not 0.5) is deliberate: sizes that land on a half pixel round
/// down, as stored jobs and printed calibrations expect. Kept as a double so
/// that the forms below can check the range before converting.
inline double RoundedPixels(double x) { return std::floor(x + 0.4999); }

/// A pixel size from a physical size, RoundedPixels as a 32-bit integer.
/// `x` must be finite and its rounding inside the 32-bit range: sizes that
/// come from typed numbers, files or products go through CheckedPixelSize or
/// SaturatedPixelSize instead.
inline std::int32_t PixelSize(double x) { return static_cast<std::int32_t>(RoundedPixels(x)); }

/// PixelSize where it is a positive 32-bit size (1 … 2^31 − 1); nothing for
/// a size below one pixel, one too large for 32 bits, or a value that is no
/// number. For the sizes a picture, a file or a page will really have.
inline std::optional<std::int32_t> CheckedPixelSize(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const double rounded = RoundedPixels(x);
  if (rounded < 1 || rounded > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

/// PixelSize cut to the 32-bit range (0 for a value that is no number), for
/// fields that show whatever a typed number gives without a float-to-int
/// conversion out of range.
inline std::int32_t SaturatedPixelSize(double x) {
  const double rounded = RoundedPixels(x);
  if (std::isnan(rounded)) return 0;
  constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
  if (rounded >= kHigh) return kHigh;
  if (rounded <= kLow) return kLow;
  return static_cast<std::int32_t>(rounded);
}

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
