// SPDX-License-Identifier: GPL-3.0-or-later
// A CMYK colour as the four ink amounts a person types, and its packed form
// as CMYK pictures store it: the CMYK selector and every CMYK key or
// separator colour go through this one packing.
#pragma once

#include "image/packed_colour.h"

namespace vexa::image {

/// One CMYK colour as four ink amounts, 0 .. 255 each.
struct CmykParts {
  int cyan = 0;
  int magenta = 0;
  int yellow = 0;
  int black = 0;
};

/// The inks of a packed CMYK colour: black is bits 24-31, cyan 16-23,
/// magenta 8-15 and yellow 0-7.
constexpr CmykParts UnpackCmyk(PackedColour packed) {
  return {static_cast<int>((packed >> 16) & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
          static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 24) & 0xFF)};
}

/// The inverse of UnpackCmyk; each ink is first held to 0 .. 255.
constexpr PackedColour PackCmyk(const CmykParts& parts) {
  auto byte = [](int v) { return static_cast<PackedColour>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (byte(parts.black) << 24) | (byte(parts.cyan) << 16) | (byte(parts.magenta) << 8) |
         byte(parts.yellow);
}

}  // namespace vexa::image
