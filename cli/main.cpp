// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli: the engine without windows, for batch work and scripts.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/commands.h"

namespace {

// The forms of every command of the contract; only those built in are shown.
constexpr std::pair<const char*, const char*> kForms[] = {
    {"process", "  process PROJECT [-o OUT.tif] [--settings DIR] [answers]\n"},
    {"interlace", "  interlace IMAGE... -o OUT.tif [answers] [settings flags]\n"},
    {"compose",
     "  compose [LAYER FLAGS] LAYER... [--new-image ...] [--anim FRAME... --end-anim]\n"
     "          (-o OUT.tif | --save-project P.v3d) [3D settings] [answers] [settings flags]\n"},
    {"pitch-test",
     "  pitch-test -o OUT.tif --start L [--accuracy A] [--dpi D] [--width W]\n"
     "             [--strip-height H] [--bands both|doublet|triplet] [--white] [--24bit]\n"},
    {"adjust", "  adjust FILE.tif --lpi L [--yes]\n"},
    {"resample", "  resample FILE.tif --ppi P -o OUT.tif\n"},
    {"info", "  info FILE [--dump OUT.tif]\n"},
    {"print", "  print FILE.tif [--printer NAME | --pdf OUT.pdf] [--lpi L]\n"},
};

void PrintUsage(std::FILE* out) {
  std::fputs("usage: vexa-cli COMMAND ...\n", out);
  const auto& commands = vexa::cli::RegisteredCommands();
  for (const auto& [name, form] : kForms) {
    if (commands.count(name)) std::fputs(form, out);
  }
  std::fputs("Run a command with --help for its flags.\n"
             "Exit status: 0 success, 1 failure or cancel, 2 usage.\n",
             out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return vexa::cli::kExitUsage;
  }
  std::string_view command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    PrintUsage(stdout);
    return vexa::cli::kExitOk;
  }
  vexa::cli::Context context{argv[0]};
  const auto& commands = vexa::cli::RegisteredCommands();
  if (auto it = commands.find(std::string(command)); it != commands.end()) {
    // The engine reports the allocations it expects to fail; anything else
    // that runs out of memory still ends with a message, not an abort.
    try {
      return it->second(context, args);
    } catch (const std::bad_alloc&) {
      std::fputs("ERROR!: Out of Memory! The command needed more memory than the system gave.\n",
                 stderr);
      return vexa::cli::kExitFailed;
    }
  }
  std::fprintf(stderr, "vexa-cli: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return vexa::cli::kExitUsage;
}
