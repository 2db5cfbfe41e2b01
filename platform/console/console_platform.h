// SPDX-License-Identifier: GPL-3.0-or-later
// The platform of vexa-cli: messages on stderr as "CAPTION: TEXT", questions
// answered by the policy the command line set, progress as a bar on a terminal.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "platform/platform.h"

namespace vexa::platform {

struct ConsolePolicy {
  bool answerYes = false;  ///< --yes: Yes (and OK) to every question; otherwise No (Cancel)
  bool quiet = false;      ///< --quiet: no progress bar
  /// Preset answers for choices, by dialog id (--aspect, --crop, --enhance ...).
  std::map<int, int> choices;
  /// The flag that answers a choice, by dialog id, named when it is missing.
  std::map<int, std::string> choiceFlags;
  /// The name a save dialog answers with (-o), empty for none.
  std::string saveFileName;
};

class ConsolePlatform : public Platform {
 public:
  explicit ConsolePlatform(ConsolePolicy policy, std::FILE* err = stderr);
  ~ConsolePlatform() override;

  ConsolePolicy& policy() { return policy_; }

  Button ShowMessageBox(Owner owner, const Message& message) override;
  std::optional<int> Choose(Owner owner, const ChoiceRequest& request) override;
  std::optional<std::string> AskSaveFileName(Owner owner, const FileRequest& request) override;
  std::optional<std::vector<std::string>> AskOpenFileNames(Owner owner,
                                                           const FileRequest& request) override;
  std::optional<std::uint32_t> ChooseColour(Owner owner, ColourRequest& request) override;
  std::unique_ptr<ProgressWindow> OpenProgress(Owner owner, int layoutId) override;
  /// Turns a Ctrl-C since the last call into the abort flag.
  void Pump() override;
  /// Says "Cannot Find File!: NAME" and keeps the row as stored.
  MissingFileAnswer AskMissingFile(Owner owner, const std::string& name) override;

 private:
  ConsolePolicy policy_;
  std::FILE* err_;
  bool showBars_;
};

}  // namespace vexa::platform
