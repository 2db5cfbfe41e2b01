// SPDX-License-Identifier: GPL-3.0-or-later
// "Adjust File": shows an output file's size and line screen from its record
// and the size it would print at for a new line screen, and rewrites the
// file's resolutions and record for that line screen on OK.
#pragma once

#include <QDialog>

#include "core/process_settings.h"
#include "image/adjust_file.h"
#include "platform/platform.h"

class QWidget;

namespace vexa::app {

class AdjustFileDialog {
 public:
  /// Controls of layout kAdjustFileLayout: the three row labels, the From
  /// File values, the Adjust-to width and height, and the line-screen edit.
  static constexpr int kWidthLabelId = 1230;
  static constexpr int kHeightLabelId = 1231;
  static constexpr int kLineScreenLabelId = 1232;
  static constexpr int kFromWidthId = 1233;
  static constexpr int kFromHeightId = 1234;
  static constexpr int kFromLineScreenId = 1235;
  static constexpr int kToWidthId = 1236;
  static constexpr int kToHeightId = 1237;
  static constexpr int kLineScreenEditId = 1238;

  /// Fills both columns from `source` (read with `units`); the labels follow
  /// the units and, with `barrierMode`, read "Barriers". `platform` must
  /// outlive the dialog.
  AdjustFileDialog(const image::AdjustSource& source, const image::AdjustUnits& units,
                   bool barrierMode, platform::Platform& platform, QWidget* parent);
  AdjustFileDialog(const AdjustFileDialog&) = delete;
  AdjustFileDialog& operator=(const AdjustFileDialog&) = delete;

  /// Shows the dialog modally. OK asks the warning question: Yes rewrites
  /// the file and closes the dialog; No, or a failure (reported), leaves it
  /// open. True when the file was rewritten; false after Cancel or closing.
  bool Run();

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void LineScreenEdited();
  void Accept();
  /// The edit's line screen; 0 when it holds no positive number.
  double TypedLineScreen() const;

  image::AdjustSource source_;
  platform::Platform& platform_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
};

/// The menu command "A&djust File Linescreen...": an open-file dialog (filter
/// text 198), the file's record read with values required (a file without
/// one: "Adjust Error!"), then the "Adjust File" dialog over `parent`, its
/// units and labels from `settings`. True when a file was rewritten; false
/// when the person cancelled anywhere or the file was refused (reported).
bool RunAdjustFileCommand(platform::Platform& platform, const core::ProcessSettings& settings,
                          QWidget* parent);

}  // namespace vexa::app
