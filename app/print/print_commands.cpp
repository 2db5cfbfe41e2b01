// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/print/print_commands.h"

#include "app/print/line_screen_test_dialog.h"
#include "app/print/print_file_dialog.h"
#include "print/print_file.h"
#include "print/print_result.h"

namespace vexa::app {

print::PrintOutcome RunPrintFile(platform::Platform& platform, QWidget* owner,
                                 image::FormatPlugins& plugins, core::ProcessSettings& working,
                                 core::JobResult& result) {
  // A job result with a count of 0 opens the dialog as having no result.
  print::PrintFileOpening opening;
  opening.haveResult = result.count > 0;
  opening.outputWidth = result.geometry.actualWidth;
  opening.outputHeight = result.geometry.actualHeight;
  opening.lineScreen = working.lineScreen;
  opening.metricUnits = working.metricUnits != 0;
  opening.lineScreenInInches = working.lineScreenInInches != 0;
  opening.barrier = (working.productMode & core::kModeBarrier) != 0;
  std::optional<print::PrintFileChoice> choice;
  {
    PrintFileDialog dialog(opening, platform, owner);
    choice = dialog.Run();
  }
  if (!choice) return print::PrintOutcome::kCancelled;
  return print::PrintChosenFile(platform, platform::Owner{owner}, plugins, working, result,
                                *choice);
}

print::PrintOutcome PrintJobResult(platform::Platform& platform, QWidget* owner,
                                   image::FormatPlugins& plugins, core::ProcessSettings& working,
                                   core::JobResult& result) {
  // PrintResult receives RunPrintFile as a callback on the same objects, for when there is no
  // result to print.
  return print::PrintResult(platform, platform::Owner{owner}, plugins, result, working,
                            [&] { RunPrintFile(platform, owner, plugins, working, result); });
}

void RunPitchTest(platform::Platform& platform, QWidget* owner,
                  const core::ProcessSettings& working) {
  LineScreenTestDialog dialog(working, platform, owner);
  // Whether Print ran is not needed here; the printing happens inside the dialog's Print.
  dialog.Run();
}

}  // namespace vexa::app
