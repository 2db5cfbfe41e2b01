// SPDX-License-Identifier: GPL-3.0-or-later
// "Vexa-Preview": the composed preview shown full screen, pixel for pixel,
// centred, with its top row on an even screen row plus the row offset so
// that its rows meet the lines of a row-interlaced stereo display.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QScreen;

namespace vexa::app {

class PreviewWindow : public QWidget {
 public:
  /// Shows `picture` (one image pixel per device pixel) on `screen` (the
  /// primary screen when null). `save` runs for "S" or "s" with this window
  /// as the owner of its dialogs.
  PreviewWindow(QImage picture, std::function<void(QWidget* owner)> save, QScreen* screen);

  /// Shows the window full screen and returns when it has closed: "T" or
  /// "t" toggles the row offset, any other key (bare modifier keys aside)
  /// or a left click closes it.
  void RunUntilClosed();

  /// The row offset, 0 or 1.
  int rowOffset() const { return rowOffset_; }
  /// Where the picture's top left corner lies, in device pixels of the window.
  QPoint PictureOrigin() const;
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QImage picture_;
  std::function<void(QWidget*)> save_;
  int rowOffset_ = 0;
  bool saving_ = false;
  std::function<void()> closed_;
};

}  // namespace vexa::app
