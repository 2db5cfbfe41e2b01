// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/menu_141.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "app/main_window/product_mode.h"
#include "resources/text_services.h"

namespace vexa::app {
namespace {

constexpr int kToModeText = 171;  // "To %s%s"
constexpr int kAboutText = 183;   // "&About %s"

QString ToQ(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Built once, on the first call. Command 0 rows become separators, and the placeholder row becomes
// the recent-projects sub-menu.
const std::vector<MenuDefinition>& Menu141Table() {
  static const std::vector<MenuDefinition> table = {
      {"&Project",
       {{kCmdSaveProject, "&Save..."},
        {kCmdOpenProject, "&Open..."},
        {core::RecentProjects::kPlaceholderCommand, "&Recent Projects"},
        {0, nullptr},
        {kCmdToggle3D, "To %s%s"},
        {kCmdToggleBarrier, "To %s%s"}}},
      {"&Utilities",
       {{kCmdOptions, "&Options..."},
        {kCmdAlignment, "&Alignment Settings..."},
        {kCmdResetOptions, "Reset to &Default Settings"},
        {0, nullptr},
        {kCmdCalcInput, "Calc &Input..."},
        {kCmdCalcOutput, "&Calc Output..."},
        {0, nullptr},
        {kCmdLineScreenTest, "&Print Line Screen Test..."},
        {kCmdPrintFile, "Print &File..."},
        {kCmdAdjustFile, "A&djust File Linescreen..."},
        {kCmdResampleFile, "&Resample File..."}}},
      {"&Help", {{kCmdHelpIndex, "&Help Index..."}, {kCmdAbout, "&About %s"}}},
  };
  return table;
}

Menu141::Menu141(QMenuBar* bar, Dispatcher dispatch, const std::vector<int>& handled)
    : dispatch_(std::move(dispatch)) {
  for (const MenuDefinition& menuDefinition : Menu141Table()) {
    // Items are added in table order, so the bar matches the table exactly.
    QMenu* menu = bar->addMenu(QString::fromUtf8(menuDefinition.title));
    for (const MenuItemDefinition& item : menuDefinition.items) {
      if (item.command == 0) {
        menu->addSeparator();
      } else if (item.command == core::RecentProjects::kPlaceholderCommand) {
        recentMenu_ = menu->addMenu(QString::fromUtf8(item.text));
      } else {
        QAction* action = Add(menu, item.command, QString::fromUtf8(item.text));
        // Items not in `handled` are created but disabled; the recent items that SetRecent adds
        // are not subject to this.
        action->setEnabled(std::find(handled.begin(), handled.end(), item.command) !=
                           handled.end());
      }
    }
  }
  // Starts from an empty list, so the greyed "None" shows until the owner passes the loaded
  // entries.
  SetRecent(core::RecentProjects());
}

QAction* Menu141::Add(QMenu* menu, int command, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setData(command);
  // The action is the context object, so the connection goes when the action is deleted.
  QObject::connect(action, &QAction::triggered, action, [this, command] { dispatch_(command); });
  // A later Add with the same command replaces the map entry; Action returns the newest.
  actions_[command] = action;
  return action;
}

QAction* Menu141::Action(int command) const {
  auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

void Menu141::SetRecent(const core::RecentProjects& recent) {
  // The chosen entry may be the one whose signal is running now: take the old
  // items out and let the event loop delete them.
  for (QAction* action : recentMenu_->actions()) {
    // Each recent item is found in the map by the command stored in its data, so no stale pointer
    // stays in actions_.
    actions_.erase(action->data().toInt());
    recentMenu_->removeAction(action);
    action->deleteLater();
  }
  if (recent.empty()) {
    QAction* none =
        Add(recentMenu_, core::RecentProjects::kPlaceholderCommand, QStringLiteral("None"));
    none->setEnabled(false);
    return;
  }
  for (std::size_t p = 0; p < recent.size(); ++p) {
    // Entry p gets CommandOf(p), which RunCommand maps back to the project through the recent
    // range.
    Add(recentMenu_, core::RecentProjects::CommandOf(p), ToQ(recent.MenuText(p)));
  }
}

void Menu141::ApplyMode(std::uint16_t mode) {
  // Both toggle items fill "To %s%s" with an empty first part and the mode name; the About text
  // uses form 1 of the name.
  Action(kCmdToggle3D)->setText(ToQ(resources::FormatText(kToModeText, "", ModeName(mode, 3))));
  Action(kCmdToggleBarrier)
      ->setText(ToQ(resources::FormatText(kToModeText, "", ModeName(mode, 2))));
  Action(kCmdAbout)->setText(ToQ(resources::FormatText(kAboutText, ModeName(mode, 1))));
}

}  // namespace vexa::app
