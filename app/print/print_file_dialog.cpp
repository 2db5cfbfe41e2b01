// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/print/print_file_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/options/options_model.h"
#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {
namespace {

// FormatNumber decides how the number reads in the edit.
void ShowNumber(QWidget* root, int id, double value) {
  Control<QLineEdit>(root, id)->setText(QString::fromStdString(FormatNumber(value)));
}

}  // namespace

PrintFileDialog::PrintFileDialog(const print::PrintFileOpening& opening,
                                 platform::Platform& platform, QWidget* parent)
    : platform_(platform), model_(opening), dialog_(parent) {
  root_ = EmbedLayout(dialog_, kPrintFileLayout);
  const print::PrintFileLabels labels = model_.Labels();
  // A label id of 0 leaves the layout's own text in place.
  if (labels.width) Control<QLabel>(root_, kWidthLabelId)->setText(Text(labels.width));
  if (labels.height) Control<QLabel>(root_, kHeightLabelId)->setText(Text(labels.height));
  Control<QLabel>(root_, kLineScreenLabelId)->setText(Text(labels.lineScreen));
  Control<QLineEdit>(root_, kFileNameId)->clear();

  // The model changes first; ShowState then redraws every control from it.
  QObject::connect(Control<QRadioButton>(root_, kOutputRadioId), &QRadioButton::clicked, &dialog_,
                   [this] {
                     model_.ChooseOutput();
                     ShowState();
                   });
  QObject::connect(Control<QRadioButton>(root_, kDiskRadioId), &QRadioButton::clicked, &dialog_,
                   [this] {
                     // When choosing the disk needs a file, SelectFile runs the file dialog and
                     // then ShowState itself.
                     if (model_.ChooseDisk()) {
                       SelectFile();
                     } else {
                       ShowState();
                     }
                   });
  QObject::connect(Control<QPushButton>(root_, kSelectFileId), &QPushButton::clicked, &dialog_,
                   [this] { SelectFile(); });
  // Recomputed at every keystroke, so the printed size is seen while typing.
  QObject::connect(Control<QLineEdit>(root_, kPrintLineScreenId), &QLineEdit::textEdited, &dialog_,
                   [this](const QString& text) { PrintLineScreenEdited(text); });
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   [this] { Accept(); });
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
  ShowState();
}

void PrintFileDialog::Prepare() {
  // Runs before exec, so the file dialog opens before the Print File window appears.
  if (model_.SelectFileAtOnce()) SelectFile();
}

std::optional<print::PrintFileChoice> PrintFileDialog::Run() {
  // Cleared first so that a Run after an earlier Print cannot return the older choice.
  choice_.reset();
  Prepare();
  // Only Accept sets choice_, and it does so before accept, so an accepted dialog returns the
  // model's choice.
  if (dialog_.exec() != QDialog::Accepted) return std::nullopt;
  return choice_;
}

void PrintFileDialog::SelectFile() {
  // The model takes in whatever the file dialog gave, and ShowState shows the result even when no
  // file was chosen.
  model_.SelectFile(platform_, platform::Owner{&dialog_});
  ShowState();
}

void PrintFileDialog::ShowState() {
  auto* output = Control<QRadioButton>(root_, kOutputRadioId);
  auto* disk = Control<QRadioButton>(root_, kDiskRadioId);
  // printSource is 1 for the output and 0 for a disk file; any other value leaves both radios
  // unchecked.
  output->setChecked(model_.printSource == 1);
  disk->setChecked(model_.printSource == 0);
  output->setEnabled(model_.radiosEnabled);
  disk->setEnabled(model_.radiosEnabled);
  Control<QPushButton>(root_, kSelectFileId)->setEnabled(model_.selectFileEnabled);
  Control<QLineEdit>(root_, kFileNameId)->setText(QString::fromStdString(model_.fileName));
  ShowNumber(root_, kFromWidthId, model_.fromWidth);
  ShowNumber(root_, kFromHeightId, model_.fromHeight);
  auto* printLineScreen = Control<QLineEdit>(root_, kPrintLineScreenId);
  // With no line screens known, both edits are blank; otherwise the model's Shown converts stored
  // values to the units displayed.
  if (model_.lineScreensEmpty) {
    Control<QLineEdit>(root_, kFromLineScreenId)->clear();
    printLineScreen->clear();
  } else {
    ShowNumber(root_, kFromLineScreenId, model_.Shown(model_.fromLineScreen));
    ShowNumber(root_, kPrintLineScreenId, model_.Shown(model_.printLineScreen));
  }
  printLineScreen->setEnabled(model_.printLineScreenEnabled);
  ShowPrintSizes();
}

// Only the sizes are rewritten, so the line screen edit being typed in is left untouched.
void PrintFileDialog::ShowPrintSizes() {
  ShowNumber(root_, kPrintWidthId, model_.printWidth);
  ShowNumber(root_, kPrintHeightId, model_.printHeight);
}

void PrintFileDialog::PrintLineScreenEdited(const QString& text) {
  // Text that does not read as a number keeps the line screen it had.
  if (const std::optional<double> shown = ParseNumber(text.toStdString())) {
    // The model takes the value in displayed units and recomputes printWidth and printHeight.
    model_.SetPrintLineScreenShown(*shown);
  }
  ShowPrintSizes();
}

void PrintFileDialog::Accept() {
  // choice_ is taken from the model before accept closes the dialog, so Run can return it.
  choice_ = model_.Accept();
  dialog_.accept();
}

}  // namespace vexa::app
