// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/job_dialogs.h"
#include "core/job_geometry.h"
#include "depth3d/process_job.h"
#include "depth3d/setup_3d.h"
#include "image/format_plugins.h"

namespace vexa::cli {

// Each call consumes at most one flag at the reader's current position, with its value. It returns
// true for any answer flag even when `bad` is set, so callers must check `bad` before trusting
// `o`.
bool ReadAnswerFlag(ArgumentReader& reader, JobOptions& o, bool& bad) {
  std::string text;
  int number = 0;
  if (reader.Flag("--yes")) {
    o.policy.answerYes = true;
  } else if (reader.Flag("--quiet")) {
    o.policy.quiet = true;
  } else if (reader.Flag("-o")) {
    bad = !reader.Value(o.output);
  } else if (reader.Flag("--settings")) {
    bad = !reader.Value(o.settingsDir);
  } else if (reader.Flag("--aspect")) {
    // If the read fails, `text` stays empty and matches none of the four modes, so `bad` still
    // ends true after the reset below.
    bad = !reader.Value(text);
    static const char* kModes[] = {"quick", "distort", "selected", "same"};
    bad = true;
    // The stored answer is the mode's place in this list, so the order must match the aspect
    // dialog's choices: "selected" answers 2.
    for (int i = 0; i < 4; ++i) {
      if (text == kModes[i]) {
        o.policy.choices[core::kAspectDialog] = i;
        bad = false;
      }
    }
  } else if (reader.Flag("--enhance")) {
    // LEVEL counts from 1 on the command line and from 0 in the dialog, so --enhance 3 answers
    // choice 2.
    bad = !reader.Value(number) || number < 1;
    if (!bad) o.policy.choices[core::kEnhancementDialog] = number - 1;
  } else if (reader.Flag("--crop")) {
    // Accepts 1 to 6 and stores 0 to 5; --crop 5 stores 4, the same value PrepareJobPolicy uses as
    // its default.
    bad = !reader.Value(number) || number < 1 || number > 6;
    if (!bad) o.policy.choices[core::kCropDialog] = number - 1;
  } else if (reader.Flag("--engine")) {
    bad = !reader.Value(text);
    if (text == "auto") o.engine = core::EngineChoice::kAuto;
    else if (text == "memory") o.engine = core::EngineChoice::kMemory;
    else if (text == "stream") o.engine = core::EngineChoice::kStream;
    else bad = true;
  } else {
    return false;
  }
  return true;
}

// Call this only after every flag is read. The emplace calls fill only dialogs that no flag
// answered, and saveFileName copies -o, which process sets to its default beforehand. The aspect
// dialog gets no default answer, only the flag named for it.
void PrepareJobPolicy(JobOptions& o) {
  o.policy.choices.emplace(core::kProcessSetupDialog, 0);
  o.policy.choices.emplace(core::kCropDialog, 4);
  o.policy.choices.emplace(core::kEnhancementDialog, 0);
  o.policy.choiceFlags[core::kAspectDialog] = "--aspect quick|distort|selected|same";
  o.policy.saveFileName = o.output;
}

namespace {

// Expects exactly four comma-separated items, in the order left, right, top, bottom. "1,1,1" fails
// the final count, and a fifth item fails at once. A size must equal a table entry within 1e-9, so
// "0.6" is rejected. "none" stores 8 without looking at the table.
bool ReadMarks(const std::string& text, core::ProcessSettings& s) {
  std::uint8_t* sides[4] = {&s.markLeft, &s.markRight, &s.markTop, &s.markBottom};
  std::stringstream in(text);
  std::string item;
  int i = 0;
  while (std::getline(in, item, ',')) {
    if (i >= 4) return false;
    if (item == "none") {
      *sides[i++] = 8;
      continue;
    }
    char* end = nullptr;
    double size = std::strtod(item.c_str(), &end);
    // strtod must consume the whole item, so trailing text such as "1x" fails.
    if (!end || *end) return false;
    int found = -1;
    for (int k = 0; k < 9; ++k) {
      if (std::fabs(core::kMarkMarginTable[k] - size) < 1e-9) found = k;
    }
    if (found < 0) return false;
    *sides[i++] = static_cast<std::uint8_t>(found);
  }
  return i == 4;
}

}  // namespace

// Like ReadAnswerFlag, this returns true with `bad` set and may already have written the field.
// Interlace catches such values in a first pass that writes into throwaway settings.
bool ReadSettingsFlag(ArgumentReader& reader, core::ProcessSettings& s, bool& bad) {
  double value = 0;
  int number = 0;
  std::string text;
  if (reader.Flag("--lpi")) {
    bad = !reader.Value(value);
    // The value is kept as typed because --cm or --lpi-in-inches may come after --lpi and change
    // the unit it is read in.
    s.lineScreen = s.lineScreenY = value;  // converted once all flags are read
  } else if (reader.Flag("--width")) {
    bad = !reader.Value(s.outputWidth);
  } else if (reader.Flag("--height")) {
    bad = !reader.Value(s.outputHeight);
  } else if (reader.Flag("--cm")) {
    s.metricUnits = 1;
  } else if (reader.Flag("--lpi-in-inches")) {
    s.lineScreenInInches = 1;
  } else if (reader.Flag("--horizontal")) {
    s.verticalInterlace = 0;
  } else if (reader.Flag("--resample")) {
    bad = !reader.Value(s.resamplePpi) || !(s.resamplePpi > 0);
    s.resampleOutput = 1;
  } else if (reader.Flag("--separators")) {
    bad = !reader.Value(number) || number < 1;
    s.useSeparators = 1;
    s.separatorRatio = number;
  } else if (reader.Flag("--blend")) {
    s.separatorBlend = 1;
  } else if (reader.Flag("--separator-colour")) {
    bad = !reader.Value(text) || text.size() != 6 ||
          text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos;
    if (!bad) {
      // Turns RRGGBB into 0x00BBGGRR by swapping the outer bytes: "FF8000" gives 0x0080FF.
      unsigned long rgb = std::strtoul(text.c_str(), nullptr, 16);
      s.separatorColourRgb = static_cast<std::uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) |
                                                        ((rgb & 0xFF) << 16));
    }
  } else if (reader.Flag("--marks")) {
    bad = !reader.Value(text) || !ReadMarks(text, s);
    s.alignmentMarks = 1;
  } else if (reader.Flag("--duty")) {
    bad = !reader.Value(number) || number < 1 || number > 50;
    s.markDutyPercent = number;
  } else if (reader.Flag("--invert-focus")) {
    s.invertOpticalFocus = 1;
  } else if (reader.Flag("--separations")) {
    s.colourSeparations = 1;
  } else if (reader.Flag("--invert-separations")) {
    s.invertSeparations = 1;
  } else if (reader.Flag("--no-compression")) {
    s.noCompression = 1;
  } else if (reader.Flag("--barrier")) {
    // Replaces the whole mode value rather than setting one bit.
    s.productMode = core::kModeBarrier;
  } else {
    return false;
  }
  return true;
}

// The plugins, both dialog objects and the request live on the stack only for the ProcessJob call.
// Engine notes go to stderr. Any nonzero result from ProcessJob means failure; on success the
// written files are listed on stdout.
int RunJob(const Context& context, JobOptions& o, core::ProcessSettings& settings,
           std::vector<image::RasterImage>& rows, int selectedRow, platform::ConsolePlatform& platform) {
  image::FormatPlugins plugins(platform, ProgramFolderOf(context));
  core::PlatformJobDialogs dialogs(platform, platform::Owner{}, false);
  depth3d::PlatformDialogs3D dialogs3D(platform, platform::Owner{}, o.viewBaseName);
  core::JobResult result;
  core::JobRequest request{settings, rows, selectedRow, platform, plugins, dialogs, result};
  request.engine = o.engine;
  request.note = [](const std::string& text) { std::fprintf(stderr, "vexa-cli: %s\n", text.c_str()); };
  request.outputName = o.output;
  if (depth3d::ProcessJob(request, dialogs3D) != 0) return kExitFailed;
  // The files really on disk: with separations, the channel files.
  for (const std::string& name : result.files) std::printf("%s\n", name.c_str());
  return kExitOk;
}

}  // namespace vexa::cli
