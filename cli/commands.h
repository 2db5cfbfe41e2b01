// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of vexa-cli. Each lives in its own *_command.cpp and
// registers itself by name, so adding a command touches no shared file.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vexa::cli {

/// What every command knows of the running program.
struct Context {
  const char* argv0;
};

/// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using CommandFunction = int (*)(const Context&, const std::vector<std::string>&);

/// Every registered command by name.
const std::map<std::string, CommandFunction>& RegisteredCommands();

/// Registers a command; use as a namespace-scope object in its source file.
struct CommandRegistration {
  CommandRegistration(const char* name, CommandFunction run);
};

}  // namespace vexa::cli
