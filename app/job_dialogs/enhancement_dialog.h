// SPDX-License-Identifier: GPL-3.0-or-later
// "Resolution Enhancement": the level a job with oversized inputs is made at,
// and the optical-focus inversion that goes with it.
#pragma once

#include <QDialog>

#include "core/job_dialogs.h"

class QWidget;

namespace vexa::app {

class EnhancementDialog {
 public:
  /// The list of levels and the "&Invert Optical Focus" box in layout
  /// kEnhancementLayout.
  static constexpr int kLevelListId = 1215;
  static constexpr int kInvertFocusId = 1216;

  /// Lists `offer.entries` (entry i is level i + 1) with level 2 selected, or
  /// the only entry when there is one; the box starts as the offer says.
  EnhancementDialog(const core::EnhancementOffer& offer, QWidget* parent);
  EnhancementDialog(const EnhancementDialog&) = delete;
  EnhancementDialog& operator=(const EnhancementDialog&) = delete;

  /// Shows the dialog modally. "OK Enhance!": the selected level (1 when
  /// nothing is selected) and the box as ticked. "No Enhance!" or closing:
  /// level 1 and the box as offered. Never fails.
  core::EnhancementAnswer Run();

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void Accept();

  core::EnhancementAnswer offered_;
  core::EnhancementAnswer answer_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
};

}  // namespace vexa::app
