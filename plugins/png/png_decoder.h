// SPDX-License-Identifier: GPL-3.0-or-later
// PNG decoding into packed bitmaps (libpng). The decoder reads from a stdio
// stream, so the plug-in hands it a file and tests or fuzzers a memory stream.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vexa::plugins {

/// Header facts of a PNG, describing the bitmap DecodePng returns for it.
struct PngFacts {
  std::int32_t width = 0;      ///< pixels
  std::int32_t height = 0;     ///< pixels
  std::uint16_t bitCount = 0;  ///< 1, 4, 8, 24 or 32
};

/// Reads the header of the PNG at the stream's position. false when it is not
/// a PNG this decoder reads (or is larger than 65535 pixels a side).
bool ReadPngFacts(std::FILE* file, PngFacts& facts);

/// Decodes the PNG at the stream's position into a bottom-up packed bitmap
/// from AllocatePackedDib (the caller frees it with std::free), or nullptr
/// when the stream is not a complete, intact PNG.
///
/// Palette pictures of 1, 4 and 8 bits keep their palette, 2-bit ones are
/// widened to 4; grey pictures of any depth become 8-bit indexes into a grey
/// ramp; RGB becomes 24-bit blue, green, red; any alpha (an alpha channel or
/// a tRNS chunk) gives 32-bit blue, green, red, alpha. 16-bit samples are
/// scaled to 8 bits with rounding; gamma is not applied.
std::uint8_t* DecodePng(std::FILE* file);

}  // namespace vexa::plugins
