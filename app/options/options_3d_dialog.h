// SPDX-License-Identifier: GPL-3.0-or-later
// "3D Options": edits the saved 3D defaults and, on OK, makes the saved
// options the working settings. The rules are depth3d::Options3D's; this
// class moves text between its fields and that model.
#pragma once

#include <QDialog>

#include "core/options_file.h"
#include "depth3d/options_3d.h"
#include "platform/platform.h"

class QWidget;

namespace vexa::app {

class Options3DDialog {
 public:
  /// Fills the controls from `options.saved`. The Options window that
  /// "&Output Options" opens asks its questions through `platform`. Both
  /// must outlive the dialog.
  Options3DDialog(core::OptionsState& options, platform::Platform& platform, QWidget* parent);
  Options3DDialog(const Options3DDialog&) = delete;
  Options3DDialog& operator=(const Options3DDialog&) = delete;

  /// Shows the dialog modally. True after OK (the five values saved, the
  /// saved options copied over the working settings); false after Cancel.
  bool Run();

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void ShowLabels();
  void ShowEdits();
  void Connect();
  void OutputOptions();

  core::OptionsState& options_;
  platform::Platform& platform_;
  depth3d::Options3D model_;
  QDialog dialog_;
  QWidget* root_ = nullptr;           // owned by dialog_
  QString forwardLabel_, rearLabel_;  // the layout's own (inch) texts
};

}  // namespace vexa::app
