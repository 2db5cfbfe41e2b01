// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG decoding into packed bitmaps (libjpeg-turbo). The decoder reads from a
// stdio stream, so the plug-in hands it a file and tests or fuzzers a memory
// stream.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vexa::plugins {

/// Header facts of a JPEG, describing the bitmap DecodeJpeg returns for it.
struct JpegFacts {
  std::int32_t width = 0;      ///< pixels
  std::int32_t height = 0;     ///< pixels
  std::uint16_t bitCount = 0;  ///< 8 (grey), 24 (colour) or 32 (CMYK)
  bool cmyk = false;
};

/// Reads the header of the JPEG at the stream's position. false when it is
/// not a JPEG this decoder reads (12-bit and lossless JPEGs included).
bool ReadJpegFacts(std::FILE* file, JpegFacts& facts);

/// Decodes the JPEG at the stream's position into a bottom-up packed bitmap
/// from AllocatePackedDib (the caller frees it with std::free), or nullptr on
/// failure, including data that ends early or is missing in the middle.
///
/// Grey pictures become 8-bit indexes into a grey ramp, YCbCr and RGB ones
/// 24-bit blue, green, red, CMYK and YCCK ones 32-bit yellow, magenta, cyan,
/// black. Adobe's APP14 marker means the file holds inverted CMYK; those
/// values are inverted back so 0 is always no ink.
std::uint8_t* DecodeJpeg(std::FILE* file);

}  // namespace vexa::plugins
