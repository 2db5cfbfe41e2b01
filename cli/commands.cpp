// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

namespace vexa::cli {
namespace {

// A function-local table: registrations run during static initialisation in
// any order, and this is built on first use.
std::map<std::string, CommandFunction>& Table() {
  static std::map<std::string, CommandFunction> table;
  return table;
}

}  // namespace

const std::map<std::string, CommandFunction>& RegisteredCommands() { return Table(); }

CommandRegistration::CommandRegistration(const char* name, CommandFunction run) {
  Table()[name] = run;
}

}  // namespace vexa::cli
