// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli pitch-test: writes the line screen test as a TIFF file, as the
// "Pitch Test" dialog does with "Print to File" ticked.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "core/options_file.h"
#include "core/process_settings.h"
#include "print/line_screen_test.h"

namespace vexa::cli {
namespace {

// The same form is printed for --help and for every usage error, since each bad argument below
// returns Usage(kForm) at once.
constexpr const char* kForm =
    "pitch-test -o OUT.tif --start L [--accuracy 1|0.1|0.01|0.001] [--dpi 300|600|1200|2400]\n"
    "       [--width W] [--strip-height 0.5|1|2|4] [--bands both|doublet|triplet] [--white]\n"
    "       [--24bit] [--settings DIR] [--quiet]";

constexpr const char* kHelp =
    "Writes eleven test strips whose line screens rise from L in steps of the accuracy\n"
    "(default 0.01), each labelled and holding a black-white band and a black-white-red band.\n"
    "  --start L         line screen of the first strip: lines per inch, or per cm when the\n"
    "                    settings use cm with the line screen per cm\n"
    "  --accuracy A      the step between strips\n"
    "  --dpi D           resolution of the file (default 600)\n"
    "  --width W         width in inches, or cm with metric settings (default 7.5; at least\n"
    "                    2.5 inches)\n"
    "  --strip-height H  height of a strip's pattern, inches (default 0.5)\n"
    "  --bands B         both (default), doublet or triplet\n"
    "  --white           the triplet's third part white instead of red\n"
    "  --24bit           24-bit RGB instead of 4-bit palette\n"
    "  --settings DIR    the folder of USER.cfg (units, output size for the record);\n"
    "                    without it the defaults apply (inches)";

// Sets `index` to the position of `text` in `names` and leaves it untouched when nothing matches.
// Callers cast that position to an enum or shift by it, so each list must keep the enum's order.
bool Choice(const std::string& text, const std::vector<std::string>& names, int& index) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (text == names[i]) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// All flags are parsed before any settings load, so --settings may appear anywhere. Only -o and
// --start are required; every other field keeps the default of the test or file object.
int RunPitchTest(const Context& context, const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--help") {
    std::printf("usage: vexa-cli %s\n%s\n", kForm, kHelp);
    return kExitOk;
  }
  std::string output, settingsDir, text;
  double start = 0;
  bool haveStart = false, quiet = false;
  print::LineScreenTest test;
  print::TestFileOptions file;
  ArgumentReader reader(args);
  while (!reader.Done()) {
    int index = 0;
    if (reader.Flag("-o")) {
      if (!reader.Value(output) || output.empty()) return Usage(kForm);
    } else if (reader.Flag("--start")) {
      // Rejects NaN, infinities, zero and negatives, because the strips rise from this value.
      if (!reader.Value(start) || !std::isfinite(start) || start <= 0) return Usage(kForm);
      haveStart = true;
    } else if (reader.Flag("--accuracy")) {
      if (!reader.Value(text) || !Choice(text, {"1", "0.1", "0.01", "0.001"}, index)) {
        return Usage(kForm);
      }
      test.accuracyDivisor = print::AccuracyDivisor(static_cast<print::Accuracy>(index));
    } else if (reader.Flag("--dpi")) {
      if (!reader.Value(text) || !Choice(text, {"300", "600", "1200", "2400"}, index)) {
        return Usage(kForm);
      }
      // Each choice doubles the one before: index 0 gives 300, and index 2 gives 300 << 2 = 1200.
      file.resolution = 300 << index;
    } else if (reader.Flag("--width")) {
      if (!reader.Value(file.width) || !std::isfinite(file.width) || file.width <= 0) {
        return Usage(kForm);
      }
    } else if (reader.Flag("--strip-height")) {
      if (!reader.Value(text) || !Choice(text, {"0.5", "1", "2", "4"}, index)) return Usage(kForm);
      test.stripHeight = static_cast<print::StripHeight>(index);
    } else if (reader.Flag("--bands")) {
      if (!reader.Value(text) || !Choice(text, {"both", "doublet", "triplet"}, index)) {
        return Usage(kForm);
      }
      test.bands = static_cast<print::TestBands>(index);
    } else if (reader.Flag("--white")) {
      test.whiteInsteadOfRed = true;
    } else if (reader.Flag("--24bit")) {
      file.twentyFourBit = true;
    } else if (reader.Flag("--settings")) {
      if (!reader.Value(settingsDir) || settingsDir.empty()) return Usage(kForm);
    } else if (reader.Flag("--quiet")) {
      quiet = true;
    } else {
      return Usage(kForm);
    }
  }
  // A given --start is always positive, but haveStart still separates "not given" from the initial
  // 0.
  if (output.empty() || !haveStart) return Usage(kForm);

  core::OptionsState state = CommandOptions(context, settingsDir);
  test.startLineScreen = start;
  // Whether --start counts lines per cm comes from the loaded settings, not from any flag.
  test.perCentimetre = print::PerCentimetre(state.working);
  // "Just Doublet" has no triplet whose colour the box could change.
  if (test.bands == print::TestBands::kDoublet) test.whiteInsteadOfRed = false;

  platform::ConsolePolicy policy;
  policy.quiet = quiet;
  platform::ConsolePlatform platform(policy);
  // The loaded settings also go into the file's record. Any nonzero status becomes the failure
  // exit.
  if (print::WriteTestFile(platform, platform::Owner{}, test, file, state.working, output) != 0) {
    return kExitFailed;
  }
  return kExitOk;
}

const CommandRegistration kPitchTest("pitch-test", RunPitchTest);

}  // namespace
}  // namespace vexa::cli
