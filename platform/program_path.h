// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own path and folder, taken apart from a command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::platform {

/// The longest path the program keeps, in bytes (paths live in 512-byte buffers).
inline constexpr std::size_t kMaxPathLength = 511;

/// Splits a command line into the program path and the rest. A line that
/// begins with a double quote takes the program path up to the next double
/// quote (quotes dropped); otherwise up to the first white space. The path is
/// stored in `programPath`; the result is the text after the white space that
/// follows it, or nullopt when nothing follows.
std::optional<std::string_view> SplitCommandLine(std::string_view commandLine,
                                                 std::string& programPath);

/// The folder of a program path, ending with "/": the path cut directly behind
/// its last "/". A path without any "/" gives an empty folder (the current one).
std::string ProgramFolder(std::string_view programPath);

/// The path of the running executable (/proc/self/exe), or `fallback` when
/// the system cannot tell.
std::string RunningProgramPath(std::string_view fallback);

}  // namespace vexa::platform
