// SPDX-License-Identifier: GPL-3.0-or-later
// Reading written TIFF files back with libtiff directly, and making small
// files with chosen tags, so the tests do not trust the code they check.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa::testing {

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

/// Every tag the output writer sets, as libtiff reads it back.
struct TiffTags {
  std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
  std::uint16_t bitsPerSample = 0, samplesPerPixel = 0, photometric = 0, compression = 0;
  std::uint16_t planarConfig = 0, orientation = 0;
  float xResolution = 0, yResolution = 0;
  bool hasResolutionUnit = false;
  std::string software, artist;
  bool hasColourMap = false;
  std::vector<std::uint16_t> red, green, blue;
  std::vector<std::vector<std::uint8_t>> rows;  ///< raw scanlines, top row first
};

inline std::optional<TiffTags> ReadTiff(const std::string& path) {
  // "c": no strip chopping, so RowsPerStrip reads as written.
  TiffPtr tif(TIFFOpen(path.c_str(), "rc"));
  if (!tif) return std::nullopt;
  TiffTags t;
  TIFF* p = tif.get();
  TIFFGetField(p, TIFFTAG_IMAGEWIDTH, &t.width);
  TIFFGetField(p, TIFFTAG_IMAGELENGTH, &t.height);
  TIFFGetField(p, TIFFTAG_ROWSPERSTRIP, &t.rowsPerStrip);
  TIFFGetField(p, TIFFTAG_BITSPERSAMPLE, &t.bitsPerSample);
  TIFFGetField(p, TIFFTAG_SAMPLESPERPIXEL, &t.samplesPerPixel);
  TIFFGetField(p, TIFFTAG_PHOTOMETRIC, &t.photometric);
  TIFFGetField(p, TIFFTAG_COMPRESSION, &t.compression);
  TIFFGetField(p, TIFFTAG_PLANARCONFIG, &t.planarConfig);
  TIFFGetField(p, TIFFTAG_ORIENTATION, &t.orientation);
  TIFFGetField(p, TIFFTAG_XRESOLUTION, &t.xResolution);
  TIFFGetField(p, TIFFTAG_YRESOLUTION, &t.yResolution);
  std::uint16_t unit = 0;
  t.hasResolutionUnit = TIFFGetField(p, TIFFTAG_RESOLUTIONUNIT, &unit) != 0;
  char* text = nullptr;
  if (TIFFGetField(p, TIFFTAG_SOFTWARE, &text) && text) t.software = text;
  text = nullptr;
  if (TIFFGetField(p, TIFFTAG_ARTIST, &text) && text) t.artist = text;
  std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (TIFFGetField(p, TIFFTAG_COLORMAP, &r, &g, &b) && t.bitsPerSample <= 8) {
    t.hasColourMap = true;
    std::size_t n = std::size_t{1} << t.bitsPerSample;
    t.red.assign(r, r + n);
    t.green.assign(g, g + n);
    t.blue.assign(b, b + n);
  }
  const tmsize_t size = TIFFScanlineSize(p);
  for (std::uint32_t y = 0; y < t.height; ++y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(size));
    if (TIFFReadScanline(p, row.data(), y, 0) < 0) return std::nullopt;
    t.rows.push_back(std::move(row));
  }
  return t;
}

/// A small 8-bit grey TIFF with the given Artist text and resolutions; a
/// missing text or a resolution below 0 leaves the tag out.
inline void WriteTaggedTiff(const std::string& path, std::uint32_t width, std::uint32_t height,
                            const std::optional<std::string>& artist, double xResolution,
                            double yResolution) {
  TiffPtr tif(TIFFOpen(path.c_str(), "w"));
  ASSERT_TRUE(tif);
  TIFF* p = tif.get();
  TIFFSetField(p, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(p, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(p, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(p, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(p, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(p, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(p, TIFFTAG_ROWSPERSTRIP, height);
  if (xResolution >= 0) TIFFSetField(p, TIFFTAG_XRESOLUTION, xResolution);
  if (yResolution >= 0) TIFFSetField(p, TIFFTAG_YRESOLUTION, yResolution);
  if (artist) TIFFSetField(p, TIFFTAG_ARTIST, artist->c_str());
  std::vector<std::uint8_t> row(width, 0x80);
  for (std::uint32_t y = 0; y < height; ++y) ASSERT_EQ(TIFFWriteScanline(p, row.data(), y, 0), 1);
}

/// A fresh folder per test, removed with everything in it afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexa-image-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  /// `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  /// The names of everything in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace vexa::testing
