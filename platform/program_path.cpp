// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_path.h"

#include <unistd.h>

#include <cctype>

namespace vexa::platform {

// The opening quote is skipped and the closing one is consumed. For example, `"/opt/my app/vexa"
// -q` gives the path `/opt/my app/vexa` and the rest `-q`. A quote that never closes makes the
// whole remainder the path, and nothing follows.
std::optional<std::string_view> SplitCommandLine(std::string_view commandLine,
                                                 std::string& programPath) {
  std::size_t pos = 0;
  if (!commandLine.empty() && commandLine.front() == '"') {
    std::size_t close = commandLine.find('"', 1);
    programPath = std::string(commandLine.substr(1, close == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : close - 1));
    pos = close == std::string_view::npos ? commandLine.size() : close + 1;
  } else {
    while (pos < commandLine.size() &&
           !std::isspace(static_cast<unsigned char>(commandLine[pos]))) {
      ++pos;
    }
    programPath = std::string(commandLine.substr(0, pos));
  }
  // Longer paths are cut to 511 bytes, so a 600-byte path keeps its first 511.
  if (programPath.size() > kMaxPathLength) programPath.resize(kMaxPathLength);
  while (pos < commandLine.size() && std::isspace(static_cast<unsigned char>(commandLine[pos]))) {
    ++pos;
  }
  // Trailing white space alone counts as nothing following.
  if (pos >= commandLine.size()) return std::nullopt;
  return commandLine.substr(pos);
}

std::string ProgramFolder(std::string_view programPath) {
  std::size_t slash = programPath.rfind('/');
  // A bare name such as `vexa` gives an empty folder.
  if (slash == std::string_view::npos) return {};
  // `/usr/bin/vexa` gives `/usr/bin/`, keeping the slash.
  return std::string(programPath.substr(0, slash + 1));
}

std::string RunningProgramPath(std::string_view fallback) {
  char buffer[4096];
  // readlink writes no terminating zero, so the string is built from the returned length `n`.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string(fallback);
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace vexa::platform
