// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preview/preview_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "depth3d/composition_preview.h"

namespace vexa::app {
namespace {

// Modifier keys alone do nothing in keyPressEvent, so pressing Shift or Caps Lock to type an "S"
// or "T" does not close the window first.
bool BareModifier(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
      return true;
    default:
      return false;
  }
}

}  // namespace

PreviewWindow::PreviewWindow(QImage picture, std::function<void(QWidget*)> save, QScreen* screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      picture_(std::move(picture)),
      save_(std::move(save)) {
  setObjectName(QStringLiteral("Vexa-Preview"));
  setWindowTitle(QStringLiteral("Vexa-Preview"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // It opens over the modal 3D setup window, which would otherwise keep the
  // keys and clicks from it.
  setWindowModality(Qt::ApplicationModal);
  // Without any screen the geometry is left unset, and showFullScreen alone decides where the
  // window goes.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) setGeometry(screen->geometry());
}

QPoint PreviewWindow::PictureOrigin() const {
  // The window's size is in logical pixels and PreviewOrigin works in device pixels: a 1280 x 720
  // window at ratio 1.5 becomes 1920 x 1080.
  const qreal ratio = devicePixelRatioF();
  const int width = static_cast<int>(std::lround(this->width() * ratio));
  const int height = static_cast<int>(std::lround(this->height() * ratio));
  const auto [x, y] =
      depth3d::PreviewOrigin(width, height, picture_.width(), picture_.height(), rowOffset_);
  return {x, y};
}

void PreviewWindow::RunUntilClosed() {
  QEventLoop loop;
  // The callback holds the local loop by reference and is cleared once exec returns, so a later
  // close calls nothing.
  closed_ = [&loop] { loop.quit(); };
  showFullScreen();
  raise();
  activateWindow();
  setFocus();
  loop.exec();
  closed_ = nullptr;
}

void PreviewWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // What shows around the picture: the desktop's workspace shade.
  painter.fillRect(rect(), palette().color(QPalette::Mid));
  const qreal ratio = devicePixelRatioF();
  QImage shown = picture_;
  // One picture pixel on one device pixel: no scaling on a high-density screen.
  shown.setDevicePixelRatio(ratio);
  const QPoint origin = PictureOrigin();
  // The painter uses logical coordinates, so the device-pixel origin is divided by the ratio: at
  // ratio 2, an origin of (100, 50) is drawn at (50, 25).
  painter.drawImage(QPointF(origin.x() / ratio, origin.y() / ratio), shown);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  // While save_ runs, further keys are ignored, so a second save cannot start and the window
  // cannot close under the save dialog.
  if (saving_ || BareModifier(event->key())) return;
  const QString text = event->text();
  if (text == QLatin1String("s") || text == QLatin1String("S")) {
    saving_ = true;
    if (save_) save_(this);
    saving_ = false;
    return;
  }
  if (text == QLatin1String("t") || text == QLatin1String("T")) {
    // Toggles between 0 and 1; update repaints with the new origin.
    rowOffset_ = 1 - rowOffset_;
    update();
    return;
  }
  close();
}

void PreviewWindow::mousePressEvent(QMouseEvent* event) {
  // Clicks are ignored during a save as well; only the left button closes.
  if (!saving_ && event->button() == Qt::LeftButton) close();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
  // Accepting lets the window close; the callback then ends RunUntilClosed's loop.
  event->accept();
  if (closed_) closed_();
}

}  // namespace vexa::app
