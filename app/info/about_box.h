// SPDX-License-Identifier: GPL-3.0-or-later
// The About box (layout 200): the program's icon, name and version.
#pragma once

#include <QDialog>
#include <QString>

namespace vexa::app {

inline constexpr int kAboutLayout = 200;

class AboutBox {
 public:
  /// `displayName` is the name of the running mode ("SuperVexa!" ...).
  AboutBox(const QString& displayName, QWidget* parent);
  /// Shows the box modally until OK.
  void Run();

  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
};

}  // namespace vexa::app
