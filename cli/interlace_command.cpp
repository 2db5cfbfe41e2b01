// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli interlace: a 2D job from image files and flags, starting from the
// saved options.
#include <cstdio>

#include "cli/job_options.h"
#include "core/job_geometry.h"
#include "core/options_file.h"
#include "platform/program_path.h"

namespace vexa::cli {
namespace {

constexpr const char* kForm =
    "interlace IMAGE... -o OUT.tif [--settings DIR] [--aspect quick|distort|selected|same]\n"
    "       [--enhance LEVEL] [--crop 1..6] [--engine auto|memory|stream] [--yes] [--quiet]\n"
    "       [--lpi X] [--width W] [--height H] [--cm] [--lpi-in-inches] [--horizontal]\n"
    "       [--resample PPI] [--separators RATIO] [--blend] [--separator-colour RRGGBB]\n"
    "       [--marks L,R,T,B] [--duty P] [--invert-focus] [--separations]\n"
    "       [--invert-separations] [--no-compression] [--barrier]";

int RunInterlace(const Context& context, const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--help") {
    std::printf("usage: vexa-cli %s\n"
                "Interlaces the images in the order given. Sizes are in inches (cm with --cm), the\n"
                "line screen in lines per unit; --marks takes four sizes from 0.25 0.5 0.75 1 1.5 2\n"
                "3 4 or 'none'. Settings not given come from the saved options.\n",
                kForm);
    return kExitOk;
  }
  JobOptions options;
  std::vector<std::string> images;
  ArgumentReader reader(args);
  core::OptionsState state;
  bool bad = false;
  // A first pass finds --settings (and any usage error) before the saved
  // options load; the second applies the flags over them.
  for (ArgumentReader scan(args); !scan.Done();) {
    std::string ignored;
    if (ReadAnswerFlag(scan, options, bad)) {
      if (bad) return Usage(kForm);
    } else if (!scan.Positional(ignored)) {
      core::ProcessSettings throwaway{};
      if (!ReadSettingsFlag(scan, throwaway, bad) || bad) return Usage(kForm);
    }
  }
  core::LoadOptions(state, core::SettingsFolder(ProgramFolderOf(context), options.settingsDir), false);
  core::ProcessSettings& settings = state.working;
  // A saved barrier mode stays a barrier job; --barrier only switches to one.
  settings.productMode = core::TwoDimensionalMode(settings.productMode);
  bool lineScreenTyped = false;
  while (!reader.Done()) {
    std::string image;
    if (ReadAnswerFlag(reader, options, bad)) continue;
    lineScreenTyped = lineScreenTyped || reader.Current() == "--lpi";
    if (ReadSettingsFlag(reader, settings, bad)) continue;
    if (reader.Positional(image)) {
      images.push_back(image);
      continue;
    }
    return Usage(kForm);
  }
  if (images.empty() || options.output.empty()) return Usage(kForm);
  // A line screen typed per inch by a metric user is stored per cm; a saved
  // one is stored already.
  if (lineScreenTyped) {
    settings.lineScreen = settings.lineScreenY =
        core::StoredLineScreen(settings, settings.lineScreen);
  }
  PrepareJobPolicy(options);

  platform::ConsolePlatform platform(options.policy);
  std::vector<image::RasterImage> rows;
  for (const std::string& name : images) {
    image::RasterImage row(settings.separatorColourRgb);
    row.fileName = name;
    rows.push_back(std::move(row));
  }
  return RunJob(context, options, settings, rows, 0, platform);
}

const CommandRegistration kInterlace("interlace", RunInterlace);

}  // namespace
}  // namespace vexa::cli
