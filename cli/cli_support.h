// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces every vexa-cli command shares: argument reading and the
// program's folder, where the format plug-ins live.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/options_file.h"
#include "platform/console/console_platform.h"

namespace vexa::cli {

/// Walks the arguments of one command in order.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}
  bool Done() const { return next_ >= args_.size(); }
  /// Consumes `name` when it is the next argument.
  bool Flag(const char* name);
  /// Consumes the value after a flag; false when there is none.
  bool Value(std::string& value);
  bool Value(double& value);
  bool Value(int& value);
  /// Consumes a positional argument into an empty `value`; false for an
  /// unknown flag or a second value.
  bool Positional(std::string& value);
  /// The argument just read or about to be read, for messages.
  const std::string& Current() const;

 private:
  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
};

/// Prints "usage: vexa-cli <form>" and returns the usage exit code.
int Usage(const char* form);

/// The folder of the running vexa-cli, ending with "/".
std::string ProgramFolderOf(const Context& context);

/// The options a utility command works with: USER.cfg of `settingsDir`
/// (--settings) when one is named, else the built-in defaults, so a script
/// gets the same result on every machine unless it asks otherwise.
core::OptionsState CommandOptions(const Context& context, const std::string& settingsDir);

}  // namespace vexa::cli
