// SPDX-License-Identifier: GPL-3.0-or-later
// "Process Setup Dialog": the window in which a person confirms the settings
// of a 2D job. The arithmetic lives in core::ProcessSetup; this class only
// moves numbers between its fields and that model.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

#include "core/options_file.h"
#include "core/process_setup.h"
#include "platform/platform.h"

class QWidget;

namespace vexa::app {

class ProcessSetupDialog {
 public:
  /// Saves the project from `working` (the working settings, which hold the
  /// values "&Process" would store by the time it is called). The window
  /// stays open afterwards.
  using SaveProjectHook = std::function<void(core::ProcessSettings& working)>;

  /// Fills the controls from `setup` (already fitted to the inputs). Without
  /// `options` the buttons that need the working settings themselves,
  /// "Alignment Mark Options" and "&Save Project", are disabled, and the
  /// separator colours are chosen from the job's own copy of the palette;
  /// without `saveProject` only "&Save Project" is. `setup`, `platform` and
  /// `options` must outlive the dialog.
  ProcessSetupDialog(core::ProcessSetup& setup, platform::Platform& platform, QWidget* parent,
                     core::OptionsState* options = nullptr, SaveProjectHook saveProject = {});
  ProcessSetupDialog(const ProcessSetupDialog&) = delete;
  ProcessSetupDialog& operator=(const ProcessSetupDialog&) = delete;

  /// Shows the dialog modally. True for "&Process" once any resample warning
  /// was answered Yes (the caller then stores `setup`); false for Cancel or
  /// closing the window. Never writes the job's settings itself, except
  /// through "&Save Project".
  bool Run();

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void Fill();
  void Connect();
  void ShowSize();
  void ShowPreview();
  void RefreshEnabling();
  void EditSeparators();
  void EditMarks();
  bool Validate();
  void SaveProject();
  void Accept();

  core::ProcessSetup& setup_;
  platform::Platform& platform_;
  core::OptionsState* options_;
  SaveProjectHook saveProject_;
  // The colour chooser's palette when no options are given.
  std::array<std::uint32_t, 16> palette_{};
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
  // Writing a computed size into its field fires that field's change signal;
  // while set, such a change is not taken as a person's edit.
  bool busy_ = false;
};

}  // namespace vexa::app
