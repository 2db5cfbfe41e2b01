// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/gif/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "plugins/common/packed_dib.h"

namespace vexa::plugins {
namespace {

int ReadFromStream(GifFileType* gif, GifByteType* buffer, int length) {
  if (length <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(length),
                                     static_cast<std::FILE*>(gif->UserData)));
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifClose>;

struct BlockFree {
  void operator()(std::uint8_t* block) const { std::free(block); }
};

// An open GIF positioned at the pixel data of its first image.
struct FirstImage {
  GifHandle gif;
  const ColorMapObject* colours = nullptr;
  int bitCount = 0;  ///< of the bitmap: the table's depth, or 32 with a transparent index
  int transparentIndex = NO_TRANSPARENT_COLOR;  ///< as stored, before any clamping to the table
};

// The transparent index a graphic control extension names for the next
// graphic, or none when its flag is off or the block is not the 4 bytes the
// format defines (a damaged control block only loses its transparency).
int TransparentIndexOf(const GifByteType* block) {
  GraphicsControlBlock control{};
  if (!block || DGifExtensionToGCB(block[0], block + 1, &control) != GIF_OK) {
    return NO_TRANSPARENT_COLOR;
  }
  return control.TransparentColor;
}

bool OpenFirstImage(std::FILE* file, FirstImage& image) {
  int error = 0;
  image.gif.reset(DGifOpen(file, ReadFromStream, &error));
  GifFileType* gif = image.gif.get();
  if (!gif) return false;
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > kMaxSide || gif->SHeight > kMaxSide) {
    return false;
  }
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) != GIF_OK) return false;
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    if (record != EXTENSION_RECORD_TYPE) return false;  // the file ends without an image
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    // A control block speaks for the graphic after it: the last one before
    // the image, unless a plain-text graphic took it.
    if (code == GRAPHICS_EXT_FUNC_CODE) image.transparentIndex = TransparentIndexOf(block);
    if (code == PLAINTEXT_EXT_FUNC_CODE) image.transparentIndex = NO_TRANSPARENT_COLOR;
    while (block) {
      if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
  }
  if (DGifGetImageDesc(gif) != GIF_OK) return false;
  if (gif->Image.Width <= 0 || gif->Image.Height <= 0 || gif->Image.Left < 0 ||
      gif->Image.Top < 0) {
    return false;
  }
  image.colours = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
  if (!image.colours || image.colours->ColorCount <= 0 || !image.colours->Colors) return false;
  const int tableBits = image.colours->BitsPerPixel;
  // Alpha needs a byte of its own: a picture with a transparent index reads
  // as 32 bits, whatever its table.
  if (image.transparentIndex != NO_TRANSPARENT_COLOR) {
    image.bitCount = 32;
  } else {
    image.bitCount = tableBits <= 1 ? 1 : tableBits <= 4 ? 4 : 8;
  }
  return true;
}

void StoreIndex(std::uint8_t* row, int x, int bits, unsigned index) {
  switch (bits) {
    case 1: {
      const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>(index ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
      break;
    }
    case 4: {
      std::uint8_t& byte = row[x >> 1];
      byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | index)
                     : static_cast<std::uint8_t>((byte & 0x0F) | (index << 4));
      break;
    }
    default:
      row[x] = static_cast<std::uint8_t>(index);
  }
}

// Where stored indexes land in the bitmap. Without a transparent index the
// bitmap keeps them as palette indexes; with one every pixel becomes blue,
// green, red and alpha, as a PNG with transparency reads: the colour of its
// entry, alpha 0 for the transparent index and 255 for every other one.
// An index beyond the colour table shows entry 0, as a palette bitmap does.
class Canvas {
 public:
  Canvas(const FirstImage& image, std::uint8_t* block)
      : block_(block),
        colours_(*image.colours),
        bits_(image.bitCount),
        transparent_(image.transparentIndex) {}

  std::uint8_t* Row(int memoryRow) const { return DibRow(block_, memoryRow); }

  void Put(std::uint8_t* row, int x, unsigned stored) const {
    const unsigned index = stored < static_cast<unsigned>(colours_.ColorCount) ? stored : 0;
    if (bits_ != 32) {
      StoreIndex(row, x, bits_, index);
      return;
    }
    const GifColorType& c = colours_.Colors[index];
    std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
    p[0] = c.Blue;
    p[1] = c.Green;
    p[2] = c.Red;
    p[3] = static_cast<int>(stored) == transparent_ ? 0 : 255;
  }

 private:
  std::uint8_t* block_;
  const ColorMapObject& colours_;
  int bits_;
  int transparent_;
};

// The frame's rows in the order they are stored: interlaced frames hold every
// 8th row from 0, every 8th from 4, every 4th from 2, then every 2nd from 1.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

}  // namespace

bool ReadGifFacts(std::FILE* file, GifFacts& facts) {
  if (!file) return false;
  FirstImage image;
  if (!OpenFirstImage(file, image)) return false;
  facts.width = image.gif->SWidth;
  facts.height = image.gif->SHeight;
  facts.bitCount = static_cast<std::uint16_t>(image.bitCount);
  return true;
}

std::uint8_t* DecodeGif(std::FILE* file) {
  if (!file) return nullptr;
  FirstImage image;
  if (!OpenFirstImage(file, image)) return nullptr;
  GifFileType* gif = image.gif.get();
  const int bits = image.bitCount;
  const int colourCount = image.colours->ColorCount;
  std::vector<std::uint32_t> palette(bits <= 8 ? std::size_t{1} << bits : 0, 0);
  for (int i = 0; i < colourCount && static_cast<std::size_t>(i) < palette.size(); ++i) {
    const GifColorType& c = image.colours->Colors[i];
    palette[static_cast<std::size_t>(i)] =
        (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
  }
  const int screenWidth = gif->SWidth;
  const int screenHeight = gif->SHeight;
  // An LZW code of at least 3 bits stands for at most 4096 pixels; a screen
  // far larger than its data could describe is not allocated.
  if (!FitsInFile(screenWidth, screenHeight, FileBytes(file), 4096 * 8 / 3)) return nullptr;
  std::unique_ptr<std::uint8_t, BlockFree> block(
      AllocatePackedDib(screenWidth, screenHeight, bits, palette));
  if (!block) return nullptr;
  const Canvas canvas(image, block.get());

  // Index 0 is where a palette block starts; fill only when the background
  // differs. Pixels with alpha start with none, so they are always filled.
  const unsigned background =
      gif->SBackGroundColor < colourCount ? static_cast<unsigned>(gif->SBackGroundColor) : 0;
  if (background != 0 || bits == 32) {
    for (int y = 0; y < screenHeight; ++y) {
      std::uint8_t* row = canvas.Row(y);
      for (int x = 0; x < screenWidth; ++x) {
        canvas.Put(row, x, static_cast<unsigned>(gif->SBackGroundColor));
      }
    }
  }

  const GifImageDesc& frame = gif->Image;
  const std::vector<int> order = StoredRowOrder(frame.Height, frame.Interlace);
  // Rows below the screen are never shown: stop after the last visible one.
  std::size_t needed = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (frame.Top + order[i] < screenHeight) needed = i + 1;
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  for (std::size_t i = 0; i < needed; ++i) {
    if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return nullptr;
    const int y = frame.Top + order[i];
    if (y >= screenHeight) continue;
    std::uint8_t* row = canvas.Row(screenHeight - 1 - y);
    const int visible = std::min(frame.Width, screenWidth - std::min(frame.Left, screenWidth));
    for (int x = 0; x < visible; ++x) {
      canvas.Put(row, frame.Left + x, line[static_cast<std::size_t>(x)]);
    }
  }
  return block.release();
}

}  // namespace vexa::plugins
