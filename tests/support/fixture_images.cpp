// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fixture_images.h"

#include <tiffio.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vexa::testing {
namespace {

// Deleter for unique_ptr, so the TIFF is closed on every exit from WriteTiff, including a throw;
// the file is only complete once TIFFClose has run.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// Little-endian, low byte first, as the BMP headers need.
void Put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// Writes 8-bit contiguous LZW samples, 3 per pixel for RGB or 4 for CMYK, with all tags set before
// any pixel data.
void WriteTiff(const std::string& path, int width, int height, int samples, int photometric,
               const PixelFunction& pixel, bool tiled) {
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "w"));
  if (!tif) throw std::runtime_error("cannot create " + path);
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  auto sample = [&](int x, int y, int s) -> std::uint8_t {
    std::uint32_t v = pixel(x, y);
    // For RGB, sample s is byte s of 0x00BBGGRR, so s = 0 takes red from the low byte.
    if (samples == 3) return static_cast<std::uint8_t>(v >> (8 * s));  // R, G, B
    // CMYK on file is C, M, Y, K; the packed value holds Y, M, C, K.
    static const int kByte[4] = {2, 1, 0, 3};
    // With v = 0x40302010, sample 0 (C) is byte 2 = 0x30, M is 0x20, Y is 0x10 and K is 0x40.
    return static_cast<std::uint8_t>(v >> (8 * kByte[s]));
  };
  if (tiled) {
    const int tile = 16;
    TIFFSetField(tif.get(), TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(tif.get(), TIFFTAG_TILELENGTH, tile);
    // One buffer is reused for each 16 × 16 tile; pixels beyond the picture are written as 0, e.g.
    // for width 20 the tile at tx 16 fills columns 4 to 15 with 0.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(tile * tile * samples));
    for (int ty = 0; ty < height; ty += tile) {
      for (int tx = 0; tx < width; tx += tile) {
        for (int y = 0; y < tile; ++y) {
          for (int x = 0; x < tile; ++x) {
            for (int s = 0; s < samples; ++s) {
              buffer[static_cast<std::size_t>((y * tile + x) * samples + s)] =
                  (tx + x < width && ty + y < height) ? sample(tx + x, ty + y, s) : 0;
            }
          }
        }
        // TIFFWriteTile takes the pixel coordinates of the tile's top-left corner, not a tile
        // number.
        TIFFWriteTile(tif.get(), buffer.data(), static_cast<std::uint32_t>(tx),
                      static_cast<std::uint32_t>(ty), 0, 0);
      }
    }
    return;
  }
  // Seven rows per strip, so any picture taller than seven rows spans several strips.
  TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, 7);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width * samples));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int s = 0; s < samples; ++s) row[static_cast<std::size_t>(x * samples + s)] = sample(x, y, s);
    }
    if (TIFFWriteScanline(tif.get(), row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      throw std::runtime_error("cannot write " + path);
    }
  }
}

// Builds the whole file in memory: the 14-byte file header, the 40-byte info header, the palette,
// then the rows bottom-up.
void WriteBmp(const std::string& path, int width, int height, int bits,
              const std::vector<std::uint32_t>& palette,
              const std::function<void(int y, std::uint8_t* row)>& fillRow) {
  // Each row is padded up to a multiple of 4 bytes: width 5 at 24 bits is 120 bits, giving (120 +
  // 31) / 32 * 4 = 16 bytes.
  const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(palette.size() * 4);
  const std::uint32_t offset = 14 + 40 + paletteBytes;
  std::vector<std::uint8_t> file = {'B', 'M'};
  // Total file size: headers and palette plus stride × height pixel bytes.
  Put32(file, offset + static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height)));
  Put32(file, 0);
  Put32(file, offset);
  Put32(file, 40);
  Put32(file, static_cast<std::uint32_t>(width));
  // A positive height marks the rows as stored bottom-up.
  Put32(file, static_cast<std::uint32_t>(height));
  Put16(file, 1);
  Put16(file, static_cast<std::uint16_t>(bits));
  // Compression 0: uncompressed pixel data.
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height)));
  Put32(file, 2835);
  Put32(file, 2835);
  // The number of palette entries used; 0 for a 24-bit file, which has no palette.
  Put32(file, static_cast<std::uint32_t>(palette.size()));
  Put32(file, 0);
  for (std::uint32_t rgb : palette) {  // 0x00BBGGRR -> B, G, R, 0
    file.push_back(static_cast<std::uint8_t>(rgb >> 16));
    file.push_back(static_cast<std::uint8_t>(rgb >> 8));
    file.push_back(static_cast<std::uint8_t>(rgb));
    file.push_back(0);
  }
  std::vector<std::uint8_t> row(stride);
  // The row is zeroed before each fill so its padding bytes are 0; fillRow still gets the top-down
  // y.
  for (int y = height - 1; y >= 0; --y) {  // bottom row first
    std::fill(row.begin(), row.end(), 0);
    fillRow(y, row.data());
    file.insert(file.end(), row.begin(), row.end());
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

}  // namespace

void WriteRgbTiff(const std::string& path, int width, int height, const PixelFunction& pixel,
                  bool tiled) {
  WriteTiff(path, width, height, 3, PHOTOMETRIC_RGB, pixel, tiled);
}

void WriteCmykTiff(const std::string& path, int width, int height, const PixelFunction& pixel) {
  WriteTiff(path, width, height, 4, PHOTOMETRIC_SEPARATED, pixel, false);
}

void WritePaletteBmp(const std::string& path, int width, int height,
                     const std::vector<std::uint32_t>& palette,
                     const std::function<int(int, int)>& index) {
  WriteBmp(path, width, height, 8, palette, [&](int y, std::uint8_t* row) {
    // Each index is cut to one byte, so indices must lie in 0 to 255 and within the palette.
    for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(index(x, y));
  });
}

void WriteRgbBmp(const std::string& path, int width, int height, const PixelFunction& pixel) {
  WriteBmp(path, width, height, 24, {}, [&](int y, std::uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = pixel(x, y);
      // BMP stores blue, green, red, so blue comes from bits 16 to 23 of 0x00BBGGRR.
      row[3 * x] = static_cast<std::uint8_t>(v >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(v);
    }
  });
}

void WriteJpeg(const std::string& path, int width, int height, const JpegKind& kind,
               const PixelFunction& pixel) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  // libjpeg's default error handler ends the process with its message: a
  // fixture that cannot be written leaves nothing to test.
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  // kGrey gives 1 component, kYcc 3 and kCmyk 4; the input colour space is set to match.
  const int components = kind.colour == JpegKind::kGrey ? 1 : kind.colour == JpegKind::kYcc ? 3 : 4;
  cinfo.input_components = components;
  cinfo.in_color_space =
      components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // jpeg_set_defaults picks the stored colour space from in_color_space, so it must come after
  // that is set; CMYK is then stored as CMYK with no JFIF header, which only covers grey and
  // YCbCr.
  jpeg_set_defaults(&cinfo);
  if (components == 4) {
    jpeg_set_colorspace(&cinfo, JCS_CMYK);
    cinfo.write_Adobe_marker = kind.adobe ? TRUE : FALSE;
    cinfo.write_JFIF_header = FALSE;
  }
  // TRUE limits the quantisation tables to baseline values.
  jpeg_set_quality(&cinfo, kind.quality, TRUE);
  if (components == 3) {
    // Luma factor 2 against chroma factor 1 gives 2 × 2 chroma subsampling; factor 1 for all three
    // gives none.
    const int factor = kind.subsampled ? 2 : 1;
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = factor;
    for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  if (kind.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_in_rows = kind.restartRows;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = pixel(x, y);
      JSAMPLE* p = row.data() + static_cast<std::size_t>(x) * components;
      if (components == 1) {
        p[0] = static_cast<JSAMPLE>(v);
      } else if (components == 3) {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<JSAMPLE>(v >> (8 * c));
      } else {
        // Ink order C, M, Y, K from Y | M << 8 | C << 16 | K << 24; with adobe each value is
        // stored inverted, e.g. ink 0x30 becomes 0xCF.
        const std::uint8_t ink[4] = {static_cast<std::uint8_t>(v >> 16),
                                     static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v),
                                     static_cast<std::uint8_t>(v >> 24)};
        for (int c = 0; c < 4; ++c) p[c] = static_cast<JSAMPLE>(kind.adobe ? 255 - ink[c] : ink[c]);
      }
    }
    // One scanline per call, in top-down order.
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The fclose result is checked because buffered output only reaches the file on closing.
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
}

// mkdtemp replaces the XXXXXX in place, hence the writable pattern.data(); the resulting name
// becomes path_.
TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vexa-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload keeps the destructor from throwing if the folder cannot be removed.
TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace vexa::testing
