// SPDX-License-Identifier: GPL-3.0-or-later
// The top-level window of the main window: it carries the menu bar and the
// layout and passes the window events the shell cares about (first paint,
// dropped files, closing) to it.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

namespace vexa::app {

class MainFrame : public QMainWindow {
 public:
  struct Hooks {
    std::function<void()> firstPaint;  ///< once per run, after the first paint
    std::function<void(const std::vector<std::string>&)> filesDropped;
    /// The window is asked to close; false keeps it open.
    std::function<bool()> closing;
    std::function<void()> returnPressed;  ///< Return or Enter that no control took
  };

  explicit MainFrame(Hooks hooks);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Hooks hooks_;
  bool painted_ = false;
};

}  // namespace vexa::app
