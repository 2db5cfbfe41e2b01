// SPDX-License-Identifier: GPL-3.0-or-later
// GIF decoding into packed bitmaps (giflib). The decoder reads from a stdio
// stream, so the plug-in hands it a file and tests or fuzzers a memory stream.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vexa::plugins {

/// Header facts of a GIF, describing the bitmap DecodeGif returns for it.
struct GifFacts {
  std::int32_t width = 0;      ///< logical screen, pixels
  std::int32_t height = 0;     ///< logical screen, pixels
  std::uint16_t bitCount = 0;  ///< 1, 4 or 8; 32 when the first image has a transparent index
};

/// Reads the GIF up to its first image descriptor. false when it is not a GIF
/// this decoder reads (no image, no colour table, empty screen).
bool ReadGifFacts(std::FILE* file, GifFacts& facts);

/// Decodes the first image of the GIF at the stream's position into a
/// bottom-up packed bitmap from AllocatePackedDib (the caller frees it with
/// std::free), or nullptr on failure.
///
/// The bitmap covers the logical screen. It is filled with the background
/// colour index, and the first frame is drawn at its position, clipped to the
/// screen, de-interlaced when stored interlaced. Pixels keep their stored
/// index; an index beyond the colour table becomes 0, as does a background
/// index beyond it. The palette is the frame's own colour table, else the
/// global one, padded with black to 2^bits entries: 1 bit for a 2-colour
/// table, 4 for up to 16, 8 otherwise.
///
/// When the graphic control extension of the first image names a transparent
/// index, the bitmap is 32-bit blue, green, red, alpha instead: each pixel the
/// colour its index gives, with alpha 0 where the stored index (the
/// background's included) is the transparent one and 255 everywhere else.
std::uint8_t* DecodeGif(std::FILE* file);

}  // namespace vexa::plugins
