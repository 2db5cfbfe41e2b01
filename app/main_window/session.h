// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window's controllers share: the settings, the image list,
// the last result, the recent projects and the project name. One object per
// main window; the controllers keep a reference to it.
#pragma once

#include <string>

#include "core/job_driver.h"
#include "core/options_file.h"
#include "core/recent_projects.h"
#include "image/format_plugins.h"
#include "image/image_list.h"
#include "platform/platform.h"

namespace vexa::app {

struct Session {
  Session(core::OptionsState& options, platform::Platform& platform, std::string programFolder,
          std::string settingsFolder)
      : options(options),
        platform(platform),
        plugins(platform, programFolder),
        programFolder(std::move(programFolder)),
        settingsFolder(std::move(settingsFolder)) {}

  core::OptionsState& options;
  platform::Platform& platform;
  image::FormatPlugins plugins;
  std::string programFolder;   ///< ends with "/" (or empty)
  std::string settingsFolder;  ///< holds USER.cfg and HIST.dat, ends with "/"
  platform::Owner owner{};     ///< the main window, for messages and dialogs

  image::ImageList list;
  core::JobResult result;  ///< count 0: no result
  core::RecentProjects recent;
  std::string projectName;  ///< the open project's path; empty for none

  std::uint16_t mode() const { return options.working.productMode; }
  bool mode3D() const { return (mode() & core::kMode3D) != 0; }
  bool barrierMode() const { return (mode() & core::kModeBarrier) != 0; }
};

}  // namespace vexa::app
