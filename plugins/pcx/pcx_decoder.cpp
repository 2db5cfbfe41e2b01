// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/pcx/pcx_decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "plugins/common/packed_dib.h"

namespace vexa::plugins {
namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kHeaderPaletteAt = 16;
// The 256-colour palette: a 0x0C marker and 768 bytes of red, green, blue.
constexpr std::size_t kVgaPaletteBytes = 769;

// Colours of the display adapters, used when the file predates header palettes.
constexpr std::array<std::uint32_t, 16> kEgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr std::array<std::uint32_t, 4> kCgaPalette = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t, FreeDeleter>;

struct Layout {
  int version = 0;
  int bits = 0;  // per plane
  int planes = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::size_t bytesPerLine = 0;  // per plane
  int outputBits = 0;
};

bool ParseLayout(std::span<const std::uint8_t> head, std::uint64_t fileSize, Layout& out) {
  if (head.size() < kHeaderBytes || fileSize < head.size()) return false;
  const std::uint8_t* h = head.data();
  if (h[0] != 0x0A) return false;
  const int version = h[1];
  if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5) return false;
  if (h[2] != 1) return false;  // run-length encoding is the only one defined
  const int bits = h[3];
  const int planes = h[65];
  const int xMin = Le16(h + 4), yMin = Le16(h + 6), xMax = Le16(h + 8), yMax = Le16(h + 10);
  const std::size_t bytesPerLine = Le16(h + 66);
  if (xMax < xMin || yMax < yMin) return false;
  const std::int64_t width = std::int64_t(xMax) - xMin + 1;
  const std::int64_t height = std::int64_t(yMax) - yMin + 1;
  if (width > kMaxSide || height > kMaxSide) return false;

  int outputBits;
  if (planes == 1 && (bits == 1 || bits == 4 || bits == 8)) {
    outputBits = bits;
  } else if (planes == 1 && bits == 2) {
    outputBits = 4;
  } else if (bits == 1 && planes >= 2 && planes <= 4) {
    outputBits = 4;
  } else if (bits == 8 && planes == 3) {
    outputBits = 24;
  } else if (bits == 8 && planes == 4) {
    outputBits = 32;
  } else {
    return false;
  }
  if (bytesPerLine == 0 || std::uint64_t(bytesPerLine) * 8 < std::uint64_t(width) * bits) {
    return false;
  }
  const std::uint64_t outputBytes = std::uint64_t(DibStride(width, outputBits)) * height;
  if (outputBytes == 0 || outputBytes > kMaxBlockBytes) return false;
  // Even if every byte came from the longest run (63 bytes for 2), the data
  // must have some length: a tiny file cannot claim a huge picture.
  const std::uint64_t lineBytes = std::uint64_t(bytesPerLine) * planes * height;
  if (fileSize - kHeaderBytes < (lineBytes + 62) / 63 * 2) return false;

  out.version = version;
  out.bits = bits;
  out.planes = planes;
  out.width = width;
  out.height = height;
  out.bytesPerLine = bytesPerLine;
  out.outputBits = outputBits;
  return true;
}

// The 1, 4 or 8-bit palette of the decoded bitmap, and where the pixel data ends.
std::vector<std::uint32_t> Palette(std::span<const std::uint8_t> file, const Layout& l,
                                   std::size_t& dataEnd) {
  dataEnd = file.size();
  std::vector<std::uint32_t> palette;
  if (l.outputBits > 8) return palette;
  palette.assign(std::size_t(1) << l.outputBits, 0);
  auto rgb = [](const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  };
  if (l.outputBits == 1) {
    palette = {0x000000, 0xFFFFFF};
  } else if (l.outputBits == 8) {
    // Without the trailing 256-colour palette an 8-bit file is greyscale.
    if (l.version == 5 && file.size() >= kHeaderBytes + kVgaPaletteBytes &&
        file[file.size() - kVgaPaletteBytes] == 0x0C) {
      dataEnd = file.size() - kVgaPaletteBytes;
      for (std::size_t i = 0; i < 256; ++i) {
        palette[i] = rgb(&file[dataEnd + 1 + 3 * i]);
      }
    } else {
      GreyRamp(8, palette.data());
    }
  } else {
    // 2-bit and 16-colour pictures: the header palette, or the adapter's
    // colours for versions without one (0 and 3) and for an all-zero header.
    const std::uint8_t* header = file.data() + kHeaderPaletteAt;
    const bool blank = std::all_of(header, header + 48, [](std::uint8_t b) { return b == 0; });
    if (l.version == 0 || l.version == 3 || blank) {
      if (l.bits == 2) {
        std::copy(kCgaPalette.begin(), kCgaPalette.end(), palette.begin());
      } else {
        std::copy(kEgaPalette.begin(), kEgaPalette.end(), palette.begin());
      }
    } else {
      const std::size_t used = l.planes == 1 ? std::size_t(1) << l.bits : 16;
      for (std::size_t i = 0; i < used; ++i) palette[i] = rgb(header + 3 * i);
    }
  }
  return palette;
}

// Run-length data: a byte with its two top bits set repeats the next byte
// (its low six bits) times; any other byte stands for itself. Runs may cross
// from one scan line to the next.
class RunReader {
 public:
  RunReader(const std::uint8_t* begin, const std::uint8_t* end) : p_(begin), end_(end) {}

  // Fills `count` bytes; false when the data ends first.
  bool Fill(std::uint8_t* out, std::size_t count) {
    while (count > 0) {
      if (runLeft_ > 0) {
        std::size_t k = std::min<std::size_t>(runLeft_, count);
        std::memset(out, runValue_, k);
        out += k;
        count -= k;
        runLeft_ -= static_cast<unsigned>(k);
        continue;
      }
      if (p_ == end_) return false;
      std::uint8_t b = *p_++;
      if ((b & 0xC0) == 0xC0) {
        if (p_ == end_) return false;
        runLeft_ = b & 0x3F;
        runValue_ = *p_++;
      } else {
        *out++ = b;
        --count;
      }
    }
    return true;
  }
  // A run still pending after the last row ran past the picture.
  bool Overran() const { return runLeft_ > 0; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  unsigned runLeft_ = 0;
  std::uint8_t runValue_ = 0;
};

// Turns one decoded scan line (the planes one after another) into a bitmap row.
void ConvertLine(const Layout& l, const std::uint8_t* line, std::uint8_t* out) {
  const std::size_t bpl = l.bytesPerLine;
  const std::size_t w = static_cast<std::size_t>(l.width);
  if (l.planes == 1 && l.bits == l.outputBits) {
    std::memcpy(out, line, (w * l.bits + 7) / 8);
  } else if (l.planes == 1) {  // 2 bits widen to 4
    for (std::size_t x = 0; x < w; ++x) {
      unsigned v = (line[x >> 2] >> (6 - 2 * (x & 3))) & 3;
      out[x >> 1] |= static_cast<std::uint8_t>(v << ((x & 1) ? 0 : 4));
    }
  } else if (l.bits == 1) {  // planar: plane p gives bit p of the index
    for (std::size_t x = 0; x < w; ++x) {
      unsigned v = 0;
      for (int p = 0; p < l.planes; ++p) {
        v |= ((line[p * bpl + (x >> 3)] >> (7 - (x & 7))) & 1u) << p;
      }
      out[x >> 1] |= static_cast<std::uint8_t>(v << ((x & 1) ? 0 : 4));
    }
  } else {  // 8-bit planes red, green, blue (, alpha)
    const int outBytes = l.planes;
    for (std::size_t x = 0; x < w; ++x, out += outBytes) {
      out[0] = line[2 * bpl + x];
      out[1] = line[bpl + x];
      out[2] = line[x];
      if (outBytes == 4) out[3] = line[3 * bpl + x];
    }
  }
}

}  // namespace

bool ReadPcxHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, PcxFacts& facts) {
  Layout layout;
  if (!ParseLayout(head, fileSize, layout)) return false;
  facts.width = static_cast<std::int32_t>(layout.width);
  facts.height = static_cast<std::int32_t>(layout.height);
  facts.outputBits = static_cast<std::uint16_t>(layout.outputBits);
  return true;
}

std::uint8_t* DecodePcx(std::span<const std::uint8_t> file) {
  Layout l;
  if (!ParseLayout(file, file.size(), l)) return nullptr;
  std::size_t dataEnd = 0;
  const std::vector<std::uint32_t> palette = Palette(file, l, dataEnd);
  Block block(AllocatePackedDib(l.width, l.height, l.outputBits, palette));
  if (!block) return nullptr;
  std::uint8_t* pixels = DibPixels(block.get());
  const std::size_t stride = DibStride(l.width, l.outputBits);
  std::vector<std::uint8_t> line(l.bytesPerLine * std::size_t(l.planes));
  RunReader reader(file.data() + kHeaderBytes, file.data() + dataEnd);
  // Scan lines run top to bottom; the bitmap stores the bottom row first.
  for (std::int64_t y = 0; y < l.height; ++y) {
    if (!reader.Fill(line.data(), line.size())) return nullptr;
    ConvertLine(l, line.data(), pixels + stride * std::size_t(l.height - 1 - y));
  }
  if (reader.Overran()) return nullptr;
  return block.release();
}

}  // namespace vexa::plugins
