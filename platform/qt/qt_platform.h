// SPDX-License-Identifier: GPL-3.0-or-later
// The platform of the desktop application: real message boxes, file and colour
// dialogs and progress windows built from the program's layouts. An Owner's
// window, when set, is the QWidget* the message or dialog belongs to.
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace vexa::platform {

/// How a message box with the given flags looks: its icon, its buttons and
/// the button Enter presses.
struct MessageBoxStyle {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
};

/// The style of a message box for flags in the classic layout: the low four
/// bits choose the buttons (0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No,
/// 5 Retry/Cancel), the next four the icon (16 error, 32 question, 48
/// exclamation, 64 information). Button sets without a counterpart give OK.
MessageBoxStyle MessageBoxStyleFor(unsigned flags);

/// The Button a box of `flags` reports when `pressed` closed it. A box closed
/// without a button (Escape, the window's close button) reports the button
/// that backs out: Cancel, else No, else OK.
Button ButtonFromQt(unsigned flags, QMessageBox::StandardButton pressed);

/// Packed colours (0x00BBGGRR) to and from Qt colours; alpha is dropped.
QColor ColourFromPacked(std::uint32_t packed);
std::uint32_t PackedFromColour(const QColor& colour);

/// The answer of the "Cannot Find File!" dialog for the id of the button
/// that ended it (1236, 1066, 1235; anything else cancels).
MissingFileAnswer MissingFileAnswerFor(int buttonId);

class QtPlatform : public Platform {
 public:
  /// Builds a layout by id under a parent; null (with a reason) when there is none.
  using LayoutLoader = std::function<std::unique_ptr<QWidget>(int, QWidget*, QString*)>;

  /// `loader` supplies the layouts of progress windows and of "Cannot Find
  /// File!"; without one, or for an id it lacks, plain windows stand in.
  explicit QtPlatform(LayoutLoader loader = {});

  /// The main window's way to show the row a message is about.
  void SetListRowSelector(std::function<void(int)> selector) { selectRow_ = std::move(selector); }

  Button ShowMessageBox(Owner owner, const Message& message) override;
  std::optional<int> Choose(Owner owner, const ChoiceRequest& request) override;
  std::optional<std::string> AskSaveFileName(Owner owner, const FileRequest& request) override;
  std::optional<std::vector<std::string>> AskOpenFileNames(Owner owner,
                                                           const FileRequest& request) override;
  /// QColorDialog from the request's colour; the 16 custom colours are shown
  /// and written back to the request whether or not a colour is chosen.
  std::optional<std::uint32_t> ChooseColour(Owner owner, ColourRequest& request) override;
  /// A modeless window; its Cancel (or closing it) only raises the abort flag,
  /// the engine asks whether to abort when it next tests the flag. The
  /// "Printer Status" window (layout 139) is the exception: its Cancel only
  /// closes it, the printing goes on.
  std::unique_ptr<ProgressWindow> OpenProgress(Owner owner, int layoutId) override;
  void Pump() override;
  MissingFileAnswer AskMissingFile(Owner owner, const std::string& name) override;
  /// QPrintDialog on a printer at its own resolution; the owner window stays
  /// disabled from the dialog's OK until the document ends or is dropped.
  /// An unusable printer is reported ("Print Error!") and gives nullptr.
  std::unique_ptr<PrintDocument> StartPrint(Owner owner, const PrintRequest& request) override;
  void SelectListRow(int row) override {
    if (selectRow_) selectRow_(row);
  }

  /// Builds layout `layoutId` through the loader; null when there is none.
  std::unique_ptr<QWidget> LoadLayout(int layoutId, QWidget* parent) const;

 private:
  LayoutLoader loader_;
  std::function<void(int)> selectRow_;
};

/// The widget an Owner stands for (null for none).
inline QWidget* OwnerWidget(Owner owner) {
  return static_cast<QWidget*>(owner.window);
}

}  // namespace vexa::platform
