// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/png/png_decoder.h"

#include <png.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "plugins/common/packed_dib.h"

namespace vexa::plugins {
namespace {

// libpng reports fatal errors by longjmp to the setjmp in Run(); nothing is
// printed.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Everything that must be released however decoding ends. It lives in the
// caller's frame, outside the setjmp frame, so a longjmp never skips its
// destructor.
struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::uint8_t* block = nullptr;
  std::vector<png_bytep> rows;
  PngFacts facts;

  PngSession() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~PngSession() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::free(block);
  }
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;
};

// How the file's pixels become bitmap pixels.
enum class Output { kPalette, kGrey, kRgb, kRgba };

struct Plan {
  Output output;
  int bitCount;
};

Plan ChoosePlan(int colourType, int bitDepth, bool transparency) {
  switch (colourType) {
    case PNG_COLOR_TYPE_PALETTE:
      if (transparency) return {Output::kRgba, 32};
      return {Output::kPalette, bitDepth == 1 ? 1 : bitDepth <= 4 ? 4 : 8};
    case PNG_COLOR_TYPE_GRAY:
      return transparency ? Plan{Output::kRgba, 32} : Plan{Output::kGrey, 8};
    case PNG_COLOR_TYPE_RGB:
      return transparency ? Plan{Output::kRgba, 32} : Plan{Output::kRgb, 24};
    default:  // grey + alpha, RGBA
      return {Output::kRgba, 32};
  }
}

// Widens a row of 2-bit indexes in place to 4-bit nibbles, from the end so
// nothing is overwritten before it is read.
void WidenTwoBitRow(std::uint8_t* row, std::uint32_t width) {
  for (std::uint32_t x = width; x-- > 0;) {
    unsigned index = (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
    std::uint8_t& target = row[x / 2];
    target = (x % 2) ? static_cast<std::uint8_t>((target & 0xF0) | index)
                     : static_cast<std::uint8_t>((target & 0x0F) | (index << 4));
  }
}

// Only plain values live in this frame: libpng may longjmp out of any call.
bool Run(PngSession& s, std::FILE* file, bool decode) {
  if (!s.png || !s.info) return false;
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_user_limits(s.png, 65535, 65535);
  png_init_io(s.png, file);
  png_read_info(s.png, s.info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(s.png, s.info, &width, &height, &bitDepth, &colourType, &interlace, nullptr,
               nullptr);
  const bool transparency = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  const Plan plan = ChoosePlan(colourType, bitDepth, transparency);
  s.facts.width = static_cast<std::int32_t>(width);
  s.facts.height = static_cast<std::int32_t>(height);
  s.facts.bitCount = static_cast<std::uint16_t>(plan.bitCount);
  if (!decode) return true;

  std::array<std::uint32_t, 256> palette{};
  std::size_t paletteSize = 0;
  switch (plan.output) {
    case Output::kPalette: {
      png_colorp entries = nullptr;
      int count = 0;
      if (!png_get_PLTE(s.png, s.info, &entries, &count)) return false;
      paletteSize = std::size_t{1} << plan.bitCount;
      for (int i = 0; i < count && static_cast<std::size_t>(i) < paletteSize; ++i) {
        palette[i] = (std::uint32_t(entries[i].red) << 16) |
                     (std::uint32_t(entries[i].green) << 8) | entries[i].blue;
      }
      break;
    }
    case Output::kGrey:
      paletteSize = 256;
      GreyRamp(8, palette.data());
      if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
      break;
    case Output::kRgb:
      png_set_bgr(s.png);
      break;
    case Output::kRgba:
      png_set_expand(s.png);  // palette to RGB, low grey depths to 8, tRNS to alpha
      if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(s.png);
      }
      png_set_bgr(s.png);
      break;
  }
  if (bitDepth == 16) png_set_scale_16(s.png);
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);

  // The row libpng will write must fit the bitmap's row.
  const std::size_t stride = DibStride(width, plan.bitCount);
  const int channels = png_get_channels(s.png, s.info);
  const int depth = png_get_bit_depth(s.png, s.info);
  const int expectedChannels = plan.output == Output::kRgba  ? 4
                               : plan.output == Output::kRgb ? 3
                                                             : 1;
  if (stride == 0 || channels != expectedChannels || png_get_rowbytes(s.png, s.info) > stride ||
      (plan.output != Output::kPalette && depth != 8)) {
    return false;
  }

  // Deflate expands a byte into at most 1032, and a byte holds at most 8 pixels.
  if (!FitsInFile(width, height, FileBytes(file), 1032 * 8)) return false;
  s.block = AllocatePackedDib(width, height, plan.bitCount,
                              std::span<const std::uint32_t>(palette.data(), paletteSize));
  if (!s.block) return false;
  s.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    s.rows[y] = DibRow(s.block, static_cast<int>(height - 1 - y));
  }
  png_read_image(s.png, s.rows.data());
  // Checks the CRC of the last data chunk and that the file ends properly.
  png_read_end(s.png, nullptr);
  if (plan.output == Output::kPalette && bitDepth == 2) {
    for (png_bytep row : s.rows) WidenTwoBitRow(row, width);
  }
  return true;
}

}  // namespace

bool ReadPngFacts(std::FILE* file, PngFacts& facts) {
  if (!file) return false;
  PngSession session;
  if (!Run(session, file, false)) return false;
  facts = session.facts;
  return true;
}

std::uint8_t* DecodePng(std::FILE* file) {
  if (!file) return nullptr;
  PngSession session;
  if (!Run(session, file, true)) return nullptr;
  std::uint8_t* block = session.block;
  session.block = nullptr;
  return block;
}

}  // namespace vexa::plugins
