// SPDX-License-Identifier: GPL-3.0-or-later
// The project commands of the main window: Open, Save, the recent projects
// and projects dropped or named on the command line.
#pragma once

#include <functional>
#include <string>

#include "app/main_window/session.h"

namespace vexa::app {

class ProjectController {
 public:
  /// `rowAdded` shows the list as it grows while a project opens;
  /// `opened` runs after every open attempt (the settings, the mode and the
  /// recent list may all have changed, even when the open failed).
  ProjectController(Session& session, std::function<void()> rowAdded, std::function<void()> opened);

  /// Asks for a project file and opens it.
  void Open();
  /// Opens the project at `path`. Result 0, or 1 after the failure was reported.
  int OpenPath(const std::string& path);
  /// The recent-project command `command` (32788 ...).
  void OpenRecent(int command);
  /// Asks for a name and saves the list and working settings there.
  void Save(int selectedRow);

 private:
  Session& session_;
  std::function<void()> rowAdded_;
  std::function<void()> opened_;
};

}  // namespace vexa::app
