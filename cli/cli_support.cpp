// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/program_path.h"

namespace vexa::cli {

// Only an exact match counts, so "--lpi=60" is not recognised as --lpi.
bool ArgumentReader::Flag(const char* name) {
  if (Done() || args_[next_] != name) return false;
  ++next_;
  return true;
}

// Takes the next argument whatever it looks like, even one that starts with "-".
bool ArgumentReader::Value(std::string& value) {
  if (Done()) return false;
  value = args_[next_++];
  return true;
}

// The whole text must parse, so "60x" and "" are refused. strtod also accepts "inf" and "nan",
// which callers must screen out.
bool ArgumentReader::Value(double& value) {
  std::string text;
  if (!Value(text) || text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0';
}

// The value must be whole digits within ±2147483647. INT_MIN itself is refused.
bool ArgumentReader::Value(int& value) {
  std::string text;
  if (!Value(text) || text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (!end || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

// A lone "-" is accepted as a value. Longer arguments that start with "-" are treated as unknown
// flags and refused.
bool ArgumentReader::Positional(std::string& value) {
  if (Done() || !value.empty()) return false;
  const std::string& arg = args_[next_];
  if (arg.size() > 1 && arg[0] == '-') return false;
  value = arg;
  ++next_;
  return true;
}

// The static empty string keeps the returned reference valid once every argument has been read.
const std::string& ArgumentReader::Current() const {
  static const std::string kNone;
  return next_ < args_.size() ? args_[next_] : kNone;
}

int Usage(const char* form) {
  std::fprintf(stderr, "usage: vexa-cli %s\n", form);
  return kExitUsage;
}

std::string ProgramFolderOf(const Context& context) {
  return platform::ProgramFolder(platform::RunningProgramPath(context.argv0));
}

// With no folder, the defaults fill `saved` and are copied to `working`. Otherwise the folder is
// resolved against the program's folder before USER.cfg is loaded.
core::OptionsState CommandOptions(const Context& context, const std::string& settingsDir) {
  core::OptionsState state;
  if (settingsDir.empty()) {
    core::ApplyDefaults(state.saved);
    state.working = state.saved;
  } else {
    core::LoadOptions(state, core::SettingsFolder(ProgramFolderOf(context), settingsDir), false);
  }
  return state;
}

}  // namespace vexa::cli
