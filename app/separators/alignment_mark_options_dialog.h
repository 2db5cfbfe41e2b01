// SPDX-License-Identifier: GPL-3.0-or-later
// The "Alignment Mark Options" dialog: whether marks are printed, the size
// of each of the four bands and the dark share of each mark period. It works
// on the working settings; "Save as Default" also stores the values in the
// saved options.
#pragma once

#include <QDialog>

#include "core/options_file.h"

class QWidget;

namespace vexa::app {

class AlignmentMarkOptionsDialog {
 public:
  /// Fills the controls from `options.working` (sizes shown in its units).
  /// `options` must outlive the dialog.
  AlignmentMarkOptionsDialog(core::OptionsState& options, QWidget* parent);
  AlignmentMarkOptionsDialog(const AlignmentMarkOptionsDialog&) = delete;
  AlignmentMarkOptionsDialog& operator=(const AlignmentMarkOptionsDialog&) = delete;

  /// Shows the dialog modally. True after OK (the working settings hold the
  /// controls' values); false after Cancel (the working settings unchanged;
  /// a "Save as Default" pressed before stays in the saved options).
  bool Run();

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void RefreshEnabling();
  void RefreshDutyText();
  void WriteInto(core::ProcessSettings& settings) const;
  void Accept();

  core::OptionsState& options_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
};

}  // namespace vexa::app
