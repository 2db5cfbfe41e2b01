// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/tif/tiff_writer.h"

#include <tiffio.h>

#include <cstring>
#include <vector>

#include "base/replacement_file.h"
#include "image/tiff/tiff_output_stream.h"
#include "plugins/plugin_abi.h"

namespace vexa::plugins {
namespace {

// Assembles the value from the little-endian bytes one at a time, so the result does not depend on
// the host's byte order or on the pointer's alignment.
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The packed bitmap as the writer needs it.
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bits = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  const std::uint8_t* rows = nullptr;
  std::size_t stride = 0;
};

// The first header field must equal kDibHeaderSize, so the colour table is taken to start right
// after that many bytes. Each table entry is blue, green, red, reserved and becomes one 0x00RRGGBB
// value. The pixel rows follow the last entry. A colours-used count of zero leaves the palette
// empty, which SetTags then writes as grey.
bool ParseBitmap(const std::uint8_t* block, Bitmap& bitmap, std::string& error) {
  if (!block) return (error = "no picture", false);
  if (Get32(block) != kDibHeaderSize) return (error = "not a packed bitmap", false);
  auto width = static_cast<std::int32_t>(Get32(block + kDibOffsetWidth));
  auto height = static_cast<std::int32_t>(Get32(block + kDibOffsetHeight));
  int bits = Get16(block + kDibOffsetBitCount);
  std::uint32_t colours = Get32(block + kDibOffsetColoursUsed);
  // Any positive size the header can state; the file becomes a BigTIFF when
  // the classic format's 4 GiB are not enough.
  if (width <= 0 || height <= 0) return (error = "picture size out of range", false);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    return (error = "unsupported bit count " + std::to_string(bits), false);
  }
  if (colours > 256) return (error = "palette too long", false);
  bitmap.width = static_cast<std::uint32_t>(width);
  bitmap.height = static_cast<std::uint32_t>(height);
  bitmap.bits = bits;
  const std::uint8_t* entry = block + kDibHeaderSize;
  for (std::uint32_t i = 0; i < colours; ++i, entry += 4) {
    bitmap.palette.push_back((std::uint32_t(entry[2]) << 16) | (std::uint32_t(entry[1]) << 8) |
                             entry[0]);
  }
  bitmap.rows = entry;
  // Rows are padded to whole 32-bit words. For example, 3 pixels at 24 bits are 72 bits; (72 + 31)
  // / 32 = 3 words, which is 12 bytes.
  bitmap.stride = ((std::size_t{bitmap.width} * static_cast<std::size_t>(bits) + 31) / 32) * 4;
  return true;
}

// Requires exactly 2^bits entries, where entry i is grey level i × 255 / (size − 1) in all three
// channels. At 1 bit that means black then white; at 8 bits, entry i must be i, i, i.
bool IsGreyRamp(const std::vector<std::uint32_t>& palette, int bits) {
  if (palette.size() != (std::size_t{1} << bits)) return false;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    std::uint32_t level = static_cast<std::uint32_t>(i * 255 / (palette.size() - 1));
    if (palette[i] != level * 0x010101u) return false;
  }
  return true;
}

bool SetTags(TIFF* tif, const Bitmap& bitmap, const TiffWriteOptions& options) {
  const int bits = bitmap.bits;
  // 24 and 32 bits are written as 3 or 4 samples of 8 bits each. Palette depths are written as one
  // sample of 1, 4 or 8 bits.
  const int samples = bits == 24 ? 3 : bits == 32 ? 4 : 1;
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, bitmap.width) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, bitmap.height) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits > 8 ? 8 : bits) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION,
                         options.compress ? COMPRESSION_LZW : COMPRESSION_NONE) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TiffRowsPerStrip(bitmap.width, bits)) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, options.xResolution) &&
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, options.yResolution);
  if (!ok) return false;
  if (options.software && *options.software &&
      !TIFFSetField(tif, TIFFTAG_SOFTWARE, options.software)) {
    return false;
  }
  if (options.artist && *options.artist && !TIFFSetField(tif, TIFFTAG_ARTIST, options.artist)) {
    return false;
  }
  if (bits == 24) return TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) != 0;
  if (bits == 32) {
    return TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED) &&
           TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  }
  const auto& palette = bitmap.palette;
  // 4-bit pictures never take the ramp test, so only an empty palette makes them grey.
  if (palette.empty() || ((bits == 1 || bits == 8) && IsGreyRamp(palette, bits))) {
    return TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) != 0;
  }
  if (bits == 1 && palette.size() == 2 && palette[0] == 0xFFFFFF && palette[1] == 0) {
    return TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) != 0;
  }
  // byte × 257 maps 255 to 65535, so every reader's 16-to-8-bit scaling
  // (including value × 255 / 65535) gives the byte back exactly; × 256 would
  // turn white into 254.
  const std::size_t entries = std::size_t{1} << bits;
  // The ColorMap always has 2^bits entries. Entries beyond the bitmap's palette stay zero, which
  // is black.
  std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
  for (std::size_t i = 0; i < entries && i < palette.size(); ++i) {
    red[i] = static_cast<std::uint16_t>(((palette[i] >> 16) & 0xFF) * 257);
    green[i] = static_cast<std::uint16_t>(((palette[i] >> 8) & 0xFF) * 257);
    blue[i] = static_cast<std::uint16_t>((palette[i] & 0xFF) * 257);
  }
  return TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE) &&
         TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

bool WriteRows(TIFF* tif, const Bitmap& bitmap, const image::TiffOutputStream& stream,
               std::string& error) {
  // The unpadded row length. For example, 10 pixels at 1 bit are (10 + 7) / 8 = 2 bytes, copied
  // out of a 4-byte stride.
  const std::size_t lineBytes = (std::size_t{bitmap.width} * bitmap.bits + 7) / 8;
  std::vector<std::uint8_t> line(lineBytes);
  // Zero for palette depths, which leaves the swap loop below out.
  const std::size_t pixelBytes = bitmap.bits == 24 ? 3 : bitmap.bits == 32 ? 4 : 0;
  for (std::uint32_t row = 0; row < bitmap.height; ++row) {
    std::memcpy(line.data(), bitmap.rows + row * bitmap.stride, lineBytes);
    // Blue, green, red (or yellow, magenta, cyan, black) in memory; the file
    // wants red first (cyan first).
    for (std::size_t i = 0; pixelBytes && i + pixelBytes <= lineBytes; i += pixelBytes) {
      // Exchanging bytes 0 and 2 of each pixel reverses the channel order. Byte 1, and the fourth
      // byte of a 32-bit pixel, stay where they are.
      std::swap(line[i], line[i + 2]);
    }
    // The line buffer is reused for every row. Memory row 0 is written as TIFF row 0, as
    // ORIENTATION_TOPLEFT declares.
    if (TIFFWriteScanline(tif, line.data(), row, 0) < 0) {
      error = stream.Describe("TIFFWriteScanline failed at row " + std::to_string(row));
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint32_t TiffRowsPerStrip(std::uint32_t width, int bits) {
  std::uint64_t rowBytes =
      ((std::uint64_t{width} * static_cast<std::uint64_t>(bits) + 15) / 8) & ~1ull;
  if (rowBytes == 0) return 8;
  // Rounds 8192 / rowBytes up to a multiple of 8. At 100 bytes a row, 81 + 7 = 88, masked to 88
  // rows. At 3000 bytes a row, 2 + 7 = 9, masked to 8.
  std::uint64_t rows = (8192 / rowBytes + 7) & ~7ull;
  return static_cast<std::uint32_t>(rows < 8 ? 8 : rows);
}

bool WriteTiffPicture(const char* path, const std::uint8_t* block, const TiffWriteOptions& options,
                      std::string& error) {
  error.clear();
  if (!path || !*path) return (error = "no file name", false);
  Bitmap bitmap;
  if (!ParseBitmap(block, bitmap, error)) return false;

  // The file is written without a name and takes `path`'s place only when
  // complete: `path` never holds a partial picture, and a writer that dies
  // leaves nothing behind.
  ReplacementFile file;
  if (!file.Open(path)) return (error = "cannot write " + file.error(), false);
  // This is the same call SetTags makes with the same width and bits. NeedsBigTiff is therefore
  // given the strip height that goes into the file's tags.
  const std::uint32_t rowsPerStrip = TiffRowsPerStrip(bitmap.width, bitmap.bits);
  const std::uint64_t textBytes = (options.software ? std::strlen(options.software) : 0) +
                                  (options.artist ? std::strlen(options.artist) : 0);
  const bool bigTiff = image::NeedsBigTiff(bitmap.width, bitmap.height, bitmap.bits,
                                           options.compress, rowsPerStrip, textBytes);
  image::TiffOutputStream stream;
  // Every return from here on skips Commit, so `file` is never put in the place of `path`.
  TIFF* tif = stream.Open(file.fd(), path, bigTiff);
  if (!tif) return (error = stream.Describe("TIFFOpen failed for " + std::string(path)), false);
  if (!SetTags(tif, bitmap, options)) {
    return (error = stream.Describe("cannot set the tags of " + std::string(path)), false);
  }
  // WriteRows fills `error` itself.
  if (!WriteRows(tif, bitmap, stream, error)) return false;
  // Close writes the directory. It must succeed before Commit, so that `path` only ever receives a
  // finished file.
  if (!stream.Close())
    return (error = stream.Describe("cannot finish " + std::string(path)), false);
  if (!file.Commit()) return (error = "cannot write " + file.error(), false);
  return true;
}

}  // namespace vexa::plugins
