// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a 6000 × 4000 photo through the format plug-ins, next to the plain
// library decode of the same file into one reused row buffer. The plug-in
// path adds the header read, loading the library twice (header, picture) and
// a freshly allocated whole-picture bitmap; the "whole buffer" baselines show
// how much of the difference that last part is.
#include <benchmark/benchmark.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>
#include <png.h>

#include "bench/bench_support.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"

namespace {

using vexa::bench::QuietPlatform;
using vexa::image::RasterImage;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The two pictures, written once per run into a scratch folder.
struct Pictures {
  vexa::bench::ScratchFolder folder;
  std::string png = folder.File("photo.png");
  std::string jpeg = folder.File("photo.jpg");
  bool ok = vexa::bench::WritePhotoPng(png, kWidth, kHeight, 3) &&
            vexa::bench::WritePhotoJpeg(jpeg, kWidth, kHeight, 3, 90);
};

const Pictures& TestPictures() {
  static const Pictures pictures;
  return pictures;
}

void ReadThroughPlugin(benchmark::State& state, const std::string& path) {
  if (!TestPictures().ok) {
    state.SkipWithError("the input picture could not be written");
    return;
  }
  QuietPlatform quiet;
  vexa::image::FormatPlugins plugins(quiet, vexa::bench::ProgramFolder());
  for (auto _ : state) {
    RasterImage picture;
    picture.fileName = path;
    if (picture.LoadPicture(plugins) != 0 || picture.width != kWidth) {
      state.SkipWithError("the plug-in did not read the picture");
      break;
    }
    benchmark::DoNotOptimize(picture.block().data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// ---- libpng alone ------------------------------------------------------------

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReader() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png) info = png_create_info_struct(png);
  }
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
};

// Where decoded rows go: one reused row, or (`whole`) a fresh uninitialised
// whole-picture buffer per decode, as the plug-in has.
struct Destination {
  bool whole = false;
  std::unique_ptr<std::uint8_t[]> pixels;
  std::size_t stride = 0;
  void Prepare(std::size_t rowBytes, std::size_t height) {
    if (!whole && pixels && stride == rowBytes) return;
    stride = rowBytes;
    pixels.reset(new std::uint8_t[whole ? rowBytes * height : rowBytes]);
  }
  std::uint8_t* Row(std::size_t y) const { return pixels.get() + (whole ? stride * y : 0); }
};

// Decodes every row into `to`, in the same BGR order as the plug-in's
// bitmap, so both do the same per-pixel work.
bool DecodePng(PngReader& r, std::FILE* file, Destination& to) {
  if (!r.png || !r.info) return false;
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, file);
  png_read_info(r.png, r.info);
  png_set_bgr(r.png);
  png_read_update_info(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  to.Prepare(png_get_rowbytes(r.png, r.info), height);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(r.png, to.Row(y), nullptr);
  png_read_end(r.png, nullptr);
  return true;
}

void LibpngDecode(benchmark::State& state, bool whole) {
  if (!TestPictures().ok) {
    state.SkipWithError("the input picture could not be written");
    return;
  }
  Destination to{whole};
  for (auto _ : state) {
    FilePtr file(std::fopen(TestPictures().png.c_str(), "rb"));
    PngReader reader;
    if (!file || !DecodePng(reader, file.get(), to)) {
      state.SkipWithError("libpng did not decode the picture");
      break;
    }
    benchmark::DoNotOptimize(to.pixels.get());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// ---- libjpeg-turbo alone -------------------------------------------------------

// The default error handler exits: the file is our own and known good.
struct JpegReader {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  JpegReader() {
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
  }
  ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
};

void LibjpegDecode(benchmark::State& state, bool whole) {
  if (!TestPictures().ok) {
    state.SkipWithError("the input picture could not be written");
    return;
  }
  Destination to{whole};
  for (auto _ : state) {
    FilePtr file(std::fopen(TestPictures().jpeg.c_str(), "rb"));
    if (!file) {
      state.SkipWithError("cannot open the picture");
      break;
    }
    JpegReader reader;
    jpeg_decompress_struct& cinfo = reader.cinfo;
    jpeg_stdio_src(&cinfo, file.get());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    to.Prepare(static_cast<std::size_t>(cinfo.output_width) * 3, cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = to.Row(cinfo.output_scanline);
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    benchmark::DoNotOptimize(to.pixels.get());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ReadPngPlugin(benchmark::State& state) {
  ReadThroughPlugin(state, TestPictures().png);
}
void BM_ReadPngLibpngRowBuffer(benchmark::State& state) {
  LibpngDecode(state, false);
}
void BM_ReadPngLibpngWholeBuffer(benchmark::State& state) {
  LibpngDecode(state, true);
}
void BM_ReadJpegPlugin(benchmark::State& state) {
  ReadThroughPlugin(state, TestPictures().jpeg);
}
void BM_ReadJpegLibjpegRowBuffer(benchmark::State& state) {
  LibjpegDecode(state, false);
}
void BM_ReadJpegLibjpegWholeBuffer(benchmark::State& state) {
  LibjpegDecode(state, true);
}

BENCHMARK(BM_ReadPngPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPngLibpngRowBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPngLibpngWholeBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadJpegPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadJpegLibjpegRowBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadJpegLibjpegWholeBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
