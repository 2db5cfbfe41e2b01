// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/common/packed_dib.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "plugins/plugin_abi.h"

namespace vexa::plugins {
namespace {

// Writes little-endian, low byte first, as the bitmap header stores its fields.
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Reads back a little-endian field written by Put32.
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

bool ValidBitCount(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

// Width is at most kMaxSide and the bit count at most 32, so the product cannot overflow. Example:
// width 3 at 24 bits gives 72 bits, rounded up to 96, so 12 bytes.
std::size_t DibStride(std::int64_t width, int bitCount) {
  if (width <= 0 || width > kMaxSide || !ValidBitCount(bitCount)) return 0;
  return static_cast<std::size_t>(((width * bitCount + 31) / 32) * 4);
}

std::uint8_t* AllocatePackedDib(std::int64_t width, std::int64_t height, int bitCount,
                                std::span<const std::uint32_t> palette) {
  std::size_t stride = DibStride(width, bitCount);
  // A zero stride already covers a bad width or bit count, so only the height and the palette
  // length are checked here.
  if (stride == 0 || height <= 0 || height > kMaxSide || palette.size() > 256) return nullptr;
  std::uint64_t pixels = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
  if (pixels > kMaxBlockBytes) return nullptr;
  std::size_t size = kDibHeaderSize + 4 * palette.size() + static_cast<std::size_t>(pixels);
  // calloc zero-fills the block, so every header field not written below is 0 and every pixel
  // starts as palette index 0 or black.
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, size));
  if (!block) return nullptr;
  // The header size comes first; DibPixels reads it back to find the palette.
  Put32(block, kDibHeaderSize);
  Put32(block + kDibOffsetWidth, static_cast<std::uint32_t>(width));
  Put32(block + kDibOffsetHeight, static_cast<std::uint32_t>(height));
  Put16(block + kDibOffsetPlanes, 1);
  Put16(block + kDibOffsetBitCount, static_cast<std::uint16_t>(bitCount));
  Put32(block + kDibOffsetImageSize, static_cast<std::uint32_t>(pixels));
  // DibPixels counts palette entries from this field, so it must match the number of entries
  // written below.
  Put32(block + kDibOffsetColoursUsed, static_cast<std::uint32_t>(palette.size()));
  Put32(block + kDibOffsetColoursImportant, static_cast<std::uint32_t>(palette.size()));
  std::uint8_t* entry = block + kDibHeaderSize;
  for (std::uint32_t rgb : palette) {
    entry[0] = static_cast<std::uint8_t>(rgb);        // blue
    entry[1] = static_cast<std::uint8_t>(rgb >> 8);   // green
    entry[2] = static_cast<std::uint8_t>(rgb >> 16);  // red
    entry[3] = 0;
    entry += 4;
  }
  return block;
}

// Skips the header and 4 bytes per palette entry. With 256 entries, pixels start at 40 + 1024 =
// 1064.
std::uint8_t* DibPixels(std::uint8_t* block) {
  return block + Get32(block) + 4 * Get32(block + kDibOffsetColoursUsed);
}

// Recomputes the stride from the block's own header, so any block from AllocatePackedDib can be
// walked without extra state.
std::uint8_t* DibRow(std::uint8_t* block, int memoryRow) {
  std::size_t stride = DibStride(static_cast<std::int32_t>(Get32(block + kDibOffsetWidth)),
                                 Get16(block + kDibOffsetBitCount));
  return DibPixels(block) + stride * static_cast<std::size_t>(memoryRow);
}

void* MakeInfoBlock(std::int32_t width, std::int32_t height, std::uint16_t bitCount, bool cmyk) {
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, kInfoBlockSize));
  if (!block) return nullptr;
  Put32(block, kInfoBlockSize);
  Put32(block + kInfoOffsetWidth, static_cast<std::uint32_t>(width));
  Put32(block + kInfoOffsetHeight, static_cast<std::uint32_t>(height));
  Put16(block + 12, 1);
  Put16(block + kInfoOffsetBitCount, bitCount);
  Put32(block + kInfoOffsetColourModel, cmyk ? kColourModelCmyk : 0);
  return block;
}

bool FitsInFile(std::int64_t width, std::int64_t height, std::uint64_t fileBytes,
                std::uint64_t pixelsPerByte) {
  // A zero file size comes from FileBytes when the size is unknown.
  if (fileBytes == 0 || width <= 0 || height <= 0) return true;
  // A small picture is never refused, whatever the file's compression.
  constexpr std::uint64_t kAlwaysPlausible = 1u << 20;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // With the GIF rate of 10922 pixels a byte, 2000 × 2000 = 4,000,000 pixels needs at least 366
  // bytes of file, so a 300-byte file is refused.
  return pixels <= kAlwaysPlausible || pixels / pixelsPerByte <= fileBytes;
}

std::uint64_t FileBytes(std::FILE* file) {
  if (!file) return 0;
  const int fd = ::fileno(file);
  struct stat st{};
  // Pipes, memory streams and empty files all give 0, which FitsInFile treats as unknown.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// `out` must hold 2^bits entries. For 8 bits each entry's level is its index; for 1 bit the two
// entries are 0 and 255.
void GreyRamp(int bits, std::uint32_t* out) {
  int count = 1 << bits;
  for (int i = 0; i < count; ++i) {
    std::uint32_t v = static_cast<std::uint32_t>(i * 255 / (count - 1));
    out[i] = (v << 16) | (v << 8) | v;
  }
}

}  // namespace vexa::plugins
