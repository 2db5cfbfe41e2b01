// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record is encoded for every project save and every job; these
// keep an eye on it while the heavier benchmarks of the engines arrive.
#include <benchmark/benchmark.h>

#include "core/process_settings.h"
#include "resources/text_services.h"

namespace {

void BM_SettingsRoundTrip(benchmark::State& state) {
  vexa::core::ProcessSettings settings{};
  vexa::core::ApplyDefaults(settings);
  for (auto _ : state) {
    auto bytes = vexa::core::EncodeSettings(settings);
    settings = vexa::core::DecodeSettings(bytes);
    benchmark::DoNotOptimize(settings);
  }
}
BENCHMARK(BM_SettingsRoundTrip);

void BM_FormatText(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexa::resources::FormatText(93, 2, 'v', 4, 1000, 800));
  }
}
BENCHMARK(BM_FormatText);

}  // namespace
