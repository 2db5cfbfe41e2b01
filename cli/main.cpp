// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli: the engine without windows, for batch work and scripts.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace {

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: vexa-cli COMMAND ...\n"
      "  info FILE [--dump OUT.tif]   show what the readers see in a picture file\n"
      "Exit status: 0 success, 1 failure or cancel, 2 usage.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  std::string_view command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    PrintUsage(stdout);
    return 0;
  }
  vexa::cli::Context context{argv[0]};
  if (command == "info") return vexa::cli::RunInfo(context, args);
  std::fprintf(stderr, "vexa-cli: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
