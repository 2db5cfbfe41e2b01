// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli print: prints an output file at the size its processing record
// gives, as "Print &File..." does with a disk file, on a printer or into a
// PDF. Built only with Qt's print support.
#ifdef VEXA_HAVE_QT_PRINT

#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "core/job_driver.h"
#include "core/options_file.h"
#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "platform/qt_print/qt_print_document.h"
#include "print/print_file.h"
#include "print/print_file_model.h"

namespace vexa::cli {
namespace {

constexpr const char* kForm =
    "print FILE.tif [--printer NAME | --pdf OUT.pdf] [--lpi L] [--dpi D] [--landscape]\n"
    "       [--settings DIR]";

constexpr const char* kHelp =
    "Prints FILE.tif at the physical size its processing record gives, never scaled to the\n"
    "paper: at the top left of the printable area, centred (and cut) where it is larger.\n"
    "An output file carries its own alignment marks; none are added.\n"
    "  --printer NAME   the CUPS printer (default: the system's default printer)\n"
    "  --pdf OUT.pdf    print into a PDF file instead of a printer\n"
    "  --lpi L          the line screen to print at: the file is scaled by its own line\n"
    "                   screen / L. Per inch, or per cm with metric settings that keep\n"
    "                   the line screen per cm\n"
    "  --dpi D          dots per inch of the page (default: the printer's; 600 for a PDF)\n"
    "  --landscape      the paper turned, its long side across\n"
    "  --settings DIR   the folder of USER.cfg (units, product mode); without it the\n"
    "                   defaults (inches)";

// The console platform with a printer instead of a print dialog, and the
// file named on the command line as the answer of the file chooser.
class PrintingConsole : public platform::ConsolePlatform {
 public:
  // Uses a default ConsolePolicy, so no --yes or --quiet answers reach this platform.
  PrintingConsole(std::string file, platform::PrinterTarget target)
      : ConsolePlatform(platform::ConsolePolicy{}),
        file_(std::move(file)),
        target_(std::move(target)) {}

  // Answers every open-file request with the single file from the command line, whatever the
  // request asks for.
  std::optional<std::vector<std::string>> AskOpenFileNames(platform::Owner,
                                                           const platform::FileRequest&) override {
    return std::vector<std::string>{file_};
  }

  // Opens the document on the printer or PDF fixed at construction. On failure it reports the
  // error on stderr and returns the empty pointer to the print code.
  std::unique_ptr<platform::PrintDocument> StartPrint(
      platform::Owner, const platform::PrintRequest& request) override {
    std::string error;
    std::unique_ptr<platform::PrintDocument> document =
        platform::OpenPrintDocument(target_, request.documentName, &error);
    if (!document) std::fprintf(stderr, "Print Error!: %s\n", error.c_str());
    return document;
  }

 private:
  std::string file_;
  platform::PrinterTarget target_;
};

// Qt needs an application object for fonts and printers; without a display
// it runs on the offscreen platform.
std::unique_ptr<QGuiApplication> MakeApplication() {
  // Switches to the offscreen platform only when no Qt platform was chosen and neither an X11 nor
  // a Wayland display is set; an explicit QT_QPA_PLATFORM is left alone.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // These are static because QGuiApplication keeps references to argc and argv, which must outlive
  // it.
  static int argc = 1;
  static char name[] = "vexa-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

// Parses the flags and loads the settings, then drives the Print File model as a dialog would:
// choose the file, optionally type the line screen, accept, print. The Qt application object lives
// until return, covering every step.
int RunPrint(const Context& context, const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--help") {
    std::printf("usage: vexa-cli %s\n%s\n", kForm, kHelp);
    return kExitOk;
  }
  std::string file, settingsDir;
  platform::PrinterTarget target;
  bool havePrinter = false, havePdf = false;
  double lineScreen = 0;
  ArgumentReader reader(args);
  while (!reader.Done()) {
    if (reader.Flag("--printer")) {
      // --printer and --pdf exclude each other in either order, because each one checks whether
      // the other was seen.
      if (havePdf || !reader.Value(target.printerName) || target.printerName.empty()) {
        return Usage(kForm);
      }
      havePrinter = true;
    } else if (reader.Flag("--pdf")) {
      if (havePrinter || !reader.Value(target.pdfPath) || target.pdfPath.empty()) {
        return Usage(kForm);
      }
      havePdf = true;
    } else if (reader.Flag("--lpi")) {
      // lineScreen stays 0 when --lpi is absent, and 0 means the model's line screen is not
      // touched below.
      if (!reader.Value(lineScreen) || !std::isfinite(lineScreen) || lineScreen <= 0) {
        return Usage(kForm);
      }
    } else if (reader.Flag("--dpi")) {
      // Limits the page resolution to 1..100000 dots per inch; without --dpi the target's own
      // default stays.
      if (!reader.Value(target.resolution) || target.resolution < 1 || target.resolution > 100000) {
        return Usage(kForm);
      }
    } else if (reader.Flag("--landscape")) {
      target.landscape = true;
    } else if (reader.Flag("--settings")) {
      if (!reader.Value(settingsDir) || settingsDir.empty()) return Usage(kForm);
    } else if (!reader.Positional(file)) {
      return Usage(kForm);
    }
  }
  if (file.empty()) return Usage(kForm);

  core::OptionsState state = CommandOptions(context, settingsDir);
  core::ProcessSettings& working = state.working;

  std::unique_ptr<QGuiApplication> application = MakeApplication();
  PrintingConsole platform(file, target);

  // The Print File dialog without a result: the file chooser answers with
  // FILE, the print line screen is typed, OK.
  print::PrintFileOpening opening;
  // The model takes its units and product mode from the loaded settings, so --settings decides
  // whether sizes and a typed line screen count in cm.
  opening.metricUnits = working.metricUnits != 0;
  opening.lineScreenInInches = working.lineScreenInInches != 0;
  // Tests only the barrier bit of the product mode.
  opening.barrier = (working.productMode & core::kModeBarrier) != 0;
  print::PrintFileModel dialog(opening);
  // Any outcome but kChosen ends with the failure exit before anything is printed.
  if (dialog.SelectFile(platform, platform::Owner{}) !=
      print::PrintFileModel::SelectOutcome::kChosen) {
    return kExitFailed;
  }
  // The line screen is set only after a file is chosen, and only when --lpi was given.
  if (lineScreen > 0) dialog.SetPrintLineScreenShown(lineScreen);
  const print::PrintFileChoice choice = dialog.Accept();

  image::FormatPlugins plugins(platform, ProgramFolderOf(context));
  core::JobResult result;
  const print::PrintOutcome outcome =
      print::PrintChosenFile(platform, platform::Owner{}, plugins, working, result, choice);
  if (outcome != print::PrintOutcome::kPrinted) return kExitFailed;
  // The reported size uses the settings' unit, cm or inch.
  const char* unit = opening.metricUnits ? "cm" : "inch";
  std::printf("printed %s at %g x %g %s\n", file.c_str(), choice.width, choice.height, unit);
  return kExitOk;
}

const CommandRegistration kPrint("print", RunPrint);

}  // namespace
}  // namespace vexa::cli

#endif  // VEXA_HAVE_QT_PRINT
