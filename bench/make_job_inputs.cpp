// SPDX-License-Identifier: GPL-3.0-or-later
// vexa_bench_inputs DIR: writes the whole-job benchmark's inputs into DIR:
// twelve 2400 × 3000 photos as PNG (in00.png ...) and as uncompressed TIFF
// (in00.tif ...), the project job.vpf that interlaces the PNGs at 60 lpi on
// 8 × 10 inches with an LZW output, and an empty settings folder settings/
// so vexa-cli runs with the defaults rather than a person's saved options.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "core/process_settings.h"
#include "core/project_file.h"
#include "core/recent_projects.h"
#include "image/image_list.h"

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

  vexa::bench::QuietPlatform quiet;
  vexa::image::ImageList list;
  for (int i = 0; i < 12; ++i) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "in%02d", i);
    const std::string png = dir + "/" + stem + ".png";
    if (!vexa::bench::WritePhotoPng(png, 2400, 3000, i) ||
        !vexa::bench::WritePhotoTiff(dir + "/" + stem + ".tif", 2400, 3000, i, false)) {
      return 1;
    }
    vexa::image::RasterImage row;
    row.fileName = png;
    if (list.Append(quiet, std::move(row)) != 0) return 1;
  }

  core::ProcessSettings settings{};
  core::ApplyDefaults(settings);
  settings.productMode = core::kModeLenticular;
  settings.lineScreen = settings.lineScreenY = 60;
  settings.outputWidth = 8;
  settings.outputHeight = 10;
  settings.noCompression = 0;  // LZW
  core::RecentProjects recent;
  std::string projectName;
  if (core::SaveProject(quiet, vexa::platform::Owner{}, dir + "/job.vpf", settings, list, 0, recent,
                        projectName) != 0) {
    return 1;
  }
  std::printf("%s\n", projectName.c_str());
  return 0;
}
