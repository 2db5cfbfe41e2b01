// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built vexa-cli as a user's script would and captures what it says.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fixture_images.h"

namespace vexa::testing {

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Wraps s in single quotes for the shell and turns each ' into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Exit code is -1 when the shell ends by a signal instead of exiting. Both streams go to files in
// a fresh temp folder, and stdin is /dev/null so a prompt cannot wait for input.
inline CliResult RunCli(const std::string& arguments) {
  TempFolder capture;
  const std::string out = capture.File("out.txt"), err = capture.File("err.txt");
  const std::string command = Quote(std::string(VEXA_BIN_DIR) + "/vexa-cli") + " " + arguments +
                              " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
  int status = std::system(command.c_str());
  CliResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Reads the whole file; a file that cannot be opened yields an empty string.
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

}  // namespace vexa::testing
