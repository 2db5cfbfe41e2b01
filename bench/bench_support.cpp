// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/bench_support.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/program_path.h"

namespace vexa::bench {
namespace {

class QuietProgress : public platform::ProgressWindow {
 public:
  void SetRange(int, int, int) override {}
  void SetPosition(int, int) override {}
  void SetText(int, std::string_view) override {}
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// libjpeg's default error handler prints and exits: a benchmark input that
// cannot be written ends the run, which is what a helper program should do.
struct JpegWriter {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  // The error manager is installed before jpeg_create_compress, because libjpeg reports any error
  // raised while creating the object through cinfo.err.
  JpegWriter() {
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
  }
  // Frees libjpeg's memory whether or not compression was started or finished.
  ~JpegWriter() { jpeg_destroy_compress(&cinfo); }
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;
};

// A cheap integer hash: deterministic noise without a generator's state.
std::uint32_t Hash(std::uint32_t v) {
  // Each xor-shift folds high bits into low ones and each multiply spreads low bits upward, so
  // neighbouring pixels get unrelated values.
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

}  // namespace

// The message is printed rather than shown, so a failing engine is still visible in the run's
// output.
platform::Button QuietPlatform::ShowMessageBox(platform::Owner, const platform::Message& m) {
  std::fprintf(stderr, "%s: %s\n", m.caption.c_str(), m.text.c_str());
  return platform::Button::kOk;
}
// Every question is answered as a cancelled dialog would be: no choice, no file name, no colour.
std::optional<int> QuietPlatform::Choose(platform::Owner, const platform::ChoiceRequest&) {
  return std::nullopt;
}
std::optional<std::string> QuietPlatform::AskSaveFileName(platform::Owner,
                                                          const platform::FileRequest&) {
  return std::nullopt;
}
std::optional<std::vector<std::string>> QuietPlatform::AskOpenFileNames(
    platform::Owner, const platform::FileRequest&) {
  return std::nullopt;
}
std::optional<std::uint32_t> QuietPlatform::ChooseColour(platform::Owner,
                                                         platform::ColourRequest&) {
  return std::nullopt;
}
// A new silent window for each request; its updates cost nothing.
std::unique_ptr<platform::ProgressWindow> QuietPlatform::OpenProgress(platform::Owner, int) {
  return std::make_unique<QuietProgress>();
}

ScratchFolder::ScratchFolder() {
  // An unset or empty TMPDIR falls back to /tmp.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vexa-bench-XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy of
  // the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = buffer.data();
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ProgramFolder() {
  return platform::ProgramFolder(platform::RunningProgramPath(""));
}

void PhotoPixel(int seed, int x, int y, std::uint8_t rgb[3]) {
  const std::uint32_t noise =
      Hash(static_cast<std::uint32_t>(seed) * 0x9E3779B9U ^
           static_cast<std::uint32_t>(y) * 0x85EBCA6BU ^ static_cast<std::uint32_t>(x));
  // Three gradients at different angles, shifted per picture, plus ±4 noise.
  const int n = static_cast<int>(noise & 7) - 4;
  // Example for seed 1 at x = 110: r = 10 + 20 = 30; at y = 26, x = 58, g = 2 + 2 = 4. Blue takes
  // -n so that the channels do not all move together.
  const int r = (x / 11 + seed * 20) % 256;
  const int g = (y / 13 + x / 29) % 256;
  const int b = ((x + y) / 17 + seed * 7) % 256;
  // The noise can push a value past 0..255, so each channel is clamped before narrowing to a byte.
  auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  rgb[0] = clamp(r + n);
  rgb[1] = clamp(g + n);
  rgb[2] = clamp(b - n);
}

void PhotoRow(int seed, int y, int width, std::uint8_t* row) {
  // Three bytes per pixel, red first, with no padding.
  for (int x = 0; x < width; ++x) PhotoPixel(seed, x, y, row + 3 * x);
}

bool WritePhotoPng(const std::string& path, int width, int height, int seed) {
  // The size is computed in size_t so that width × height × 3 cannot overflow int.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    PhotoRow(seed, y, width, pixels.data() + static_cast<std::size_t>(y) * width * 3);
  }
  // The simplified libpng API needs a zeroed png_image with its version set; a row stride of 0
  // lets it derive the stride from width and format.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.message);
    // On failure the image's internal state is freed here; on success png_image_write_to_file has
    // already released it.
    png_image_free(&image);
    return false;
  }
  return true;
}

std::uint8_t LayerCoverage(int width, int height, int extent, int x, int y) {
  // Distance from the centre in units of the semi-axes, times 1000.
  const double dx = (x - width / 2.0) / (width / 2.0 * extent / 1000.0);
  const double dy = (y - height / 2.0) / (height / 2.0 * extent / 1000.0);
  const double d = std::sqrt(dx * dx + dy * dy);
  // With a semi-axis of 250, edge = 0.016: d ≤ 0.984 gives 255, and d = 0.992 gives 255 × 0.008 /
  // 0.016 = 127.
  const double edge = 4.0 / (width / 2.0 * extent / 1000.0);  // about four pixels of ramp
  if (d <= 1.0 - edge) return 255;
  if (d >= 1.0) return 0;
  return static_cast<std::uint8_t>(255.0 * (1.0 - d) / edge);
}

namespace {

bool WritePng(const std::string& path, int width, int height, png_uint_32 format,
              const std::vector<std::uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

bool WriteLayerPngWithAlpha(const std::string& path, int width, int height, int seed, int extent) {
  // One RGB row buffer is refilled for every row, and its pixels are widened to RGBA in place in
  // the output.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    PhotoRow(seed, y, width, rgb.data());
    std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      out[4 * x] = rgb[3 * x];
      out[4 * x + 1] = rgb[3 * x + 1];
      out[4 * x + 2] = rgb[3 * x + 2];
      out[4 * x + 3] = LayerCoverage(width, height, extent, x, y);
    }
  }
  return WritePng(path, width, height, PNG_FORMAT_RGBA, pixels);
}

bool WriteGreyPng(const std::string& path, int width, int height, int extent, bool depthRamp) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t inside = LayerCoverage(width, height, extent, x, y);
      pixels[static_cast<std::size_t>(y) * width + x] =
          depthRamp ? static_cast<std::uint8_t>(inside ? 255 * x / std::max(width - 1, 1) : 0)
                    : inside;
    }
  }
  return WritePng(path, width, height, PNG_FORMAT_GRAY, pixels);
}

bool WritePhotoJpeg(const std::string& path, int width, int height, int seed, int quality) {
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    std::perror(path.c_str());
    return false;
  }
  JpegWriter writer;
  jpeg_compress_struct& cinfo = writer.cinfo;
  // in_color_space and input_components are set before jpeg_set_defaults, because the defaults it
  // picks depend on the colour space.
  jpeg_stdio_dest(&cinfo, file.get());
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // TRUE limits the quantization tables to baseline values.
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  // jpeg_write_scanlines advances next_scanline, which ends the loop once every row has been
  // written.
  while (cinfo.next_scanline < cinfo.image_height) {
    PhotoRow(seed, static_cast<int>(cinfo.next_scanline), width, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // FileCloser ignores fclose's result, so success is judged by whether the buffered bytes flush.
  return std::fflush(file.get()) == 0;
}

bool WritePhotoTiff(const std::string& path, int width, int height, int seed, bool lzw) {
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "w"));
  if (!tif) return false;
  // About 64 KB per strip: width 2400 is 7200 bytes a row, so 65536 / 7200 gives 9 rows. Past
  // 21845 pixels the quotient is 0, and max raises it to 1.
  const std::uint32_t rowsPerStrip =
      std::max<std::uint32_t>(1, 65536 / (static_cast<std::uint32_t>(width) * 3));
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
  TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    PhotoRow(seed, y, width, row.data());
    // Rows go in order with sample plane 0, as contiguous RGB needs; an early return still closes
    // the file through TiffCloser.
    if (TIFFWriteScanline(tif.get(), row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      std::fprintf(stderr, "cannot write row %d of %s\n", y, path.c_str());
      return false;
    }
  }
  // TiffCloser's TIFFClose writes out the last strip and the directory.
  return true;
}

}  // namespace vexa::bench
