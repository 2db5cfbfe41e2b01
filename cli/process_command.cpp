// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli process: runs a project exactly as the Process button would, with
// the project's own settings.
#include <cstdio>

#include "cli/job_options.h"
#include "core/options_file.h"
#include "core/project_file.h"
#include "core/recent_projects.h"
#include "image/image_list.h"

namespace vexa::cli {
namespace {

constexpr const char* kForm =
    "process PROJECT [-o OUT.tif] [--settings DIR] [--aspect quick|distort|selected|same]\n"
    "       [--enhance LEVEL] [--crop 1..6] [--engine auto|memory|stream] [--yes] [--quiet]";

// Replaces an extension after the last '/' with .tif, or appends .tif when there is none.
// "work/a.v3d" gives "work/a.tif", and "work.d/a" gives "work.d/a.tif". Only '/' counts as a
// separator.
std::string DefaultOutput(const std::string& project) {
  const std::size_t slash = project.rfind('/');
  const std::size_t dot = project.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    return project.substr(0, dot) + ".tif";
  }
  return project + ".tif";
}

// Accepts only answer flags and the project path; settings flags are not read, so the job runs
// with the settings the project opens with.
int RunProcess(const Context& context, const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--help") {
    std::printf("usage: vexa-cli %s\nThe result goes to OUT, by default the project's name with .tif.\n",
                kForm);
    return kExitOk;
  }
  JobOptions options;
  std::string project;
  ArgumentReader reader(args);
  bool bad = false;
  while (!reader.Done()) {
    if (ReadAnswerFlag(reader, options, bad)) {
      if (bad) return Usage(kForm);
      continue;
    }
    if (!reader.Positional(project)) return Usage(kForm);
  }
  if (project.empty()) return Usage(kForm);
  // This must be set before PrepareJobPolicy, which copies it as the save dialog's answer.
  if (options.output.empty()) options.output = DefaultOutput(project);
  PrepareJobPolicy(options);

  platform::ConsolePlatform platform(options.policy);
  core::OptionsState state;
  // The saved options load first, as the base the project is opened into; OpenProject then fills
  // `list` and `state`.
  core::LoadOptions(state, core::SettingsFolder(ProgramFolderOf(context), options.settingsDir), false);
  image::ImageList list;
  core::RecentProjects recent;  // a script's runs do not reorder the person's recent list
  std::string projectName;
  if (core::OpenProject(platform, platform::Owner{}, project, list, state, recent, projectName) != 0) {
    return kExitFailed;
  }
  // The selected row comes from the settings the project loaded.
  return RunJob(context, options, state.working, list.rows(), state.working.selectedRow, platform);
}

const CommandRegistration kProcess("process", RunProcess);

}  // namespace
}  // namespace vexa::cli
