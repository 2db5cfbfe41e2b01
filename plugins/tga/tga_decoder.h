// SPDX-License-Identifier: GPL-3.0-or-later
// Truevision Targa files, decoded from bytes in memory.
#pragma once

#include <cstdint>
#include <span>

namespace vexa::plugins {

/// What a Targa header promises about the bitmap DecodeTga makes of it.
struct TgaFacts {
  std::int32_t width = 0;        ///< pixels
  std::int32_t height = 0;       ///< pixels
  std::uint16_t outputBits = 0;  ///< bit count of the decoded bitmap: 8, 24 or 32
};

/// Checks the 18-byte header at the start of `head` (the first bytes of the
/// file, or all of it); `fileSize` is the full length in bytes, so that the
/// image ID, colour map and uncompressed pixels can be checked to lie inside
/// the file. false when the file is not a Targa this reader decodes.
bool ReadTgaHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, TgaFacts& facts);

/// Decodes a whole Targa file held in memory into a bottom-up packed bitmap
/// (AllocatePackedDib layout) owned by the caller and freed with std::free,
/// whatever the file's origin corner. Colour-mapped pictures become 8-bit
/// with the map as palette, greyscale 8-bit with a grey ramp, 15/16/24-bit
/// colour 24-bit blue, green, red, and 32-bit colour or grey with an alpha
/// channel (attribute bits) 32-bit with alpha last. nullptr when the header is
/// invalid, the data is truncated, a run overruns the picture or an index
/// lies outside the colour map.
std::uint8_t* DecodeTga(std::span<const std::uint8_t> file);

}  // namespace vexa::plugins
