// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the image list, the buttons and menu 141. It is a shell:
// each command goes to the list, job or project controller or to a dialog
// class; this class only wires them together and owns the life cycle
// (settings and recent projects saved when it closes).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/main_window/session.h"
#include "core/options_file.h"
#include "platform/platform.h"

class QAction;
class QEventLoop;
class QMainWindow;
class QWidget;

namespace vexa::platform {
class QtPlatform;
}

namespace vexa::app {

class JobController;
class ListController;
class MainFrame;
class Menu141;
class ProjectController;

inline constexpr int kMainWindowLayout = 102;

class MainWindow {
 public:
  /// The desktop program's main window, asking through real windows.
  /// `programFolder` and `settingsFolder` end with "/". `projectToOpen` is
  /// opened once the window has first been painted.
  MainWindow(core::OptionsState& options, std::string programFolder, std::string settingsFolder,
             std::optional<std::string> projectToOpen);
  /// The same, asking through `platform` (which must outlive the window).
  MainWindow(core::OptionsState& options, std::string programFolder, std::string settingsFolder,
             std::optional<std::string> projectToOpen, platform::Platform& platform);
  /// Saves USER.cfg and HIST.dat when the window was not closed before.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  /// Shows the window and returns when it has been closed (Exit or the
  /// window's close button). Result 0.
  int Run();

  /// Runs a menu command (the ids of menu 141 and the recent projects).
  /// Refused while another command runs.
  void Command(int command);

  /// Whether a command is running. Meanwhile the window takes no other
  /// command: a job pumps events so its progress window's Cancel works, and
  /// the buttons, menus, list, drops and closing must not reach the list or
  /// the settings the job is reading. The job's own windows stay usable.
  bool busy() const { return busy_; }

  /// The top-level window, its loaded layout 102 and the menu items (tests
  /// drive the controls by id).
  QMainWindow* window() const;
  QWidget* layout() const { return root_; }
  QAction* MenuAction(int command) const;
  const Session& session() const { return session_; }

 private:
  MainWindow(core::OptionsState& options, std::string programFolder, std::string settingsFolder,
             std::optional<std::string> projectToOpen, std::unique_ptr<platform::QtPlatform> owned,
             platform::Platform* platform);

  void ConnectButtons();
  void RunCommand(int command);
  void RebuildMenus();
  void AfterProjectOpened();
  void SwitchMode(std::uint16_t mode);
  void ShowOptions();
  void ShowAlignmentSettings();
  void CalcOutput();
  void UpdateMenus();
  void ShowFileInfo();
  void ShowTransparency();
  void ShowAbout();
  void ShowHelpIndex();
  void FirstPaint();
  void Close();

  /// How a command treats the window while it runs.
  enum class While {
    kDialog,  ///< modal windows keep the person away; other commands are refused
    kJob,     ///< it pumps events: the list, buttons and menus are also disabled
  };
  /// Runs `action` as the one command of the moment; does nothing while
  /// another runs.
  void Perform(While kind, const std::function<void()>& action);

  std::unique_ptr<platform::QtPlatform> ownedPlatform_;
  Session session_;
  std::optional<std::string> projectToOpen_;
  std::unique_ptr<MainFrame> frame_;
  QWidget* root_ = nullptr;  // owned by frame_
  std::unique_ptr<Menu141> menu_;
  std::unique_ptr<ListController> list_;
  std::unique_ptr<JobController> job_;
  std::unique_ptr<ProjectController> project_;
  QEventLoop* loop_ = nullptr;  // while Run() waits
  bool closed_ = false;
  bool busy_ = false;
};

}  // namespace vexa::app
