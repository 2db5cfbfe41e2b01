// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

int RunInfo(const Context& context, const std::vector<std::string>& args);

}  // namespace vexa::cli
