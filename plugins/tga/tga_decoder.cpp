// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/tga/tga_decoder.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "plugins/common/packed_dib.h"

namespace vexa::plugins {
namespace {

// Fixed Targa header length; the image ID of idLength bytes, then the colour map, follow it.
constexpr std::uint64_t kHeaderBytes = 18;

// Little-endian: bytes 0x34, 0x12 give 0x1234.
std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Lets Block free the AllocatePackedDib block on every early return until release() hands it over.
struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Image type with the run-length flag (8) cleared: 1 or 9 mapped, 2 or 10 colour, 3 or 11 grey.
enum class Kind { kMapped, kColour, kGrey };

struct Layout {
  Kind kind = Kind::kColour;
  bool rle = false;
  int depth = 0;       // bits per stored pixel
  int pixelBytes = 0;  // bytes per stored pixel
  bool alpha = false;  // the attribute bits are kept as alpha
  int outputBits = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  // Descriptor bit 0x20: the first stored row is the top one.
  bool topOrigin = false;
  // Descriptor bit 0x10: each row is stored right to left.
  bool rightToLeft = false;
  std::uint32_t mapFirst = 0;
  std::uint32_t mapLength = 0;
  int mapEntryBits = 0;
  std::uint64_t mapOffset = 0;
  std::uint64_t dataOffset = 0;
};

// Validates the header against the file size and fills out; on false, out may already be partly
// written.
bool ParseLayout(std::span<const std::uint8_t> head, std::uint64_t fileSize, Layout& out) {
  if (head.size() < kHeaderBytes || fileSize < head.size()) return false;
  const std::uint8_t* h = head.data();
  const std::uint64_t idLength = h[0];
  const int mapType = h[1];
  const int type = h[2];
  const std::uint32_t mapFirst = Le16(h + 3), mapLength = Le16(h + 5);
  const int mapEntryBits = h[7];
  const std::int64_t width = Le16(h + 12), height = Le16(h + 14);
  const int depth = h[16];
  const int descriptor = h[17];
  // Low nibble of the descriptor: attribute (alpha) bits per pixel.
  const int alphaBits = descriptor & 0x0F;

  if (mapType > 1 || (descriptor & 0xC0) != 0) return false;  // no interleaved rows
  if (width == 0 || height == 0) return false;
  switch (type & ~8) {
    case 1:
      out.kind = Kind::kMapped;
      break;
    case 2:
      out.kind = Kind::kColour;
      break;
    case 3:
      out.kind = Kind::kGrey;
      break;
    default:
      return false;
  }
  out.rle = (type & 8) != 0;
  switch (out.kind) {
    case Kind::kMapped:
      // 8-bit indexes only; a map that starts beyond them could colour nothing.
      if (mapType != 1 || depth != 8 || mapLength == 0 || mapFirst > 255) return false;
      out.outputBits = 8;
      break;
    case Kind::kColour:
      if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
      // A 16-bit pixel's attribute bit is dropped, and a 32-bit pixel with no attribute bits
      // becomes 24-bit.
      out.alpha = depth == 32 && alphaBits > 0;
      out.outputBits = out.alpha ? 32 : 24;
      break;
    case Kind::kGrey:
      if (depth != 8 && depth != 16) return false;
      // 16-bit grey is a grey byte then an alpha byte; without attribute bits only the grey byte
      // is used.
      out.alpha = depth == 16 && alphaBits > 0;
      out.outputBits = out.alpha ? 32 : 8;
      break;
  }
  std::uint64_t mapBytes = 0;
  // A map present in a colour or grey file is still skipped over. Example: 256 entries of 24 bits
  // take 768 bytes.
  if (mapType == 1) {
    if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32) {
      return false;
    }
    mapBytes = std::uint64_t(mapLength) * ((mapEntryBits + 7) / 8);
  }
  out.pixelBytes = (depth + 7) / 8;
  out.mapOffset = kHeaderBytes + idLength;
  out.dataOffset = out.mapOffset + mapBytes;
  if (out.dataOffset > fileSize) return false;
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  const std::uint64_t available = fileSize - out.dataOffset;
  // Example: 1000 by 1000 pixels at 3 bytes need at least 7813 packets of 4 bytes, 31252 bytes.
  if (out.rle) {
    // A packet covers at most 128 pixels: a tiny file cannot claim a huge picture.
    if (available < (pixels + 127) / 128 * (1 + out.pixelBytes)) return false;
  } else if (available < pixels * out.pixelBytes) {
    return false;
  }
  const std::uint64_t outputBytes = std::uint64_t(DibStride(width, out.outputBits)) * height;
  if (outputBytes == 0 || outputBytes > kMaxBlockBytes) return false;

  out.depth = depth;
  out.width = width;
  out.height = height;
  out.topOrigin = (descriptor & 0x20) != 0;
  out.rightToLeft = (descriptor & 0x10) != 0;
  out.mapFirst = mapFirst;
  out.mapLength = mapLength;
  out.mapEntryBits = mapEntryBits;
  return true;
}

// 5 bits widen to 8 as (v << 3) | (v >> 2), so full scale stays full scale.
std::uint8_t Widen5(unsigned v) {
  // 31 gives 248 | 7 = 255; 16 gives 132.
  return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}

// A 15/16-bit pixel (x, red, green, blue from the top bit down) as 0x00RRGGBB.
std::uint32_t Rgb555(std::uint16_t v) {
  // The top bit is ignored; 0x7FFF gives 0xFFFFFF.
  return (std::uint32_t(Widen5((v >> 10) & 31)) << 16) |
         (std::uint32_t(Widen5((v >> 5) & 31)) << 8) | Widen5(v & 31);
}

// Stored pixels in file order, raw or from run-length packets. Packets may
// run on from one scan line to the next.
class PixelSource {
 public:
  PixelSource(const std::uint8_t* begin, const std::uint8_t* end, int pixelBytes, bool rle)
      : p_(begin), end_(end), bytes_(pixelBytes), rle_(rle) {}

  // The next stored pixel, or nullptr when the data ends first.
  const std::uint8_t* Next() {
    // Packet header: the low seven bits plus one give 1 to 128 pixels; a set top bit means one
    // pixel repeated. Example: 0x83 repeats the next pixel 4 times.
    if (rle_ && left_ == 0) {
      if (p_ == end_) return nullptr;
      const std::uint8_t packet = *p_++;
      left_ = (packet & 0x7F) + 1u;
      repeat_ = (packet & 0x80) != 0;
      if (repeat_) {
        // The repeated pixel must lie wholly inside the data.
        if (end_ - p_ < bytes_) return nullptr;
        repeated_ = p_;
        p_ += bytes_;
      }
    }
    if (rle_) {
      --left_;
      // Every pixel of a repeat packet is the same pointer.
      if (repeat_) return repeated_;
    }
    if (end_ - p_ < bytes_) return nullptr;
    const std::uint8_t* pixel = p_;
    p_ += bytes_;
    return pixel;
  }
  // A packet still pending after the last pixel ran past the picture.
  bool Overran() const { return left_ > 0; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::ptrdiff_t bytes_;
  bool rle_;
  // Pixels left in the current packet; zero means the next call reads a header.
  unsigned left_ = 0;
  bool repeat_ = false;
  const std::uint8_t* repeated_ = nullptr;
};

}  // namespace

// ParseLayout reads only the 18 header bytes from head and checks offsets against fileSize, so
// head may be just the start of the file.
bool ReadTgaHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, TgaFacts& facts) {
  Layout layout;
  if (!ParseLayout(head, fileSize, layout)) return false;
  facts.width = static_cast<std::int32_t>(layout.width);
  facts.height = static_cast<std::int32_t>(layout.height);
  facts.outputBits = static_cast<std::uint16_t>(layout.outputBits);
  return true;
}

std::uint8_t* DecodeTga(std::span<const std::uint8_t> file) {
  Layout l;
  if (!ParseLayout(file, file.size(), l)) return nullptr;
  std::array<std::uint32_t, 256> palette{};
  std::size_t paletteSize = 0;
  // Entries land at mapFirst + i; 2-byte ones go through Rgb555, wider ones are read as blue,
  // green, red with any fourth byte ignored.
  if (l.kind == Kind::kMapped) {
    paletteSize = 256;
    const int entryBytes = (l.mapEntryBits + 7) / 8;
    // Example: mapFirst 250, mapLength 10 stores only the first six entries, at 250 to 255.
    for (std::uint32_t i = 0; i < l.mapLength && l.mapFirst + i < 256; ++i) {
      const std::uint8_t* e = file.data() + l.mapOffset + std::size_t(i) * entryBytes;
      palette[l.mapFirst + i] =
          entryBytes == 2 ? Rgb555(Le16(e))
                          : (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
    }
  } else if (l.outputBits == 8) {
    // Plain 8-bit grey gets a grey ramp; grey with alpha is written as 32-bit pixels without a
    // palette.
    paletteSize = 256;
    GreyRamp(8, palette.data());
  }
  Block block(
      AllocatePackedDib(l.width, l.height, l.outputBits, std::span(palette.data(), paletteSize)));
  if (!block) return nullptr;
  std::uint8_t* pixels = DibPixels(block.get());
  const std::size_t stride = DibStride(l.width, l.outputBits);
  const std::size_t outBytes = std::size_t(l.outputBits / 8);
  const std::uint32_t mapEnd = l.mapFirst + l.mapLength;
  PixelSource source(file.data() + l.dataOffset, file.data() + file.size(), l.pixelBytes, l.rle);

  for (std::int64_t r = 0; r < l.height; ++r) {
    // The bitmap is bottom-up, as a bottom-left Targa is stored.
    std::uint8_t* row = pixels + stride * std::size_t(l.topOrigin ? l.height - 1 - r : r);
    for (std::int64_t c = 0; c < l.width; ++c) {
      const std::uint8_t* px = source.Next();
      if (!px) return nullptr;
      // Right-to-left rows are mirrored: c = 0 goes to the last column.
      std::uint8_t* out = row + outBytes * std::size_t(l.rightToLeft ? l.width - 1 - c : c);
      switch (l.kind) {
        case Kind::kMapped:
          // Indexes outside the map are rejected: with mapFirst 0 and mapLength 16, index 16
          // fails.
          if (px[0] < l.mapFirst || px[0] >= mapEnd) return nullptr;
          out[0] = px[0];
          break;
        case Kind::kGrey:
          if (l.alpha) {
            out[0] = out[1] = out[2] = px[0];
            out[3] = px[1];
          } else {
            out[0] = px[0];
          }
          break;
        case Kind::kColour:
          if (l.pixelBytes == 2) {
            const std::uint32_t rgb = Rgb555(Le16(px));
            // Rgb555 gives 0x00RRGGBB; the bitmap wants blue, green, red.
            out[0] = static_cast<std::uint8_t>(rgb);
            out[1] = static_cast<std::uint8_t>(rgb >> 8);
            out[2] = static_cast<std::uint8_t>(rgb >> 16);
          } else {
            // A 32-bit pixel without alpha copies three bytes, dropping the fourth.
            std::memcpy(out, px, outBytes);  // blue, green, red (, alpha)
          }
          break;
      }
    }
  }
  // A packet continuing past the last pixel rejects the file; bytes after the data are ignored.
  if (source.Overran()) return nullptr;
  return block.release();
}

}  // namespace vexa::plugins
