// SPDX-License-Identifier: GPL-3.0-or-later
// The Options dialog: edits the saved options and, on OK, copies them over
// the working settings. Layout 137, or 141 (with the barrier controls) in
// barrier modes.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/options_file.h"
#include "platform/platform.h"

class QWidget;

namespace vexa::app {

inline constexpr int kOptionsLayout = 137;
inline constexpr int kBarrierOptionsLayout = 141;

class OptionsDialog {
 public:
  /// Fills the controls from `options.saved` (the interlace direction from
  /// `options.working`). Questions go through `platform`, owned by `parent`.
  OptionsDialog(core::OptionsState& options, platform::Platform& platform, QWidget* parent,
                bool barrier);
  ~OptionsDialog();
  OptionsDialog(const OptionsDialog&) = delete;
  OptionsDialog& operator=(const OptionsDialog&) = delete;

  /// Shows the dialog modally. True after OK (saved options read from the
  /// controls and copied over the working settings); false after Cancel
  /// (both copies unchanged).
  bool Run();

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void Fill();
  void ChangeUnits(bool toMetric);
  void ToggleLineScreenInInches(bool checked);
  void RefreshLabels();
  void RefreshEnabling();
  void FromWorkingSize();
  void FromWorkingLineScreen();
  void FromWorkingSeparators();
  void ReadControls();
  void Accept();
  bool Ask(int textId);

  core::OptionsState& options_;
  platform::Platform& platform_;
  bool barrier_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
  bool metric_ = false;
  bool lineScreenInInches_ = false;
  // The dialog's own copy of the separator values, taken over on OK.
  std::int32_t separatorRatio_ = 0;
  std::uint8_t separatorBlend_ = 0;
  std::uint32_t separatorColourRgb_ = 0;
  std::uint32_t separatorColourCmyk_ = 0;
};

}  // namespace vexa::app
