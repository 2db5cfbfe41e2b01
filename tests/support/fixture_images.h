// SPDX-License-Identifier: GPL-3.0-or-later
// Small input pictures written in a test, with a pixel function that lets the
// test compute what every output pixel must be.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexa::testing {

/// Colour of a fixture pixel at (x, y), top-down: 0x00BBGGRR for RGB and
/// palette pictures, the stored Y, M, C, K bytes for CMYK.
using PixelFunction = std::function<std::uint32_t(int x, int y)>;

/// An RGB TIFF (8 bits per sample), optionally tiled.
void WriteRgbTiff(const std::string& path, int width, int height, const PixelFunction& pixel,
                  bool tiled = false);
/// A CMYK TIFF; `pixel` returns Y | M << 8 | C << 16 | K << 24.
void WriteCmykTiff(const std::string& path, int width, int height, const PixelFunction& pixel);
/// An 8-bit palette BMP: `index` picks entries of `palette` (0x00BBGGRR).
void WritePaletteBmp(const std::string& path, int width, int height,
                     const std::vector<std::uint32_t>& palette,
                     const std::function<int(int x, int y)>& index);
/// A 24-bit BMP.
void WriteRgbBmp(const std::string& path, int width, int height, const PixelFunction& pixel);

/// How WriteJpeg stores its picture.
struct JpegKind {
  enum Colour { kGrey, kYcc, kCmyk } colour = kYcc;
  /// CMYK only: values stored inverted behind Adobe's marker, as Photoshop
  /// writes them; otherwise plain CMYK without the marker.
  bool adobe = false;
  bool progressive = false;
  /// 2 × 2 chroma subsampling (YCbCr only); otherwise none.
  bool subsampled = false;
  int restartRows = 0;  ///< a restart marker every so many MCU rows; 0 none
  int quality = 90;
};
/// A JPEG (lossy: a test compares readers of it, never the pixel function).
/// `pixel` gives 0x00BBGGRR, the grey level in its low byte, or
/// Y | M << 8 | C << 16 | K << 24 in units of ink for CMYK.
void WriteJpeg(const std::string& path, int width, int height, const JpegKind& kind,
               const PixelFunction& pixel);

/// A fresh folder for one test, removed with its contents when the object dies.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace vexa::testing
