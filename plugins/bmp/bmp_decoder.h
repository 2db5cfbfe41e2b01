// SPDX-License-Identifier: GPL-3.0-or-later
// Windows and OS/2 bitmap files, decoded from bytes in memory.
#pragma once

#include <cstdint>
#include <span>

namespace vexa::plugins {

/// What a BMP file's headers promise about the bitmap DecodeBmp makes of it.
struct BmpFacts {
  std::int32_t width = 0;        ///< pixels
  std::int32_t height = 0;       ///< pixels, positive for top-down files too
  std::uint16_t outputBits = 0;  ///< bit count of the decoded bitmap: 1, 4, 8, 24 or 32
};

/// Checks the headers of a BMP file. `head` holds the first bytes of the file
/// (at least its headers; the whole file will do) and `fileSize` is the full
/// length in bytes, so that palette and pixel data can be checked to lie
/// inside the file. false when the file is not a BMP this reader decodes.
bool ReadBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, BmpFacts& facts);

/// Decodes a whole BMP file held in memory into a bottom-up packed bitmap
/// (AllocatePackedDib layout) owned by the caller and freed with std::free.
/// Palette pictures keep 1, 4 or 8 bits (2 bits widen to 4), 16, 24 and 32-bit
/// pictures become 24-bit blue, green, red, or 32-bit with alpha last when an
/// alpha mask is declared. nullptr for anything malformed, truncated, out of
/// the palette or unsupported (embedded PNG or JPEG, OS/2 Huffman or RLE24).
std::uint8_t* DecodeBmp(std::span<const std::uint8_t> file);

}  // namespace vexa::plugins
