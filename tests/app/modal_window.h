// SPDX-License-Identifier: GPL-3.0-or-later
// Driving a modal window from a test: the action runs once the window's own
// event loop has started, on whatever modal window is then on top.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/ui/layout.h"

namespace vexa::app::test_windows {

/// Runs `act` on the modal window that the next exec() opens; a failure
/// when none is open by then.
inline void WhenModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      ADD_FAILURE() << "no modal window is open";
      return;
    }
    act(modal);
  });
}

/// The text of control `id`: an edit field's or a label's.
inline QString TextOf(QWidget* root, int id) {
  if (auto* edit = root->findChild<QLineEdit*>(QStringLiteral("c%1").arg(id))) return edit->text();
  return Control<QLabel>(root, id)->text();
}

}  // namespace vexa::app::test_windows
