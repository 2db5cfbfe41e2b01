// SPDX-License-Identifier: GPL-3.0-or-later
// "Files Have Different Aspect Ratios!": how a job whose inputs differ in
// shape makes them match, or Cancel to stop it.
#pragma once

#include <QDialog>
#include <optional>

#include "core/job_dialogs.h"

class QWidget;

namespace vexa::app {

class AspectChoiceDialog {
 public:
  /// The four choices' buttons in layout kAspectChoiceLayout, in AspectMode order.
  static constexpr int kQuickCropId = 1210;
  static constexpr int kDistortImagesId = 1211;
  static constexpr int kDistortToSelectedId = 1212;
  static constexpr int kCropToCommonId = 1213;

  /// Enables Quick Crop and the selected-image choice as `offer` says. Quick
  /// Crop is the default button; Distort Images takes its place when it is off.
  AspectChoiceDialog(const core::AspectOffer& offer, QWidget* parent);
  AspectChoiceDialog(const AspectChoiceDialog&) = delete;
  AspectChoiceDialog& operator=(const AspectChoiceDialog&) = delete;

  /// Shows the dialog modally: the mode of the button clicked, nullopt after
  /// Cancel or closing the window (the job stops).
  std::optional<core::AspectMode> Run();

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  std::optional<core::AspectMode> chosen_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
};

}  // namespace vexa::app
