// SPDX-License-Identifier: GPL-3.0-or-later
// "3D Process Setup Dialog": the window in which a person confirms the
// settings of a 3D job. The figures, links and checks live in
// depth3d::Setup3D; this class only moves text between its fields and that
// model.
#pragma once

#include <QDialog>
#include <functional>

#include "core/options_file.h"
#include "depth3d/setup_3d.h"
#include "platform/platform.h"

class QWidget;

namespace vexa::app {

/// Called with the working settings once the window has stored itself
/// into them: "&Save Project" saves the project from them, and the
/// transparency and composition preview windows work from them. The
/// window stays open afterwards.
using Setup3DWorkingHook = std::function<void(core::ProcessSettings& working)>;

/// What the window's buttons beyond the job need. Without `options`
/// "Alignment Mark Options" and the three hooked buttons are disabled; a
/// button whose hook is empty is disabled too, and "Composition Preview"
/// also for CMYK jobs.
struct Setup3DHooks {
  core::OptionsState* options = nullptr;
  Setup3DWorkingHook saveProject;
  Setup3DWorkingHook transparency;
  Setup3DWorkingHook preview;
};

class ProcessSetup3DDialog {
 public:
  using WorkingHook = Setup3DWorkingHook;
  using Hooks = Setup3DHooks;

  /// Fills the controls from `setup`. `setup`, `platform` and the options
  /// must outlive the dialog.
  ProcessSetup3DDialog(depth3d::Setup3D& setup, platform::Platform& platform, QWidget* parent,
                       Hooks hooks = {});
  ProcessSetup3DDialog(const ProcessSetup3DDialog&) = delete;
  ProcessSetup3DDialog& operator=(const ProcessSetup3DDialog&) = delete;

  /// Shows the dialog modally. True for "&Process" once the checks passed
  /// (the caller then stores `setup`); false for Cancel or closing the
  /// window.
  bool Run();

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void Fill();
  void Connect();
  void ShowSize();
  void ShowPixels();
  void RefreshEnabling();
  void EditMarks();
  void StoreAndCall(const WorkingHook& hook);
  void Preview();
  bool Checked();

  depth3d::Setup3D& setup_;
  platform::Platform& platform_;
  Hooks hooks_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
  // Writing a computed length into its field fires that field's change
  // signal; while set, such a change is not taken as a person's edit.
  bool busy_ = false;
};

}  // namespace vexa::app
