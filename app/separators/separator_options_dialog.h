// SPDX-License-Identifier: GPL-3.0-or-later
// The "Separator Options" dialog: the separator ratio, the fill mode and the
// fixed colours of RGB and CMYK jobs. It edits a copy; the caller takes the
// values over only when Run() returns them.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>

#include "app/separators/separator_model.h"
#include "platform/platform.h"

class QWidget;

namespace vexa::app {

class SeparatorOptionsDialog {
 public:
  /// Fills the controls from `values`. `customColours` is the colour
  /// chooser's palette (the settings record's 16 custom colours); the chooser
  /// updates it in place. Both it and `platform` must outlive the dialog.
  SeparatorOptionsDialog(const SeparatorValues& values,
                         std::array<std::uint32_t, 16>& customColours, platform::Platform& platform,
                         QWidget* parent);
  SeparatorOptionsDialog(const SeparatorOptionsDialog&) = delete;
  SeparatorOptionsDialog& operator=(const SeparatorOptionsDialog&) = delete;

  /// Shows the dialog modally: the edited values after OK, nullopt after Cancel.
  std::optional<SeparatorValues> Run();

  /// The values as the dialog holds them: the colours chosen so far, and the
  /// ratio and fill mode as read at OK.
  const SeparatorValues& values() const { return values_; }

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void RatioEdited();
  void RefreshEnabling();
  void RefreshSwatch();
  void ChooseRgb();
  void ChooseCmyk();
  void Accept();

  SeparatorValues values_;
  std::array<std::uint32_t, 16>& customColours_;
  platform::Platform& platform_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
  // Writing a corrected ratio back into its edit fires the edit's change
  // signal again; this keeps that second round from starting.
  bool rewritingRatio_ = false;
};

}  // namespace vexa::app
