// SPDX-License-Identifier: GPL-3.0-or-later
// Answering the modal windows a command opens, one after the other, as a
// person would: each window that comes up gets the next step of the script
// and its title is recorded. A window the script did not expect fails the
// test and is closed, so no test hangs on it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace vexa::app::test_windows {

class ModalScript {
 public:
  using Step = std::function<void(QWidget*)>;

  ModalScript() {
    // The tests answer the file dialogs through their own widgets.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(5);
  }

  /// Adds a step for the next window to come up. A step that opens a window
  /// of its own must do so once it has returned (QTimer::singleShot): this
  /// script answers from a timer, which does not fire inside itself.
  void Then(Step step) { steps_.push_back(std::move(step)); }

  /// Titles of the windows answered so far, in order.
  QStringList titles;
  bool done() const { return steps_.empty(); }

 private:
  void Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    // A window shows again when one it opened closes: it was answered.
    if (!modal || modal->property("vexaAnswered").toBool()) return;
    modal->setProperty("vexaAnswered", true);
    titles << modal->windowTitle();
    if (steps_.empty()) {
      ADD_FAILURE() << "a window nobody expected: " << modal->windowTitle().toStdString();
      modal->close();
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(modal);
  }

  std::deque<Step> steps_;
  QTimer timer_;
};

/// A step that chooses `names` in `folder` in an open or save dialog and
/// accepts it, as typing them into its name field and pressing its button
/// would (several names quoted, in the order given).
inline ModalScript::Step ChooseFiles(const QString& folder, const QStringList& names) {
  return [folder, names](QWidget* modal) {
    auto* files = qobject_cast<QFileDialog*>(modal);
    if (!files) {
      ADD_FAILURE() << "expected a file dialog, got " << modal->windowTitle().toStdString();
      modal->close();
      return;
    }
    files->setDirectory(folder);
    QString typed;
    if (names.size() == 1) {
      typed = names.front();
    } else {
      for (const QString& name : names) typed += QLatin1Char('"') + name + QStringLiteral("\" ");
    }
    // A name the dialog was opened on may still be selected in its list
    // (it is picked once the folder has been read); the name typed wins, as
    // when a person types it.
    for (auto* view : files->findChildren<QAbstractItemView*>()) view->clearSelection();
    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
    QMetaObject::invokeMethod(files, "accept");
  };
}

/// A step that closes the window as its Cancel would.
inline void Reject(QWidget* modal) {
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->reject();
  } else {
    modal->close();
  }
}

}  // namespace vexa::app::test_windows
