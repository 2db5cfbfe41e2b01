// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/main_frame.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace vexa::app {

MainFrame::MainFrame(Hooks hooks) : hooks_(std::move(hooks)) {
  setAcceptDrops(true);
}

void MainFrame::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  if (painted_) return;
  painted_ = true;
  // Opening a project may ask questions in modal windows; that must not
  // happen inside the paint itself.
  if (hooks_.firstPaint) QTimer::singleShot(0, this, [this] { hooks_.firstPaint(); });
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  event->acceptProposedAction();
  if (!paths.empty() && hooks_.filesDropped) hooks_.filesDropped(paths);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (hooks_.closing && !hooks_.closing()) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainFrame::keyPressEvent(QKeyEvent* event) {
  // The list and the buttons pass Return on (no dialog default button
  // exists in a main window), so it arrives here from any control.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      hooks_.returnPressed) {
    hooks_.returnPressed();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

}  // namespace vexa::app
