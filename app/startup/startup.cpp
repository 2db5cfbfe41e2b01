// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/startup.h"

#include <QFile>

#include "app/startup/desktop_registration.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "platform/messages.h"
#include "platform/program_path.h"

namespace vexa::app {
namespace {

constexpr int kWindowClassesText = 8;  // "ERROR! Unable to intialize window classes!"
constexpr int kFatalCaption = 7;       // "Fatal Error!"

}  // namespace

std::optional<StartupResult> Start(platform::Platform& platform, const QStringList& arguments,
                                   core::OptionsState& options) {
  StartupResult result;
  const std::string argument0 =
      arguments.isEmpty() ? std::string() : QFile::encodeName(arguments.front()).toStdString();
  result.programPath = platform::RunningProgramPath(argument0);
  result.programFolder = platform::ProgramFolder(result.programPath);
  if (arguments.size() > 1) result.projectToOpen = QFile::encodeName(arguments.at(1)).toStdString();

  result.language = SelectLanguageModule(platform, result.programFolder);

  // Registering window classes has no counterpart here: the widget classes
  // exist once QApplication does, and QApplication ends the program itself
  // when it cannot reach a display. What can still fail is building the main
  // window from its layout (a language module may carry a broken one), and
  // that is reported as the failed registration was.
  QString error;
  if (!LoadLayout(kMainLayout, nullptr, &error)) {
    platform::ShowMessage(platform, platform::Owner{}, kWindowClassesText, kFatalCaption,
                          platform::kErrorOk);
    return std::nullopt;
  }

  result.settingsFolder = core::SettingsFolder(result.programFolder, "");
  core::LoadOptions(options, result.settingsFolder, /*enterWorkingFolder=*/true);

  RegisterFileTypes(DefaultRegistrationPaths(), result.programPath);
  return result;
}

}  // namespace vexa::app
