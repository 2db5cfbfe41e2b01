// SPDX-License-Identifier: GPL-3.0-or-later
// The "CMYK Color Selector": four ink amounts in, the packed CMYK colour out.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

class QWidget;

namespace vexa::app {

class CmykColourDialog {
 public:
  /// Fills the four edits from `packed` (layout kCmykColourLayout).
  CmykColourDialog(std::uint32_t packed, QWidget* parent);
  CmykColourDialog(const CmykColourDialog&) = delete;
  CmykColourDialog& operator=(const CmykColourDialog&) = delete;

  /// Shows the dialog modally: the packed colour read from the edits (each
  /// clamped to 0..255) after OK, nullopt after Cancel.
  std::optional<std::uint32_t> Run();

  /// The colour read at OK; the starting colour until then.
  std::uint32_t value() const { return value_; }

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void Accept();

  std::uint32_t value_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
};

}  // namespace vexa::app
