// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: start-up, then the main window until it closes.
#include <QApplication>

#include "app/main_window/main_window.h"
#include "app/startup/startup.h"
#include "app/ui/layout.h"
#include "app/ui/program_icon.h"
#include "core/options_file.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Every window, the About box and the task switcher show the program's own
  // icon; the desktop entry it registers is named after the same program.
  QApplication::setWindowIcon(vexa::app::ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("vexa"));
  // Start-up messages have no window to belong to; the main window brings its own platform.
  vexa::platform::QtPlatform platform(&vexa::app::LoadLayout);
  vexa::core::OptionsState options;
  std::optional<vexa::app::StartupResult> started =
      vexa::app::Start(platform, QCoreApplication::arguments(), options);
  if (!started) return 1;
  // The main window saves USER.cfg and HIST.dat and releases the image list
  // itself when it closes; nothing runs after it.
  vexa::app::MainWindow window(options, started->programFolder, started->settingsFolder,
                               started->projectToOpen);
  return window.Run();
}
