// SPDX-License-Identifier: GPL-3.0-or-later
// "Pitch Test": eleven test strips of rising line screen, printed or written
// to a file, to find the line screen a lens really has on a printer.
#pragma once

#include <QDialog>

#include "core/process_settings.h"
#include "platform/platform.h"
#include "print/line_screen_test.h"
#include "print/print_outcome.h"

class QWidget;

namespace vexa::app {

class LineScreenTestDialog {
 public:
  /// Control ids of layout kPitchTestLayout.
  static constexpr int kStartId = 1137, kStartLabelId = 1141;
  static constexpr int kAccuracyIds[4] = {1138, 1139, 1140, 1142};  ///< 1 to 0.001
  static constexpr int kToFileId = 1146, kWidthId = 1109, kWidthLabelId = 1148;
  static constexpr int kResolutionId = 1150, kTwentyFourBitId = 1174;
  static constexpr int kBothId = 1156, kDoubletId = 1157, kTripletId = 1158;
  static constexpr int kWhiteId = 1114, kStripHeightId = 1159;

  /// Catalogue ids of the per-centimetre texts.
  static constexpr int kStartPerCmTextId = 30;     ///< "Starting Lines per CM:"
  static constexpr int kAccuracyPerCmTextId = 31;  ///< 31-34: "1 LPCM" ... "0.001 LPCM"
  static constexpr int kWidthCmTextId = 35;        ///< "Width (cm):"

  /// The dialog in its initial state for the working settings (copied).
  LineScreenTestDialog(const core::ProcessSettings& working, platform::Platform& platform,
                       QWidget* parent);
  LineScreenTestDialog(const LineScreenTestDialog&) = delete;
  LineScreenTestDialog& operator=(const LineScreenTestDialog&) = delete;

  /// Shows the dialog modally; Print runs the test (file or printer) with
  /// the dialog as its owner, then the dialog closes. True when Print ran.
  bool Run();

  /// The test as the controls describe it now (rows not computed yet).
  print::LineScreenTest TestFromControls() const;
  print::TestFileOptions FileOptionsFromControls() const;

  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }
  /// How the last Print ended: the file variant's 0/1, or the page's outcome.
  int lastFileResult() const { return lastFileResult_; }
  print::PrintOutcome lastPageOutcome() const { return lastPageOutcome_; }

 private:
  void UpdateEnabled();
  void Print();

  const core::ProcessSettings working_;  // a copy: the test changes no settings
  platform::Platform& platform_;
  double startLineScreen_ = 0;  // what unparsable text keeps
  int lastFileResult_ = -1;
  print::PrintOutcome lastPageOutcome_ = print::PrintOutcome::kCancelled;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
};

}  // namespace vexa::app
