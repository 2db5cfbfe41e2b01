// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli compose: a 3D job from layer files and flags, run as the Process
// button runs it, or saved as a .v3d project that `process` and the desktop
// open as the same job.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/compose_arguments.h"
#include "core/options_file.h"
#include "core/project_file.h"
#include "core/recent_projects.h"
#include "image/image_list.h"

namespace vexa::cli {
namespace {

// Printed by --help and passed to Usage after every argument error.
constexpr const char* kForm =
    "compose [LAYER FLAGS] LAYER... [--new-image LAYER...] [--anim FRAME... --end-anim]\n"
    "       (-o OUT.tif | --save-project P.v3d) [--views N] [--forward F] [--rear R]\n"
    "       [--free-order | --no-free-order] [--view-files BASE | --no-view-files]\n"
    "       [answers and settings flags of interlace]";

constexpr const char* kHelp =
    "Composes the views of a 3D scene from its layers and interlaces them, as the\n"
    "Process button does in 3D mode. Layers are listed from the back to the front.\n"
    "\n"
    "Scene:\n"
    "  --new-image          the layers after it form the next 3D image\n"
    "  --anim ... --end-anim\n"
    "                       an animation object: the files between are its frames,\n"
    "                       spread over the views (each frame takes layer flags too)\n"
    "\n"
    "Layer flags (before the file they apply to):\n"
    "  --depth PCT          fixed depth, 0 rear plane .. 100 front plane, in steps of 0.1\n"
    "  --parallax P         fixed depth whose total shift over the views is P (inches,\n"
    "                       cm with --cm), -rear .. forward; 0 stays in place\n"
    "  --zero-lock          fixed depth, drawn unshifted in every view\n"
    "  --depth-map          depth from the companion NAME-depth.EXT (8-bit grey, white nearest)\n"
    "  --scaled BACK:FORWARD\n"
    "                       depth map values 0 .. 255 spread from BACK to FORWARD percent\n"
    "  --mask               transparency from the companion NAME-mask.EXT (black keeps)\n"
    "  --alpha              transparency from the file's alpha channel\n"
    "  --key RRGGBB|C,M,Y,K pixels of this colour are transparent\n"
    "  --variation          with --key: colours within about 2% are transparent too\n"
    "  --variable           with --mask or --alpha: graded transparency\n"
    "  --invert             with --mask or --alpha: swap opaque and transparent\n"
    "  Without flags a layer takes a mask, else its alpha channel, else the key colour\n"
    "  black, and a depth map when one is found; depths not given are spaced evenly\n"
    "  between the layers placed with --depth (the rear and front planes at the ends).\n"
    "  The back layer of each 3D image is opaque and takes no transparency flag.\n"
    "\n"
    "Job:\n"
    "  -o OUT.tif           the interlaced output\n"
    "  --save-project P.v3d save the job as a project (without -o nothing is processed)\n"
    "  --views N            views per 3D image, 2 or more\n"
    "  --forward F, --rear R\n"
    "                       travel of a front-plane and a rear-plane point over all views\n"
    "                       (inches, cm with --cm)\n"
    "  --free-order         layers keep their depths whatever their order\n"
    "  --no-free-order      depths follow the order of the layers (when saved otherwise)\n"
    "  --view-files BASE    write each view as BASE000.tif, BASE001.tif ... first; a\n"
    "                       project keeps the switch, not BASE (then: outputNNN.tif\n"
    "                       beside the first layer)\n"
    "  --no-view-files      no view files (when the saved options ask for them)\n"
    "  --settings DIR --aspect MODE --enhance LEVEL --crop 1..6 --engine auto|memory|stream\n"
    "  --yes --quiet        the answers, as for interlace\n"
    "  --lpi X --width W --height H --cm --lpi-in-inches --resample PPI --marks L,R,T,B\n"
    "  --duty P --invert-focus --separations --invert-separations --no-compression\n"
    "  --separator-colour RRGGBB --barrier\n"
    "                       settings, as for interlace; those not given come from the\n"
    "                       saved options\n";

// The problem is printed first, and the exit code is the one Usage returns.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "vexa-cli compose: %s\n", problem.c_str());
  return Usage(kForm);
}

// A name as the desktop's file dialogs give it: from the root. A name too
// long that way stays as given.
std::string Absolute(const std::string& name) {
  // The error_code overload reports a failure instead of throwing, so the name is then kept as
  // given.
  std::error_code error;
  const std::string full = std::filesystem::absolute(name, error).string();
  return !error && full.size() <= image::kMaxFileName ? full : name;
}

// So a saved project finds its files from any folder, and names inside its
// own folder are stored relative to it.
void MakeNamesAbsolute(std::vector<image::RasterImage>& rows) {
  // Separator and object rows carry labels, not files, so their names are left unchanged; frames
  // are handled the same way as rows.
  auto absolute = [](image::RasterImage& row) {
    if (row.fileType != image::FileType::kSeparatorEntry &&
        row.fileType != image::FileType::kObjectEntry) {
      row.fileName = Absolute(row.fileName);
    }
  };
  for (image::RasterImage& row : rows) {
    absolute(row);
    for (image::RasterImage& frame : row.children) absolute(frame);
  }
}

int RunCompose(const Context& context, const std::vector<std::string>& args) {
  // --help is recognised only as the first argument.
  if (!args.empty() && args[0] == "--help") {
    std::printf("usage: vexa-cli %s\n\n%s", kForm, kHelp);
    return kExitOk;
  }
  // A first pass finds --settings (and any usage error) before the saved
  // options load; the second reads the flags over them.
  std::string settingsDir;
  {
    // The first pass runs over built-in defaults only to find errors and --settings; its settings
    // and rows are then thrown away.
    core::ProcessSettings defaults = core::ZeroSettings();
    core::ApplyDefaults(defaults);
    ComposeJob scan;
    if (std::string problem = ReadComposeArguments(args, defaults, scan); !problem.empty()) {
      return UsageError(problem);
    }
    settingsDir = scan.job.settingsDir;
  }
  core::OptionsState state;
  // The saved options from the chosen folder become the base that the second pass writes over.
  core::LoadOptions(state, core::SettingsFolder(ProgramFolderOf(context), settingsDir), false);
  core::ProcessSettings& settings = state.working;
  ComposeJob job;
  // Same arguments, so only a failure that depends on the loaded options can appear here.
  if (std::string problem = ReadComposeArguments(args, settings, job); !problem.empty()) {
    return UsageError(problem);
  }
  // Done before saving or running, so the project and the job use the same names.
  MakeNamesAbsolute(job.rows);
  PrepareJobPolicy(job.job);
  platform::ConsolePlatform platform(job.job.policy);

  if (!job.saveProject.empty()) {
    image::ImageList list;
    // Each row is moved into the list; if Append fails, the command stops with kExitFailed before
    // anything is saved.
    for (image::RasterImage& row : job.rows) {
      if (list.Append(platform, std::move(row)) != 0) return kExitFailed;
    }
    core::RecentProjects recent;  // a script's saves do not reorder the person's recent list
    std::string projectName;
    // The project path is made absolute as well, falling back to the name as given.
    if (core::SaveProject(platform, platform::Owner{}, Absolute(job.saveProject), settings, list,
                          0, recent, projectName) != 0) {
      return kExitFailed;
    }
    std::printf("%s\n", job.saveProject.c_str());
    // The rows were moved into the list, so they are taken back from it for RunJob.
    job.rows = std::move(list.rows());
  }
  // Read ensures -o or --save-project was given, so without -o the project has been saved and
  // nothing is processed.
  if (job.job.output.empty()) return kExitOk;
  return RunJob(context, job.job, settings, job.rows, 0, platform);
}

// Registered during static initialisation; the table it fills is built on first use.
const CommandRegistration kCompose("compose", RunCompose);

}  // namespace
}  // namespace vexa::cli
