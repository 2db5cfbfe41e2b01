// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files assembled byte by byte, so a test states exactly which blocks a
// file holds (extensions, interlacing, tables) and which index every pixel
// stores.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vexa::testing {

inline void PutGifWord(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

/// LZW data that never grows its code width: every pixel is sent as a
/// literal and the table is cleared before it could need a wider code.
/// Returns the minimum code size byte, the data sub-blocks and the
/// terminating empty block.
inline std::vector<std::uint8_t> LiteralLzw(const std::vector<std::uint8_t>& pixels,
                                            int minCodeSize) {
  const int clear = 1 << minCodeSize;
  const int width = minCodeSize + 1;
  const int run = std::max(1, (1 << width) - clear - 4);
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  auto emit = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      bytes.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % run == 0) emit(clear);
    emit(pixels[i]);
  }
  emit(clear + 1);
  if (count > 0) bytes.push_back(static_cast<std::uint8_t>(bits));
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(minCodeSize)};
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);
  return out;
}

/// A graphic control extension; `transparent` < 0 leaves its transparency
/// flag off (the index byte then holds 0).
inline std::vector<std::uint8_t> GifControlBlock(int transparent) {
  const bool on = transparent >= 0;
  return {0x21,
          0xF9,
          4,
          static_cast<std::uint8_t>(on ? 1 : 0),
          0,
          0,
          static_cast<std::uint8_t>(on ? transparent : 0),
          0};
}

/// A GIF89a of one frame covering a width × height screen with a global
/// table of `colours` (0x00RRGGBB, padded with black to a power of two),
/// `extensions` written just before the image, and `index` giving each
/// pixel's stored index, rows top-down.
inline std::vector<std::uint8_t> SimpleGif(int width, int height,
                                           const std::vector<std::uint32_t>& colours,
                                           const std::vector<std::uint8_t>& index,
                                           const std::vector<std::uint8_t>& extensions) {
  int tableBits = 1;
  while ((std::size_t{1} << tableBits) < colours.size()) ++tableBits;
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  PutGifWord(gif, width);
  PutGifWord(gif, height);
  gif.push_back(static_cast<std::uint8_t>(0xF0 | (tableBits - 1)));
  gif.push_back(0);  // background index
  gif.push_back(0);
  for (std::size_t i = 0; i < (std::size_t{1} << tableBits); ++i) {
    const std::uint32_t c = i < colours.size() ? colours[i] : 0;
    gif.insert(gif.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c)});
  }
  gif.insert(gif.end(), extensions.begin(), extensions.end());
  gif.push_back(0x2C);
  PutGifWord(gif, 0);
  PutGifWord(gif, 0);
  PutGifWord(gif, width);
  PutGifWord(gif, height);
  gif.push_back(0);
  const std::vector<std::uint8_t> lzw = LiteralLzw(index, std::max(2, tableBits));
  gif.insert(gif.end(), lzw.begin(), lzw.end());
  gif.push_back(0x3B);
  return gif;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vexa::testing
