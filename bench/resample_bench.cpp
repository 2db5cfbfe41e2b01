// SPDX-License-Identifier: GPL-3.0-or-later
// Output resampling of a typical print: a 2000 × 1500 picture rendered at
// 150 pixels per inch, taken to 300 ppi through the 500 ppi intermediate.
#include <benchmark/benchmark.h>

#include "core/resampler.h"

namespace {

using vexa::image::PackRgb;
using vexa::image::RasterImage;
namespace platform = vexa::platform;

// Answers nothing and shows nothing: only the engine's own time is measured.
class QuietPlatform : public platform::Platform {
 public:
  // Every message box is answered OK without being shown, so a question the engine raises cannot
  // stop the timed loop.
  platform::Button ShowMessageBox(platform::Owner, const platform::Message&) override {
    return platform::Button::kOk;
  }
  // No choice, file name or colour is ever picked; each of these requests answers with an empty
  // optional.
  std::optional<int> Choose(platform::Owner, const platform::ChoiceRequest&) override {
    return std::nullopt;
  }
  std::optional<std::string> AskSaveFileName(platform::Owner,
                                             const platform::FileRequest&) override {
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> AskOpenFileNames(platform::Owner,
                                                           const platform::FileRequest&) override {
    return std::nullopt;
  }
  std::optional<std::uint32_t> ChooseColour(platform::Owner, platform::ColourRequest&) override {
    return std::nullopt;
  }
  // Each progress window is a QuietProgress whose updates are all ignored, so drawing progress
  // adds nothing to the measured time.
  std::unique_ptr<platform::ProgressWindow> OpenProgress(platform::Owner, int) override {
    return std::make_unique<QuietProgress>();
  }
  void Pump() override {}

 private:
  class QuietProgress : public platform::ProgressWindow {
   public:
    void SetRange(int, int, int) override {}
    void SetPosition(int, int) override {}
    void SetText(int, std::string_view) override {}
  };
};

void BM_ResampleInMemoryVertical(benchmark::State& state) {
  vexa::core::ProcessSettings settings{};
  vexa::core::ApplyDefaults(settings);
  settings.lineScreen = settings.lineScreenY = 50;  // N = 3 at 50 lpi: 150 pixels per inch
  settings.resampleOutput = 1;
  settings.resamplePpi = 300;
  settings.verticalInterlace = 1;
  vexa::core::JobGeometry geometry;
  geometry.imageCount = 3;
  geometry.pixelsPerUnit = 150;
  geometry.scaleWidth = geometry.contentWidth = 2000;
  geometry.scaleHeight = geometry.contentHeight = 1500;
  // The physical size must agree with the content at 150 pixels per unit: 2000 / 150 ≈ 13.33 and
  // 1500 / 150 = 10 inches.
  geometry.actualWidth = 2000.0 / 150;
  geometry.actualHeight = 1500.0 / 150;
  QuietPlatform quiet;
  vexa::image::FormatPlugins plugins(quiet, "");
  const vexa::core::ResampleJob job{settings, geometry, quiet, plugins};

  for (auto _ : state) {
    // Making and filling the source is kept out of the timing. The result is read back from
    // `picture` itself, so every iteration starts again from a fresh 24-bit picture.
    state.PauseTiming();
    RasterImage picture;
    if (picture.Create(2000, 1500, 24) != 0) {
      state.SkipWithError("no memory for the picture");
      break;
    }
    // SetPixel calls sit between Lock and Unlock. Red steps 0, 120, 240 across each group of three
    // columns, one value per view. Green and blue are y and x cut to 8 bits, so they wrap every
    // 256 rows or columns.
    picture.Lock();
    for (int y = 0; y < 1500; ++y) {
      for (int x = 0; x < 2000; ++x) {
        picture.SetPixel(x, y,
                         PackRgb(static_cast<std::uint8_t>(x % 3 * 120),
                                 static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)));
      }
    }
    picture.Unlock();
    state.ResumeTiming();
    if (vexa::core::ResampleInMemoryVertical(job, picture) != 0) {
      state.SkipWithError("resampling failed");
      break;
    }
    benchmark::DoNotOptimize(picture.block().data());
  }
  // The items are output pixels: 13.33 inches × 300 ppi = 4000 wide and 10 × 300 = 3000 high.
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);  // final pixels
}
// The time is reported in milliseconds and is CPU time, because UseRealTime is not set.
BENCHMARK(BM_ResampleInMemoryVertical)->Unit(benchmark::kMillisecond);

}  // namespace
