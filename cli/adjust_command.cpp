// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli adjust: makes an output file print for another line screen by
// rewriting its resolutions and record in place, as "Adjust File" does.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "core/options_file.h"
#include "core/process_settings.h"
#include "image/adjust_file.h"

namespace vexa::cli {
namespace {

constexpr const char* kForm = "adjust FILE.tif --lpi L [--yes] [--settings DIR]";

constexpr const char* kHelp =
    "Changes the line screen FILE.tif is meant for without touching its pixels: its\n"
    "resolutions and processing record are rewritten so it prints at the new size.\n"
    "  --lpi L          the new line screen, per inch (per cm with metric settings that\n"
    "                   keep the line screen per cm)\n"
    "  --yes            answer Yes to \"Are you sure you want to do this?\"; without it\n"
    "                   nothing is changed and the exit status is 1\n"
    "  --settings DIR   the folder of USER.cfg (units); without it the defaults (inches)";

// --help is recognised only as the first argument. Flags may come in any order, and a repeated
// --lpi or --settings keeps the last value.
int RunAdjust(const Context& context, const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--help") {
    std::printf("usage: vexa-cli %s\n%s\n", kForm, kHelp);
    return kExitOk;
  }
  std::string file, settingsDir;
  double lineScreen = 0;
  bool haveLineScreen = false, yes = false;
  ArgumentReader reader(args);
  while (!reader.Done()) {
    if (reader.Flag("--lpi")) {
      // A missing or non-numeric value fails the reader. Strings such as "inf" or "nan" parse but
      // fail isfinite, and zero or negative screens are refused.
      if (!reader.Value(lineScreen) || !std::isfinite(lineScreen) || lineScreen <= 0) {
        return Usage(kForm);
      }
      haveLineScreen = true;
    } else if (reader.Flag("--yes")) {
      yes = true;
    } else if (reader.Flag("--settings")) {
      // An empty DIR is refused because CommandOptions takes an empty folder to mean the built-in
      // defaults.
      if (!reader.Value(settingsDir) || settingsDir.empty()) return Usage(kForm);
    } else if (!reader.Positional(file)) {
      return Usage(kForm);
    }
  }
  // Both FILE and --lpi are required. A second positional argument already failed inside
  // Positional.
  if (file.empty() || !haveLineScreen) return Usage(kForm);

  core::OptionsState state = CommandOptions(context, settingsDir);
  image::AdjustUnits units;
  units.metricUnits = state.working.metricUnits != 0;
  units.lineScreenInInches = state.working.lineScreenInInches != 0;

  // With answerYes false the console declines the confirmation. Per the help text, nothing is then
  // changed and the exit status is 1.
  platform::ConsolePolicy policy;
  policy.answerYes = yes;
  platform::ConsolePlatform platform(policy);
  image::AdjustSource source;
  if (image::LoadAdjustSource(platform, platform::Owner{}, file, units, source) != 0) {
    return kExitFailed;
  }
  const char* unit = units.metricUnits ? "cm" : "inch";
  // With metric units but the line screen kept per inch, sizes print in cm and the screen prints
  // in lpi. Only when both are metric does it print lpcm.
  const char* perUnit = units.metricUnits && !units.lineScreenInInches ? "lpcm" : "lpi";
  const image::AdjustedSize adjusted = image::AdjustedSizeFor(source, lineScreen);
  std::printf("from file: %g x %g %s at %g %s\n", source.width, source.height, unit,
              source.lineScreen, perUnit);
  std::printf("adjust to: %g x %g %s at %g %s\n", adjusted.width, adjusted.height, unit, lineScreen,
              perUnit);
  // Both size lines reach the terminal before anything AdjustFile writes or asks.
  std::fflush(stdout);
  // Only kAdjusted counts as success. A declined question or any other outcome gives kExitFailed.
  return image::AdjustFile(platform, platform::Owner{}, source, lineScreen) ==
                 image::AdjustOutcome::kAdjusted
             ? kExitOk
             : kExitFailed;
}

// Registers the command under the name "adjust" during static initialisation.
const CommandRegistration kAdjust("adjust", RunAdjust);

}  // namespace
}  // namespace vexa::cli
