// SPDX-License-Identifier: GPL-3.0-or-later
// "Print File": prints the output just made or an earlier output file, at
// the size its record gives or scaled for another line screen.
#pragma once

#include <QDialog>
#include <optional>

#include "platform/platform.h"
#include "print/print_file_model.h"

class QWidget;

namespace vexa::app {

class PrintFileDialog {
 public:
  /// Control ids of layout kPrintFileLayout.
  static constexpr int kFromWidthId = 1187, kFromHeightId = 1188, kFromLineScreenId = 1189;
  static constexpr int kPrintWidthId = 1015, kPrintHeightId = 1013, kPrintLineScreenId = 1035;
  static constexpr int kWidthLabelId = 1037, kHeightLabelId = 1038, kLineScreenLabelId = 1190;
  static constexpr int kOutputRadioId = 1191, kDiskRadioId = 1192, kSelectFileId = 1193;
  static constexpr int kFileNameId = 1002;

  /// Builds the dialog in its opening state (labels for the units, radios,
  /// values of the output); nothing is asked yet.
  PrintFileDialog(const print::PrintFileOpening& opening, platform::Platform& platform,
                  QWidget* parent);
  PrintFileDialog(const PrintFileDialog&) = delete;
  PrintFileDialog& operator=(const PrintFileDialog&) = delete;

  /// Without a result, runs Select File at once (the dialog's first step).
  void Prepare();
  /// Prepare, then shows the dialog modally. The sizes to print on Print,
  /// nullopt on Cancel or when the window is closed.
  std::optional<print::PrintFileChoice> Run();

  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }
  const print::PrintFileModel& model() const { return model_; }
  /// The choice of the last Print (what Run returns).
  const std::optional<print::PrintFileChoice>& choice() const { return choice_; }

 private:
  void SelectFile();
  void ShowState();
  void ShowPrintSizes();
  void PrintLineScreenEdited(const QString& text);
  void Accept();

  platform::Platform& platform_;
  print::PrintFileModel model_;
  std::optional<print::PrintFileChoice> choice_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
};

}  // namespace vexa::app
