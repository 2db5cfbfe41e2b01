// SPDX-License-Identifier: GPL-3.0-or-later
// vexa_codec_baseline OUT.tif IN.png...: the least any program can do for the
// whole-job benchmark with the same libraries: decode every PNG input with
// libpng and encode the interlaced 5760 × 7200 output with libtiff (LZW, the
// tags and strips of Vexa's own output), synced to the disk as Vexa's is.
// Inputs may be 8-bit grey, grey and alpha, RGB or RGBA (3D layers and their
// masks and depth maps): each is decoded whole, once.
// The inputs are read forward row by row, all at once, so memory stays at
// one row per input; the interleave is the basic member's own sampling
// (column c from input c mod N), a few ms next to the codecs.
#include <fcntl.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/output_tiff.h"

namespace {

constexpr int kOutputWidth = 5760;
constexpr int kOutputHeight = 7200;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// One input open for row reading; libpng's errors longjmp back to the
// setjmp in each call below, whose frames hold only plain values.
struct PngInput {
  std::unique_ptr<std::FILE, FileCloser> file;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<std::uint8_t> row;
  int width = 0, height = 0, rowsRead = 0, channels = 3;

  explicit PngInput(const std::string& path) : file(std::fopen(path.c_str(), "rb")) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png) info = png_create_info_struct(png);
  }
  ~PngInput() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  PngInput(const PngInput&) = delete;
  PngInput& operator=(const PngInput&) = delete;

  bool Open() {
    if (!file || !png || !info) return false;
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file.get());
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    if ((type & PNG_COLOR_MASK_PALETTE) != 0 || png_get_bit_depth(png, info) != 8) return false;
    channels = png_get_channels(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    row.resize(png_get_rowbytes(png, info));
    return true;
  }
  // Decodes forward until `y` is the row held.
  bool AdvanceTo(int y) {
    if (setjmp(png_jmpbuf(png))) return false;
    while (rowsRead <= y) {
      png_read_row(png, row.data(), nullptr);
      ++rowsRead;
    }
    return true;
  }
  // Decodes what is left, as a whole decode would.
  bool Finish() {
    if (setjmp(png_jmpbuf(png))) return false;
    for (; rowsRead < height; ++rowsRead) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    return true;
  }
};

int ScaleIndex(std::int64_t at, std::int64_t source, std::int64_t target) {
  return target <= 1 ? 0 : static_cast<int>(at * (source - 1) / (target - 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.tif IN.png...\n", argv[0]);
    return 2;
  }
  std::vector<std::unique_ptr<PngInput>> inputs;
  for (int i = 2; i < argc; ++i) {
    inputs.push_back(std::make_unique<PngInput>(argv[i]));
    if (!inputs.back()->Open()) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
  }
  const int n = static_cast<int>(inputs.size());

  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(argv[1], "w"));
  if (!tif) return 1;
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(kOutputWidth));
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(kOutputHeight));
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, vexa::image::RowsPerStrip(kOutputWidth, 24));
  TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);

  // Per output column: which input and which of its columns.
  std::vector<int> owner(kOutputWidth), sourceColumn(kOutputWidth);
  for (int c = 0; c < kOutputWidth; ++c) {
    owner[c] = c % n;
    const PngInput& input = *inputs[static_cast<std::size_t>(owner[c])];
    sourceColumn[c] = ScaleIndex(c, input.width, kOutputWidth) * input.channels;
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kOutputWidth) * 3);
  for (int y = 0; y < kOutputHeight; ++y) {
    for (auto& input : inputs) {
      if (!input->AdvanceTo(ScaleIndex(y, input->height, kOutputHeight))) return 1;
    }
    for (int c = 0; c < kOutputWidth; ++c) {
      const PngInput& input = *inputs[static_cast<std::size_t>(owner[c])];
      const std::uint8_t* p = input.row.data() + sourceColumn[c];
      const bool grey = input.channels < 3;
      out[3 * c] = p[0];
      out[3 * c + 1] = p[grey ? 0 : 1];
      out[3 * c + 2] = p[grey ? 0 : 2];
    }
    if (TIFFWriteScanline(tif.get(), out.data(), static_cast<std::uint32_t>(y), 0) < 0) return 1;
  }
  for (auto& input : inputs) {
    if (!input->Finish()) return 1;
  }
  if (TIFFFlush(tif.get()) != 1 || ::fsync(TIFFFileno(tif.get())) != 0) return 1;
  return 0;
}
