// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menu bar (menu 141), built from one table of command
// ids and texts. Every item sends its command id to one dispatcher; the
// recent projects and the texts that name the mode are filled in at run time.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "core/recent_projects.h"

class QAction;
class QMenu;
class QMenuBar;

namespace vexa::app {

/// Command ids of menu 141 and of the buttons that share them.
enum MenuCommand : int {
  kCmdSaveProject = 32771,
  kCmdToggle3D = 32772,
  kCmdOpenProject = 32773,
  kCmdHelpIndex = 32774,
  kCmdAbout = 32775,
  kCmdOptions = 32776,
  kCmdCalcInput = 32778,
  kCmdCalcOutput = 32779,
  kCmdLineScreenTest = 32780,
  kCmdToggleBarrier = 32781,
  kCmdAlignment = 32782,
  kCmdPrintFile = 32783,
  kCmdAdjustFile = 32784,
  kCmdResampleFile = 32785,
  kCmdResetOptions = 32786,
};

/// One row of the menu table: a command and its text; command 0 is a separator.
struct MenuItemDefinition {
  int command;
  const char* text;
};
struct MenuDefinition {
  const char* title;
  std::vector<MenuItemDefinition> items;
};
/// The menus in order. The Project menu's third item is the recent-projects
/// sub-menu (command RecentProjects::kPlaceholderCommand stands for it).
const std::vector<MenuDefinition>& Menu141Table();

class Menu141 {
 public:
  using Dispatcher = std::function<void(int command)>;

  /// Fills `bar` from the table. Commands in `handled` are enabled; the rest
  /// (dialogs this program does not offer yet) stay greyed. `dispatch`
  /// receives the command of every item chosen, recent projects included.
  Menu141(QMenuBar* bar, Dispatcher dispatch, const std::vector<int>& handled);

  /// The item of `command`, anywhere in the bar; null when there is none.
  QAction* Action(int command) const;

  /// Rebuilds the recent-projects sub-menu: "&1 path" ... with commands
  /// 32788 + p, or the greyed "None" placeholder while the list is empty.
  void SetRecent(const core::RecentProjects& recent);

  /// Texts that name the mode: "To %s%s" and "&About %s".
  void ApplyMode(std::uint16_t mode);

 private:
  QAction* Add(QMenu* menu, int command, const QString& text);

  Dispatcher dispatch_;
  std::map<int, QAction*> actions_;
  QMenu* recentMenu_ = nullptr;
};

}  // namespace vexa::app
