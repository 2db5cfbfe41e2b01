// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/pixel_block.h"

#include <cstdlib>
#include <cstring>

namespace vexa::image {
namespace {

// Caps the pixel bytes at 16 GiB (16 × 2^30), whatever the sides.
constexpr std::uint64_t kMaxBlockBytes = 16ull << 30;

// memcpy reads a header field at any alignment, in host byte order.
std::uint32_t Get32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

// Examples: 0 or less gives 1, 3 gives 4, 6 gives 8, 12 gives 16, and 24 stays 24.
int PixelBlock::NormaliseBits(int bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return (bits + 7) / 8 * 8;
}

PixelBlock PixelBlock::Allocate(std::int64_t width, std::int64_t height, int bits,
                                std::span<const PackedColour> palette) {
  bits = NormaliseBits(bits);
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide || bits > 64)
    return {};
  // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 = 8 words, or 32 bytes.
  std::uint64_t stride = static_cast<std::uint64_t>((width * bits + 31) / 32) * 4;
  // 2, 16 or 256 entries for 1, 4 or 8 bits, and none above 8.
  std::uint64_t paletteLength = bits <= 8 ? (1u << bits) : 0;
  std::uint64_t pixels = stride * static_cast<std::uint64_t>(height);
  if (pixels > kMaxBlockBytes) return {};
  std::uint64_t size = 40 + 4 * paletteLength + pixels;
  // calloc zero-fills, so the pixels, the unset header fields and any palette entries not given
  // are 0.
  auto* raw = static_cast<std::uint8_t*>(std::calloc(1, static_cast<std::size_t>(size)));
  if (!raw) return {};
  // The header's own length comes first; palette() adds it to find the palette, so a block with
  // another header length is still addressed through its header.
  Put32(raw, 40);
  Put32(raw + 4, static_cast<std::uint32_t>(width));
  Put32(raw + 8, static_cast<std::uint32_t>(height));
  raw[12] = 1;
  raw[14] = static_cast<std::uint8_t>(bits);
  Put32(raw + 20, static_cast<std::uint32_t>(pixels));
  // Both count fields hold the palette length; rows() skips coloursUsed() entries of 4 bytes each.
  Put32(raw + 32, static_cast<std::uint32_t>(paletteLength));
  Put32(raw + 36, static_cast<std::uint32_t>(paletteLength));
  std::uint8_t* entry = raw + 40;
  for (std::size_t i = 0; i < paletteLength && i < palette.size(); ++i, entry += 4) {
    entry[0] = static_cast<std::uint8_t>(palette[i] >> 16);  // blue
    entry[1] = static_cast<std::uint8_t>(palette[i] >> 8);   // green
    entry[2] = static_cast<std::uint8_t>(palette[i]);        // red
    entry[3] = 0;
  }
  // Freed with free to match calloc.
  return Adopt(raw, [](std::uint8_t* p) { std::free(p); });
}

PixelBlock PixelBlock::Adopt(std::uint8_t* data, Deleter deleter) {
  PixelBlock block;
  block.data_ = std::unique_ptr<std::uint8_t, Deleter>(data, std::move(deleter));
  return block;
}

std::int32_t PixelBlock::width() const { return static_cast<std::int32_t>(Get32(data() + 4)); }
std::int32_t PixelBlock::height() const { return static_cast<std::int32_t>(Get32(data() + 8)); }
int PixelBlock::bitCount() const { return data()[14] | (data()[15] << 8); }
std::uint32_t PixelBlock::coloursUsed() const { return Get32(data() + 32); }
std::size_t PixelBlock::rowStride() const {
  return static_cast<std::size_t>((static_cast<std::int64_t>(width()) * bitCount() + 31) / 32) * 4;
}
std::uint8_t* PixelBlock::palette() const { return data() + Get32(data()); }
// For a 1-bit block made by Allocate, the rows start at 40 + 2 × 4 = 48 bytes.
std::uint8_t* PixelBlock::rows() const { return palette() + 4 * static_cast<std::size_t>(coloursUsed()); }

}  // namespace vexa::image
