// SPDX-License-Identifier: GPL-3.0-or-later
// "Process Calculator": converts between the output size at a line screen and
// the input pixels that fill it, and in barrier modes between the line screen
// and the black and clear widths. It writes the working settings as the
// person types; the main window refreshes its fields afterwards.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "app/calculator/process_calculator_model.h"
#include "core/process_settings.h"
#include "image/format_plugins.h"

class QWidget;

namespace vexa::app {

/// "Calc &Input...": the calculator on `settings` for the `rowCount` rows of
/// the image list (fewer than 2 open as 2), the input pixels worked out from
/// the size. `barrier` selects the layout with the barrier widths.
void RunProcessCalculatorInput(core::ProcessSettings& settings, std::int32_t rowCount, bool barrier,
                               QWidget* parent);

/// "&Calc Output...": the same, starting from the pixel size of `fileName`
/// (the selected row's file) as its plug-in's header gives it, the size
/// worked out from it. A file whose header cannot be read (no plug-in, a
/// foreign or broken file, a separator row) opens as "Calc &Input..." does,
/// so no size is computed from a pixel count that was never read. Returns
/// whether the header was read.
bool RunProcessCalculatorOutput(core::ProcessSettings& settings, std::int32_t rowCount,
                                image::FormatPlugins& plugins, const std::string& fileName,
                                bool barrier, QWidget* parent);

class ProcessCalculatorDialog {
 public:
  /// Loads layout 133, or 142 with `barrier`, over `settings` (which must
  /// outlive the dialog) and shows the model's opening values; call one of
  /// the Open functions before Run.
  ProcessCalculatorDialog(core::ProcessSettings& settings, std::int32_t imageCount, bool barrier,
                          QWidget* parent);
  ProcessCalculatorDialog(const ProcessCalculatorDialog&) = delete;
  ProcessCalculatorDialog& operator=(const ProcessCalculatorDialog&) = delete;

  void OpenForInput();
  void OpenForOutput(std::int32_t pixelWidth, std::int32_t pixelHeight);

  /// Shows the dialog modally until "&Done" (which stores the line screen
  /// and the size once more) or the window is closed. Every edit has been
  /// written to the settings by then either way.
  void Run();

  /// The dialog window, its loaded layout and its numbers (for tests).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }
  const ProcessCalculatorModel& model() const { return model_; }

 private:
  void SetLabels(const core::ProcessSettings& settings);
  void Connect();
  void ShowFields(int editedId);
  void RefreshEnabling();

  ProcessCalculatorModel model_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
  // Writing one rule's results into the fields fires their change signals;
  // while set, those changes do not start the other rule.
  bool busy_ = false;
};

}  // namespace vexa::app
