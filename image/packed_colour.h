// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vexa::image {

/// The 32-bit pixel value every accessor exchanges. Palette and RGB pictures:
/// red in bits 0-7, green 8-15, blue 16-23, bits 24-31 zero. CMYK pictures:
/// the stored bytes yellow, magenta, cyan, black from bit 0 up.
using PackedColour = std::uint32_t;

constexpr PackedColour PackRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return PackedColour(r) | (PackedColour(g) << 8) | (PackedColour(b) << 16);
}

/// Exchanges bytes 0 and 2: red and blue of an RGB colour, yellow and cyan
/// of a CMYK one.
constexpr PackedColour SwapBytes0And2(PackedColour v) {
  return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
}

/// Averages each of the four bytes of two colours separately, (a + b) div 2.
constexpr PackedColour AverageBytes(PackedColour a, PackedColour b) {
  // Per-byte halving without carries between bytes.
  return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

}  // namespace vexa::image
