// SPDX-License-Identifier: GPL-3.0-or-later
// The user's saved options (USER.cfg) and the working settings copied from them.
#pragma once

#include <string>
#include <string_view>

#include "core/process_settings.h"
#include "platform/platform.h"

namespace vexa::core {

/// The two copies of the settings record. Both start zero-filled.
struct OptionsState {
  ProcessSettings saved{};    ///< the user's defaults, kept in USER.cfg
  ProcessSettings working{};  ///< what every job reads and the job dialogs change
};

inline constexpr const char* kOptionsFileName = "USER.cfg";

/// The folder that holds USER.cfg and HIST.dat, ending with "/".
/// `overrideFolder` when given (vexa-cli --settings); else the program's folder
/// when USER.cfg is there (a portable copy); else $XDG_CONFIG_HOME/vexa/, by
/// default ~/.config/vexa/.
std::string SettingsFolder(std::string_view programFolder, std::string_view overrideFolder);

/// Reads "<folder>USER.cfg" into the saved options: up to 1184 bytes over what
/// they held. A missing, short or foreign file (wrong magic) gets the defaults,
/// and fields without a default keep what was read. The working settings
/// become a copy. With `enterWorkingFolder`, a readable file's stored folder
/// becomes the current folder (the desktop's file dialogs open there); a
/// folder that no longer exists is ignored. Never fails.
void LoadOptions(OptionsState& state, std::string_view folder, bool enterWorkingFolder);

/// Stores the current folder in the saved options and writes them to
/// "<folder>USER.cfg". The record goes to a temporary file in the same folder
/// that replaces USER.cfg only once completely written, so a crash or a full
/// disk never leaves a torn record. On failure: message 228/229 with the
/// path, USER.cfg untouched, result 1. Result 0 on success.
int SaveOptions(platform::Platform& platform, OptionsState& state, std::string_view folder);

/// Defaults into the saved options, copied over the working settings; the
/// working product mode is kept. Nothing is written to disk.
void ResetOptions(OptionsState& state);

}  // namespace vexa::core
