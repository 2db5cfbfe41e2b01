// SPDX-License-Identifier: GPL-3.0-or-later
// The basic member on the job every dealer sees most: 12 pictures of
// 2400 × 3000 at 60 lpi on 8 × 10 inches, which makes a 5760 × 7200 RGB
// output (N = 12, 720 pixels per inch). In memory it is compared with a
// memcpy of the output's bytes; streamed into an uncompressed TIFF, with
// libtiff writing the same rows from one buffer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

#include "bench/bench_support.h"
#include "core/interlacer.h"
#include "core/job_geometry.h"
#include "core/process_settings.h"
#include "core/streamed_output.h"
#include "image/output_tiff.h"

namespace {

using vexa::bench::QuietPlatform;
using vexa::image::RasterImage;
namespace core = vexa::core;

constexpr int kInputs = 12;
constexpr int kInputWidth = 2400;
constexpr int kInputHeight = 3000;
constexpr int kOutputWidth = 5760;
constexpr int kOutputHeight = 7200;
constexpr std::size_t kOutputBytes = std::size_t{kOutputWidth} * kOutputHeight * 3;
constexpr double kOutputMegapixels = kOutputWidth * double{kOutputHeight} / 1e6;

core::ProcessSettings JobSettings(bool compression) {
  core::ProcessSettings s{};
  core::ApplyDefaults(s);
  s.productMode = core::kModeLenticular;
  s.lineScreen = s.lineScreenY = 60;
  s.outputWidth = 8;
  s.outputHeight = 10;
  s.noCompression = compression ? 0 : 1;
  return s;
}

core::JobGeometry JobGeometryOf(const core::ProcessSettings& s) {
  core::JobGeometry g;
  core::DeriveGeometry(s, kInputs, 1, g);
  core::DeriveMargins(s, g);
  return g;
}

// Reported next to the time: seconds per output megapixel.
void CountOutput(benchmark::State& state) {
  state.counters["per_output_MP"] =
      benchmark::Counter(kOutputMegapixels, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOutputBytes));
}

bool GeometryIsTheJob(benchmark::State& state, const core::JobGeometry& g) {
  if (g.OutputWidth() == kOutputWidth && g.OutputHeight() == kOutputHeight) return true;
  state.SkipWithError("the settings do not give a 5760 x 7200 output");
  return false;
}

// ---- In memory -------------------------------------------------------------------

// Pages just mapped from the system, as a large picture's allocation is; the
// allocator might otherwise hand a baseline memory that is already mapped.
class FreshPages {
 public:
  explicit FreshPages(std::size_t bytes) : bytes_(bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
  }
  ~FreshPages() {
    if (data_) munmap(data_, bytes_);
  }
  FreshPages(const FreshPages&) = delete;
  FreshPages& operator=(const FreshPages&) = delete;
  std::uint8_t* get() const { return data_; }

 private:
  std::size_t bytes_;
  std::uint8_t* data_;
};

// The member frees each input once dealt, so every iteration gets its 12
// pictures again (outside the timing) from one photo held in memory. An input
// that already holds its block is not read from a file: that is how the
// member runs on pictures that are already loaded.
void BM_InterlaceInMemoryBasic(benchmark::State& state) {
  const core::ProcessSettings settings = JobSettings(true);
  const core::JobGeometry geometry = JobGeometryOf(settings);
  if (!GeometryIsTheJob(state, geometry)) return;
  QuietPlatform quiet;
  vexa::image::FormatPlugins plugins(quiet, vexa::bench::ProgramFolder());

  RasterImage photo;
  if (photo.Create(kInputWidth, kInputHeight, 24) != 0) {
    state.SkipWithError("no memory for the photo");
    return;
  }
  photo.Lock();
  for (int y = 0; y < kInputHeight; ++y) {
    vexa::bench::PhotoRow(1, y, kInputWidth, photo.rows() + y * photo.rowStride());
  }
  const std::size_t photoBytes = photo.rowStride() * kInputHeight;

  std::vector<RasterImage> inputs(kInputs);
  for (int i = 0; i < kInputs; ++i) inputs[i].fileName = "in" + std::to_string(i) + ".bmp";
  core::InterlaceJob job{settings, geometry, inputs, quiet, plugins};

  for (auto _ : state) {
    state.PauseTiming();
    bool ready = true;
    for (RasterImage& input : inputs) {
      ready = ready && input.Create(kInputWidth, kInputHeight, 24) == 0;
      if (!ready) break;
      input.Lock();
      std::memcpy(input.rows(), photo.rows(), photoBytes);
    }
    if (!ready) {
      state.SkipWithError("no memory for the inputs");
      break;
    }
    RasterImage output;
    state.ResumeTiming();
    if (core::InterlaceInMemory(job, output) != 0) {
      state.SkipWithError("the member failed");
      break;
    }
    benchmark::DoNotOptimize(output.block().data());
    state.PauseTiming();
    output.FreeBuffers();  // 124 MB handed back outside the timing
    state.ResumeTiming();
  }
  CountOutput(state);
}
BENCHMARK(BM_InterlaceInMemoryBasic)->Unit(benchmark::kMillisecond)->UseRealTime();

// The output's bytes copied between two buffers that are already mapped.
void BM_MemcpyOutputBytes(benchmark::State& state) {
  std::unique_ptr<std::uint8_t[]> from(new std::uint8_t[kOutputBytes]);
  std::unique_ptr<std::uint8_t[]> to(new std::uint8_t[kOutputBytes]);
  std::memset(from.get(), 0x5A, kOutputBytes);
  std::memset(to.get(), 0, kOutputBytes);
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), kOutputBytes);
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
  }
  CountOutput(state);
}
BENCHMARK(BM_MemcpyOutputBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same copy into a fresh allocation, as the member's output is: the
// difference to the above is the cost of mapping 124 MB.
void BM_MemcpyOutputBytesFreshTarget(benchmark::State& state) {
  std::unique_ptr<std::uint8_t[]> from(new std::uint8_t[kOutputBytes]);
  std::memset(from.get(), 0x5A, kOutputBytes);
  for (auto _ : state) {
    auto to = std::make_unique<FreshPages>(kOutputBytes);
    if (!to->get()) {
      state.SkipWithError("no memory for the target");
      break;
    }
    std::memcpy(to->get(), from.get(), kOutputBytes);
    benchmark::DoNotOptimize(to->get());
    benchmark::ClobberMemory();
    state.PauseTiming();
    to.reset();
    state.ResumeTiming();
  }
  CountOutput(state);
}
BENCHMARK(BM_MemcpyOutputBytesFreshTarget)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the member cannot do without: read every byte of the 12 inputs (row by
// row into one row buffer) and fill a fresh allocation the output's size.
// The member's time over this one is its own work.
void BM_ReadInputsFillFreshOutput(benchmark::State& state) {
  const std::size_t inputRowBytes = static_cast<std::size_t>(kInputWidth) * 3;
  std::vector<std::unique_ptr<std::uint8_t[]>> inputs;
  for (int i = 0; i < kInputs; ++i) {
    inputs.emplace_back(new std::uint8_t[inputRowBytes * kInputHeight]);
    std::memset(inputs.back().get(), 0x40 + i, inputRowBytes * kInputHeight);
  }
  std::vector<std::uint8_t> row(inputRowBytes);
  for (auto _ : state) {
    auto output = std::make_unique<FreshPages>(kOutputBytes);
    if (!output->get()) {
      state.SkipWithError("no memory for the output");
      break;
    }
    for (const auto& input : inputs) {
      for (int y = 0; y < kInputHeight; ++y) {
        std::memcpy(row.data(), input.get() + static_cast<std::size_t>(y) * inputRowBytes,
                    inputRowBytes);
        benchmark::DoNotOptimize(row.data());
      }
    }
    std::memset(output->get(), 0x5A, kOutputBytes);
    benchmark::DoNotOptimize(output->get());
    benchmark::ClobberMemory();
    state.PauseTiming();
    output.reset();
    state.ResumeTiming();
  }
  CountOutput(state);
}
BENCHMARK(BM_ReadInputsFillFreshOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Streamed into a TIFF ----------------------------------------------------------

// Twelve uncompressed TIFF inputs and the folder the outputs go to, made once.
struct StreamFiles {
  vexa::bench::ScratchFolder folder;
  std::vector<std::string> inputs;
  bool ok = true;
  StreamFiles() {
    for (int i = 0; i < kInputs && ok; ++i) {
      inputs.push_back(folder.File("in" + std::to_string(i) + ".tif"));
      ok = vexa::bench::WritePhotoTiff(inputs.back(), kInputWidth, kInputHeight, i, false);
    }
  }
};

const StreamFiles& Files() {
  static const StreamFiles files;
  return files;
}

// InterlaceToFile, like the output writer it drives, syncs the file to the
// disk before it renames it into place; the baselines do the same.
void BM_InterlaceToFileBasic(benchmark::State& state) {
  if (!Files().ok) {
    state.SkipWithError("the inputs could not be written");
    return;
  }
  const core::ProcessSettings settings = JobSettings(false);
  const core::JobGeometry geometry = JobGeometryOf(settings);
  if (!GeometryIsTheJob(state, geometry)) return;
  QuietPlatform quiet;
  vexa::image::FormatPlugins plugins(quiet, vexa::bench::ProgramFolder());
  std::vector<RasterImage> inputs(kInputs);
  for (int i = 0; i < kInputs; ++i) inputs[i].fileName = Files().inputs[i];
  core::InterlaceJob job{settings, geometry, inputs, quiet, plugins};
  const std::string path = Files().folder.File("streamed.tif");
  for (auto _ : state) {
    std::string written;
    if (core::InterlaceToFile(job, path, written) != 0) {
      state.SkipWithError("the streaming member failed");
      break;
    }
  }
  CountOutput(state);
}
BENCHMARK(BM_InterlaceToFileBasic)->Unit(benchmark::kMillisecond)->UseRealTime();

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// The output's layout as the member writes it, uncompressed.
void SetOutputTags(TIFF* tif) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(kOutputWidth));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(kOutputHeight));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, vexa::image::RowsPerStrip(kOutputWidth, 24));
}

// libtiff alone: the same tags, strips and row count, every row taken from
// one buffer that already holds the picture.
void LibtiffWriteRows(benchmark::State& state, bool sync) {
  std::unique_ptr<std::uint8_t[]> picture(new std::uint8_t[kOutputBytes]);
  for (int y = 0; y < kOutputHeight; ++y) {
    vexa::bench::PhotoRow(y % kInputs, y, kOutputWidth,
                          picture.get() + static_cast<std::size_t>(y) * kOutputWidth * 3);
  }
  const std::string path = Files().folder.File("libtiff.tif");
  for (auto _ : state) {
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "w"));
    if (!tif) {
      state.SkipWithError("cannot create the file");
      break;
    }
    SetOutputTags(tif.get());
    bool written = true;
    for (int y = 0; y < kOutputHeight && written; ++y) {
      written = TIFFWriteScanline(tif.get(),
                                  picture.get() + static_cast<std::size_t>(y) * kOutputWidth * 3,
                                  static_cast<std::uint32_t>(y), 0) >= 0;
    }
    written = written && TIFFFlush(tif.get()) == 1;
    if (sync) written = written && ::fsync(TIFFFileno(tif.get())) == 0;
    if (!written) {
      state.SkipWithError("libtiff failed to write");
      break;
    }
  }
  CountOutput(state);
}

// The input and output traffic of the streamed job without the interlacing:
// libtiff reads every input row the job reads (each input's rows in order, as
// the output rows call for them, without mapping the files, as the row reader
// does) and writes the 7200 rows from one buffer, then fsync. What the member
// takes beyond this is its own work.
void BM_LibtiffReadInputsWriteRowsSynced(benchmark::State& state) {
  if (!Files().ok) {
    state.SkipWithError("the inputs could not be written");
    return;
  }
  std::unique_ptr<std::uint8_t[]> picture(new std::uint8_t[kOutputBytes]);
  std::memset(picture.get(), 0x5A, kOutputBytes);
  std::vector<std::uint8_t> inputRow(static_cast<std::size_t>(kInputWidth) * 3);
  const std::string path = Files().folder.File("libtiff-read.tif");
  for (auto _ : state) {
    std::vector<std::unique_ptr<TIFF, TiffCloser>> inputs;
    for (const std::string& name : Files().inputs) inputs.emplace_back(TIFFOpen(name.c_str(), "rm"));
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "w"));
    bool ok = tif != nullptr;
    for (const auto& input : inputs) ok = ok && input != nullptr;
    if (!ok) {
      state.SkipWithError("cannot open the files");
      break;
    }
    SetOutputTags(tif.get());
    std::int64_t lastSourceRow = -1;
    for (int y = 0; y < kOutputHeight && ok; ++y) {
      const std::int64_t sourceRow = std::int64_t{y} * (kInputHeight - 1) / (kOutputHeight - 1);
      for (std::size_t i = 0; i < inputs.size() && ok && sourceRow != lastSourceRow; ++i) {
        ok = TIFFReadScanline(inputs[i].get(), inputRow.data(),
                              static_cast<std::uint32_t>(sourceRow), 0) >= 0;
      }
      lastSourceRow = sourceRow;
      ok = ok && TIFFWriteScanline(tif.get(),
                                   picture.get() + static_cast<std::size_t>(y) * kOutputWidth * 3,
                                   static_cast<std::uint32_t>(y), 0) >= 0;
    }
    ok = ok && TIFFFlush(tif.get()) == 1 && ::fsync(TIFFFileno(tif.get())) == 0;
    benchmark::DoNotOptimize(inputRow.data());
    if (!ok) {
      state.SkipWithError("libtiff failed to read or write");
      break;
    }
  }
  CountOutput(state);
}
BENCHMARK(BM_LibtiffReadInputsWriteRowsSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibtiffWriteRowsSynced(benchmark::State& state) {
  LibtiffWriteRows(state, true);
}
void BM_LibtiffWriteRowsUnsynced(benchmark::State& state) {
  LibtiffWriteRows(state, false);
}
BENCHMARK(BM_LibtiffWriteRowsSynced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffWriteRowsUnsynced)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
