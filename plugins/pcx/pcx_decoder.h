// SPDX-License-Identifier: GPL-3.0-or-later
// ZSoft PC Paintbrush files, decoded from bytes in memory.
#pragma once

#include <cstdint>
#include <span>

namespace vexa::plugins {

/// What a PCX header promises about the bitmap DecodePcx makes of it.
struct PcxFacts {
  std::int32_t width = 0;        ///< pixels (Xmax - Xmin + 1)
  std::int32_t height = 0;       ///< pixels (Ymax - Ymin + 1)
  std::uint16_t outputBits = 0;  ///< bit count of the decoded bitmap: 1, 4, 8, 24 or 32
};

/// Checks the 128-byte header at the start of `head` (the first bytes of the
/// file, or all of it); `fileSize` is the full length in bytes. false when the
/// file is not a PCX this reader decodes.
bool ReadPcxHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, PcxFacts& facts);

/// Decodes a whole PCX file held in memory into a bottom-up packed bitmap
/// (AllocatePackedDib layout) owned by the caller and freed with std::free.
/// 1, 4 and 8-bit pictures keep a palette (2-bit and planar EGA pictures
/// become 4-bit; an 8-bit picture without the 256-colour palette gets a grey
/// ramp), 3 planes of 8 bits become 24-bit blue, green, red and 4 planes
/// 32-bit with the fourth plane as alpha. nullptr when the header is invalid
/// or the run-length data ends before the last row or overruns it.
std::uint8_t* DecodePcx(std::span<const std::uint8_t> file);

}  // namespace vexa::plugins
