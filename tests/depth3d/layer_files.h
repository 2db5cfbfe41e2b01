// SPDX-License-Identifier: GPL-3.0-or-later
// Small layer files for the preparation tests: pictures, masks and depth
// maps written into a test's own folder.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fixture_images.h"
#include "tests/support/gif_bytes.h"

namespace vexa::testing {

/// An RGB TIFF with an alpha sample after the colour (unassociated alpha);
/// `alpha` gives each pixel's alpha (top-down), 128 everywhere without it.
inline void WriteRgbaTiff(const std::string& path, int width, int height,
                          const std::function<int(int x, int y)>& alpha = {}) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4, 0x80);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; alpha && x < width; ++x) {
      row[4 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(10 * x + y);  // red
      row[4 * static_cast<std::size_t>(x) + 3] = static_cast<std::uint8_t>(alpha(x, y));
    }
    TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tif);
}

/// An 8-bit grey TIFF (a mask or a depth map read by rows).
inline void WriteGreyTiff(const std::string& path, int width, int height,
                          const std::function<int(int x, int y)>& value) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(value(x, y));
    TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tif);
}

/// A grey TIFF of 1, 4 or 8 bits per pixel (a mask), `value` held to what
/// the depth can store.
inline void WriteGreyTiffBits(const std::string& path, int width, int height, int bits,
                              const std::function<int(int x, int y)>& value) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  const int top = (1 << bits) - 1;
  std::vector<std::uint8_t> row((static_cast<std::size_t>(width) * bits + 7) / 8);
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < width; ++x) {
      const int v = std::clamp(value(x, y), 0, top);
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - static_cast<int>(bit % 8)));
    }
    TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tif);
}

/// An 8-bit grey picture (a mask or a depth map).
inline void WriteGreyBmp(const std::string& path, int width, int height) {
  std::vector<std::uint32_t> grey(256);
  for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i | i << 8 | i << 16;
  WritePaletteBmp(path, width, height, grey, [](int x, int) { return x % 256; });
}

/// A GIF whose pixels store `index(x, y)` into `colours` (0x00RRGGBB); with
/// `transparent` >= 0 a graphic control block names that index transparent.
inline void WriteGif(const std::string& path, int width, int height,
                     const std::vector<std::uint32_t>& colours,
                     const std::function<int(int x, int y)>& index, int transparent) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint8_t>(index(x, y)));
  }
  WriteBytes(path, SimpleGif(width, height, colours, pixels,
                             transparent >= 0 ? GifControlBlock(transparent)
                                              : std::vector<std::uint8_t>{}));
}

inline void WriteRgb(const std::string& path, int width, int height) {
  WriteRgbTiff(path, width, height, [](int, int) { return 0x102030u; });
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace vexa::testing
