// SPDX-License-Identifier: GPL-3.0-or-later
// vexa_bench_inputs_3d DIR: writes the 3D whole-job benchmark's inputs into
// DIR: six layers of 3000 × 2000 PNG (an opaque back; two cut-outs with an
// alpha channel; two photos with an 8-bit "-mask" companion; one cut-out with
// an alpha channel and a "-depth" map), the projects job3d.v3d (the last
// layer follows its depth map) and job3d-fixed.v3d (the same layer at a fixed
// depth), 12 views on 8 × 10 inches at 60 lpi with an LZW output, and an
// empty settings folder settings/.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "core/process_settings.h"
#include "core/project_file.h"
#include "core/recent_projects.h"
#include "image/image_list.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

enum class Kind { kBack, kAlpha, kMask, kDepthMap };

struct Layer {
  const char* stem;
  Kind kind;
  int extent;  // ‰ of the half sizes the subject covers
};

constexpr Layer kLayers[] = {
    {"back", Kind::kBack, 0},     {"alpha1", Kind::kAlpha, 900}, {"mask1", Kind::kMask, 750},
    {"alpha2", Kind::kAlpha, 600}, {"mask2", Kind::kMask, 450},  {"relief", Kind::kDepthMap, 350},
};

bool WriteLayer(const std::string& dir, const Layer& layer, int seed) {
  const std::string base = dir + "/" + layer.stem;
  switch (layer.kind) {
    case Kind::kBack:
      return vexa::bench::WritePhotoPng(base + ".png", kWidth, kHeight, seed);
    case Kind::kAlpha:
      return vexa::bench::WriteLayerPngWithAlpha(base + ".png", kWidth, kHeight, seed, layer.extent);
    case Kind::kMask:
      return vexa::bench::WritePhotoPng(base + ".png", kWidth, kHeight, seed) &&
             vexa::bench::WriteGreyPng(base + "-mask.png", kWidth, kHeight, layer.extent, false);
    case Kind::kDepthMap:
      return vexa::bench::WriteLayerPngWithAlpha(base + ".png", kWidth, kHeight, seed,
                                                 layer.extent) &&
             vexa::bench::WriteGreyPng(base + "-depth.png", kWidth, kHeight, layer.extent, true);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  namespace core = vexa::core;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = std::filesystem::absolute(argv[1]).string();
  std::error_code error;
  std::filesystem::create_directories(dir + "/settings", error);
  if (error) {
    std::fprintf(stderr, "cannot make %s/settings: %s\n", dir.c_str(), error.message().c_str());
    return 1;
  }

  core::ProcessSettings settings{};
  core::ApplyDefaults(settings);
  settings.productMode = core::kModeLenticular | core::kMode3D;
  settings.lineScreen = settings.lineScreenY = 60;
  settings.outputWidth = 8;
  settings.outputHeight = 10;
  settings.viewCount = 12;
  settings.forwardSeparation = 0.5;
  settings.rearSeparation = 0.5;
  settings.noCompression = 0;  // LZW

  vexa::bench::QuietPlatform quiet;
  for (const bool followDepthMap : {true, false}) {
    vexa::image::ImageList list;
    int seed = 0;
    for (const Layer& layer : kLayers) {
      if (followDepthMap && !WriteLayer(dir, layer, seed)) return 1;
      ++seed;
      vexa::image::RasterImage row;
      row.fileName = dir + "/" + layer.stem + ".png";
      row.transparencyMode = layer.kind == Kind::kBack ? 0 : layer.kind == Kind::kMask ? 1 : 2;
      row.depthMode = layer.kind == Kind::kDepthMap && followDepthMap ? 2 : 1;
      if (list.Append(quiet, std::move(row)) != 0) return 1;
    }
    core::RecentProjects recent;
    std::string projectName;
    const std::string project = dir + (followDepthMap ? "/job3d.v3d" : "/job3d-fixed.v3d");
    if (core::SaveProject(quiet, vexa::platform::Owner{}, project, settings, list, 0, recent,
                          projectName) != 0) {
      return 1;
    }
    std::printf("%s\n", projectName.c_str());
  }
  return 0;
}
