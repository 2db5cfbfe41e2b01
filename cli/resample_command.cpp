// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli resample: writes an output file again at another resolution by
// nearest-pixel sampling, keeping its record, as "Resample File" does.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "core/options_file.h"
#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "image/resample_file.h"

namespace vexa::cli {
namespace {

constexpr const char* kForm = "resample FILE.tif --ppi P -o OUT.tif [--settings DIR] [--quiet]";

constexpr const char* kHelp =
    "Writes OUT.tif with the pixels of FILE.tif sampled to P pixels per inch (nearest\n"
    "pixel), with FILE.tif's processing record. Pictures of up to 8 bits become 8-bit grey,\n"
    "up to 24 bits 24-bit RGB, deeper ones 32-bit.\n"
    "  --ppi P          the new resolution, pixels per inch\n"
    "  -o OUT.tif       the file to write\n"
    "  --settings DIR   the folder of USER.cfg (compression); without it the defaults\n"
    "  --quiet          no progress bar";

// FILE, --ppi and -o are required, and any unknown flag or missing value gives the usage exit. The
// settings are loaded only for the compression choice.
int RunResample(const Context& context, const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--help") {
    std::printf("usage: vexa-cli %s\n%s\n", kForm, kHelp);
    return kExitOk;
  }
  std::string file, output, settingsDir;
  double ppi = 0;
  bool havePpi = false, quiet = false;
  ArgumentReader reader(args);
  while (!reader.Done()) {
    if (reader.Flag("--ppi")) {
      // NaN, infinities, zero and negatives are rejected, so havePpi alone marks a usable value.
      if (!reader.Value(ppi) || !std::isfinite(ppi) || ppi <= 0) return Usage(kForm);
      havePpi = true;
    } else if (reader.Flag("-o")) {
      if (!reader.Value(output) || output.empty()) return Usage(kForm);
    } else if (reader.Flag("--settings")) {
      if (!reader.Value(settingsDir) || settingsDir.empty()) return Usage(kForm);
    } else if (reader.Flag("--quiet")) {
      quiet = true;
    } else if (!reader.Positional(file)) {
      return Usage(kForm);
    }
  }
  if (file.empty() || output.empty() || !havePpi) return Usage(kForm);

  core::OptionsState state = CommandOptions(context, settingsDir);

  platform::ConsolePolicy policy;
  policy.quiet = quiet;
  policy.saveFileName = output;  // the answer to the save dialog
  platform::ConsolePlatform platform(policy);
  image::FormatPlugins plugins(platform, ProgramFolderOf(context));
  image::ResampleSource source;
  // Any nonzero status from loading ends the command before anything is written.
  if (image::LoadResampleSource(platform, plugins, platform::Owner{}, file, source) != 0) {
    return kExitFailed;
  }
  // The size line appears only when ResampledSizeFor yields a value; resampling goes ahead either
  // way. Flushing sends the line out before the resampling's own output.
  if (auto size = image::ResampledSizeFor(source, ppi)) {
    std::printf("size: %d x %d -> %d x %d pixels\n", source.width, source.height, size->width,
                size->height);
    std::fflush(stdout);
  }
  // Compression stays on unless the loaded settings set noCompression. The output name reaches
  // ResampleFile only through the policy's save answer, not as an argument.
  return image::ResampleFile(platform, plugins, platform::Owner{}, source, ppi,
                             state.working.noCompression == 0) == 0
             ? kExitOk
             : kExitFailed;
}

const CommandRegistration kResample("resample", RunResample);

}  // namespace
}  // namespace vexa::cli
