// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small flip sequence for the sample job: a disc that travels
// across a sky and a ground while the frames change, one RGB TIFF per frame.
// Usage: make_frames FOLDER [COUNT] [WIDTH] [HEIGHT]
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets the unique_ptr call TIFFClose on every return path, which also flushes what was written.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// Returns false when the file cannot be opened or any scanline fails to write.
bool WriteFrame(const std::string& path, int frame, int count, int width, int height) {
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "w"));
  if (!tif) return false;
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, 16);
  // t runs from 0 at the first frame to 1 at the last, and a single frame stays at 0 rather than
  // dividing by zero. For example, with count 6, frame 3 gives t = 0.6 and cx = 480 × 0.56 =
  // 268.8.
  const double t = count > 1 ? static_cast<double>(frame) / (count - 1) : 0.0;
  const double cx = width * (0.2 + 0.6 * t), cy = height * 0.45, radius = height * 0.18;
  // Holds one row of contiguous RGB, three bytes per pixel, and is reused for each y.
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &row[static_cast<std::size_t>(x) * 3];
      const bool ground = y > height * 0.7;
      p[0] = ground ? 40 : static_cast<unsigned char>(90 + 120 * y / height);
      // Squares of 20 pixels alternate the ground green between 110 and 140.
      p[1] = ground ? static_cast<unsigned char>(110 + ((x / 20 + y / 20) % 2) * 30) : 150;
      p[2] = ground ? 50 : 230;
      const double dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy < radius * radius) {
        p[0] = 240;
        // The disc's green rises from 60 to 210 with t, so it changes colour as well as place.
        p[1] = static_cast<unsigned char>(60 + 150 * t);
        p[2] = 40;
      }
    }
    // With LZW compression, scanlines must go out in order of y.
    if (TIFFWriteScanline(tif.get(), row.data(), static_cast<std::uint32_t>(y), 0) < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_frames FOLDER [COUNT] [WIDTH] [HEIGHT]\n");
    return 2;
  }
  const std::string folder = argv[1];
  // atoi gives 0 for text that is not a number, which the check below rejects.
  const int count = argc > 2 ? std::atoi(argv[2]) : 6;
  const int width = argc > 3 ? std::atoi(argv[3]) : 480;
  const int height = argc > 4 ? std::atoi(argv[4]) : 360;
  if (count < 1 || width < 1 || height < 1) return 2;
  for (int i = 0; i < count; ++i) {
    char name[32];
    // Two digits keep the names sorting in frame order up to frame99.
    std::snprintf(name, sizeof name, "/frame%02d.tif", i);
    if (!WriteFrame(folder + name, i, count, width, height)) {
      std::fprintf(stderr, "make_frames: cannot write %s%s\n", folder.c_str(), name);
      return 1;
    }
  }
  return 0;
}
