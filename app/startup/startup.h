// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start, from the command line to the moment the main window
// can be built: the resource module, the check that the main window's layout
// can be created, the options, and the desktop registration.
#pragma once

#include <QStringList>
#include <optional>
#include <string>

#include "app/startup/language_module.h"
#include "core/options_file.h"
#include "platform/platform.h"

namespace vexa::app {

/// What the main window needs from the start.
struct StartupResult {
  std::string programPath;                   ///< the running executable
  std::string programFolder;                 ///< its folder, ending with "/"
  std::string settingsFolder;                ///< where USER.cfg and HIST.dat live, ending with "/"
  std::optional<std::string> projectToOpen;  ///< the first argument, opened at first paint
  LanguageModuleSelection language;
};

/// Runs the start-up steps in order with `arguments` (QCoreApplication::arguments(),
/// the program first). Fills `options` from USER.cfg (defaults when unusable)
/// and enters the stored working folder. Returns nullopt after message 8/7
/// when the main window's layout cannot be built: the program then ends
/// without a window.
std::optional<StartupResult> Start(platform::Platform& platform, const QStringList& arguments,
                                   core::OptionsState& options);

}  // namespace vexa::app
