// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/bmp/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "plugins/common/packed_dib.h"

namespace vexa::plugins {
namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;

enum : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,
  kAlphaBitfields = 6,
};

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t, FreeDeleter>;

// One colour channel of a 16 or 32-bit pixel, described by its bit mask.
class Channel {
 public:
  // false for a mask wider than the pixel or with a gap in it.
  bool Set(std::uint32_t mask, int pixelBits) {
    mask_ = mask;
    width_ = 0;
    if (mask == 0) return true;
    if (pixelBits < 32 && (mask >> pixelBits) != 0) return false;
    shift_ = std::countr_zero(mask);
    std::uint32_t bits = mask >> shift_;
    if ((bits & (bits + 1)) != 0) return false;
    width_ = std::popcount(bits);
    return true;
  }
  bool Present() const { return width_ > 0; }

  // The channel scaled to 8 bits; a narrow field repeats its bits so that
  // full scale stays full scale (5 bits v become (v << 3) | (v >> 2)).
  std::uint8_t Get(std::uint32_t pixel) const {
    if (width_ == 0) return 0;
    std::uint32_t v = (pixel & mask_) >> shift_;
    if (width_ >= 8) return static_cast<std::uint8_t>(v >> (width_ - 8));
    std::uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
      out = (out << width_) | v;
      filled += width_;
    }
    return static_cast<std::uint8_t>(out >> (filled - 8));
  }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  int width_ = 0;
};

// Everything the headers say, checked against each other and the file size.
struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  int outputBits = 0;
  std::array<Channel, 4> channels;  // red, green, blue, alpha
  std::uint64_t paletteOffset = 0;
  int paletteEntryBytes = 4;
  std::uint32_t paletteCount = 0;
  std::uint64_t dataOffset = 0;
  std::uint64_t dataSize = 0;
};

bool ParseLayout(std::span<const std::uint8_t> head, std::uint64_t fileSize, Layout& out) {
  if (head.size() < kFileHeaderBytes + 4 || fileSize < head.size()) return false;
  if (head[0] != 'B' || head[1] != 'M') return false;
  const std::uint64_t dataOffset = Le32(head.data() + 10);
  const std::uint32_t headerSize = Le32(head.data() + 14);
  const bool core = headerSize == 12;
  const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 ||
                       headerSize == 108 || headerSize == 124;
  // OS/2 2.x headers run from 16 to 64 bytes, truncated anywhere after the
  // bit count; the fields they leave out are zero.
  const bool os2v2 = !windows && headerSize >= 16 && headerSize <= 64;
  if (!core && !windows && !os2v2) return false;
  if (head.size() < kFileHeaderBytes + headerSize) return false;
  const std::uint8_t* h = head.data() + kFileHeaderBytes;
  auto field32 = [&](std::uint32_t at) -> std::uint32_t {
    return at + 4 <= headerSize ? Le32(h + at) : 0;
  };

  std::int64_t width, height;
  int planes, bits;
  std::uint32_t compression = kRgb, sizeImage = 0, coloursUsed = 0;
  if (core) {
    width = Le16(h + 4);
    height = Le16(h + 6);
    planes = Le16(h + 8);
    bits = Le16(h + 10);
  } else {
    width = static_cast<std::int32_t>(Le32(h + 4));
    height = static_cast<std::int32_t>(Le32(h + 8));
    planes = Le16(h + 12);
    bits = Le16(h + 14);
    compression = field32(16);
    sizeImage = field32(20);
    coloursUsed = field32(32);
  }
  if (planes != 1) return false;
  if (width <= 0 || width > kMaxSide) return false;
  out.topDown = height < 0;
  if (out.topDown) height = -height;
  if (height == 0 || height > kMaxSide) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return false;
  }
  // OS/2 reuses 3 and 4 for Huffman 1D and RLE24, which nothing here decodes.
  if (os2v2 && compression > kRle4) return false;
  const bool bitfields = compression == kBitfields || compression == kAlphaBitfields;
  switch (compression) {
    case kRgb:
      break;
    case kRle8:
      if (bits != 8 || out.topDown) return false;
      break;
    case kRle4:
      if (bits != 4 || out.topDown) return false;
      break;
    case kBitfields:
    case kAlphaBitfields:
      if (bits != 16 && bits != 32) return false;
      break;
    default:
      return false;  // embedded JPEG or PNG, CMYK variants, unknown
  }

  std::uint64_t headerEnd = kFileHeaderBytes + headerSize;
  std::array<std::uint32_t, 4> masks{};
  if (bits == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
  if (bits == 32) masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
  if (bitfields) {
    const int count = compression == kAlphaBitfields ? 4 : 3;
    // A 40-byte header is followed by the masks; later headers hold them.
    const std::uint8_t* m = h + 40;
    if (headerSize == 40) {
      if (head.size() < headerEnd + 4u * count) return false;
      m = head.data() + headerEnd;
      headerEnd += 4u * count;
    } else if (count == 4 && headerSize < 56) {
      return false;
    }
    masks = {Le32(m), Le32(m + 4), Le32(m + 8), 0};
    if (count == 4 || headerSize >= 56) masks[3] = Le32(m + 12);
  } else if (compression == kRgb && bits == 32 && headerSize >= 108) {
    // A V4/V5 header may declare alpha in the otherwise unused top byte.
    masks[3] = Le32(h + 52);
    if ((masks[3] & 0xFFFFFF) != 0) return false;
  }
  if (bits == 16 || bits == 32) {
    for (int c = 0; c < 4; ++c) {
      if (!out.channels[c].Set(masks[c], bits)) return false;
    }
  }

  if (bits <= 8) {
    const std::uint32_t limit = 1u << bits;
    out.paletteEntryBytes = core ? 3 : 4;
    if (core) {
      // OS/2 1.x has no colour count: the palette fills the gap before the pixels.
      std::uint64_t room = dataOffset > headerEnd ? (dataOffset - headerEnd) / 3 : 0;
      out.paletteCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, room));
    } else {
      out.paletteCount = coloursUsed == 0 ? limit : std::min(coloursUsed, limit);
    }
    if (out.paletteCount == 0) return false;
    out.paletteOffset = headerEnd;
    headerEnd += std::uint64_t(out.paletteCount) * out.paletteEntryBytes;
  }
  if (dataOffset < headerEnd || dataOffset > fileSize) return false;
  const std::uint64_t available = fileSize - dataOffset;
  if (compression == kRle8 || compression == kRle4) {
    if (sizeImage > available) return false;
    out.dataSize = sizeImage == 0 ? available : sizeImage;
  } else {
    const std::uint64_t stride = ((std::uint64_t(width) * bits + 31) / 32) * 4;
    out.dataSize = stride * std::uint64_t(height);
    if (out.dataSize > available) return false;
  }

  if (bits <= 8) {
    out.outputBits = bits == 2 ? 4 : bits;
  } else {
    out.outputBits = out.channels[3].Present() ? 32 : 24;
  }
  const std::uint64_t outputBytes =
      std::uint64_t(DibStride(width, out.outputBits)) * std::uint64_t(height);
  if (outputBytes == 0 || outputBytes > kMaxBlockBytes) return false;

  out.width = width;
  out.height = height;
  out.bits = bits;
  out.compression = compression;
  out.dataOffset = dataOffset;
  return true;
}

// Stores palette index v at column x of a 1, 4 or 8-bit row that starts zeroed.
void PutIndex(std::uint8_t* row, int outputBits, std::int64_t x, std::uint32_t v) {
  switch (outputBits) {
    case 1:
      row[x >> 3] |= static_cast<std::uint8_t>((v & 1) << (7 - (x & 7)));
      break;
    case 4:
      row[x >> 1] |= static_cast<std::uint8_t>((v & 15) << ((x & 1) ? 0 : 4));
      break;
    default:
      row[x] = static_cast<std::uint8_t>(v);
      break;
  }
}

std::uint32_t GetIndex(const std::uint8_t* row, int bits, std::int64_t x) {
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2:
      return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4:
      return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    default:
      return row[x];
  }
}

class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> file, const Layout& layout, std::uint8_t* block)
      : file_(file),
        l_(layout),
        pixels_(DibPixels(block)),
        stride_(DibStride(layout.width, layout.outputBits)) {}

  bool Run() {
    if (l_.compression == kRle8 || l_.compression == kRle4) return Rle();
    return Rows();
  }

 private:
  std::uint8_t* Row(std::int64_t memoryRow) {
    return pixels_ + stride_ * static_cast<std::size_t>(memoryRow);
  }

  bool Rows() {
    const std::size_t srcStride = ((std::size_t(l_.width) * l_.bits + 31) / 32) * 4;
    const std::uint8_t* src = file_.data() + l_.dataOffset;
    const bool fullPalette = l_.bits <= 8 && l_.paletteCount == (1u << l_.bits);
    for (std::int64_t r = 0; r < l_.height; ++r, src += srcStride) {
      std::uint8_t* out = Row(l_.topDown ? l_.height - 1 - r : r);
      if (l_.bits <= 8) {
        if (l_.bits == l_.outputBits) {
          std::memcpy(out, src, (std::size_t(l_.width) * l_.bits + 7) / 8);
          if (fullPalette) continue;
        }
        for (std::int64_t x = 0; x < l_.width; ++x) {
          std::uint32_t v = GetIndex(src, l_.bits, x);
          if (v >= l_.paletteCount) return false;
          if (l_.bits != l_.outputBits) PutIndex(out, l_.outputBits, x, v);
        }
      } else if (l_.bits == 24) {
        std::memcpy(out, src, std::size_t(l_.width) * 3);
      } else {
        const int outBytes = l_.outputBits / 8;
        for (std::int64_t x = 0; x < l_.width; ++x, out += outBytes) {
          std::uint32_t px = l_.bits == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
          out[0] = l_.channels[2].Get(px);
          out[1] = l_.channels[1].Get(px);
          out[2] = l_.channels[0].Get(px);
          if (outBytes == 4) out[3] = l_.channels[3].Get(px);
        }
      }
    }
    return true;
  }

  // Run-length data, bottom row first. Pixels the data skips (delta and
  // early end-of-line escapes) stay index 0. A run that leaves the picture is
  // refused: such a file was written wrongly and its picture cannot be trusted.
  bool Rle() {
    const bool rle4 = l_.compression == kRle4;
    const std::uint8_t* p = file_.data() + l_.dataOffset;
    const std::uint8_t* const end = p + l_.dataSize;
    std::int64_t x = 0, y = 0;
    auto put = [&](std::uint32_t v) {
      if (x >= l_.width || y >= l_.height || v >= l_.paletteCount) return false;
      PutIndex(Row(y), l_.outputBits, x++, v);
      return true;
    };
    for (;;) {
      if (end - p < 2) {
        // No end-of-bitmap mark: keep the picture only if every row was reached.
        return y >= l_.height || (y == l_.height - 1 && x == l_.width);
      }
      const std::uint8_t n = p[0], c = p[1];
      p += 2;
      if (n != 0) {
        for (int i = 0; i < n; ++i) {
          if (!put(rle4 ? ((i & 1) ? c & 15 : c >> 4) : c)) return false;
        }
        continue;
      }
      switch (c) {
        case 0:  // end of line
          x = 0;
          if (++y > l_.height) return false;
          break;
        case 1:
          return true;  // end of bitmap
        case 2:         // delta: move right and up
          if (end - p < 2) return false;
          x += p[0];
          y += p[1];
          p += 2;
          if (x > l_.width || y > l_.height) return false;
          break;
        default: {  // absolute run of c pixels, padded to a 16-bit boundary
          const std::ptrdiff_t bytes = rle4 ? (c + 1) / 2 : c;
          const std::ptrdiff_t padded = bytes + (bytes & 1);
          if (end - p < padded) return false;
          for (int i = 0; i < c; ++i) {
            if (!put(rle4 ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i])) return false;
          }
          p += padded;
        }
      }
    }
  }

  std::span<const std::uint8_t> file_;
  const Layout& l_;
  std::uint8_t* pixels_;
  std::size_t stride_;
};

}  // namespace

bool ReadBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, BmpFacts& facts) {
  Layout layout;
  if (!ParseLayout(head, fileSize, layout)) return false;
  facts.width = static_cast<std::int32_t>(layout.width);
  facts.height = static_cast<std::int32_t>(layout.height);
  facts.outputBits = static_cast<std::uint16_t>(layout.outputBits);
  return true;
}

std::uint8_t* DecodeBmp(std::span<const std::uint8_t> file) {
  Layout layout;
  if (!ParseLayout(file, file.size(), layout)) return nullptr;
  std::array<std::uint32_t, 256> palette{};
  for (std::uint32_t i = 0; i < layout.paletteCount; ++i) {
    const std::uint8_t* e = file.data() + layout.paletteOffset + i * layout.paletteEntryBytes;
    palette[i] = (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
  }
  const std::size_t paletteSize = layout.outputBits <= 8 ? std::size_t(1) << layout.outputBits : 0;
  // Run-length data: a 2-byte run gives at most 255 pixels and a 4-byte
  // delta skips at most 255 rows; a picture beyond that is not in the file.
  if ((layout.compression == kRle8 || layout.compression == kRle4) &&
      !FitsInFile(layout.width, layout.height, file.size(),
                  static_cast<std::uint64_t>(255) * static_cast<std::uint64_t>(layout.width) / 4 + 128)) {
    return nullptr;
  }
  Block block(AllocatePackedDib(layout.width, layout.height, layout.outputBits,
                                std::span(palette.data(), paletteSize)));
  if (!block) return nullptr;
  Decoder decoder(file, layout, block.get());
  return decoder.Run() ? block.release() : nullptr;
}

}  // namespace vexa::plugins
