// SPDX-License-Identifier: GPL-3.0-or-later
// "Resample File": shows an output file's pixel size and resolution and the
// size it would have at a new resolution, and writes that new file on OK.
#pragma once

#include <QDialog>

#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "image/resample_file.h"
#include "platform/platform.h"

class QWidget;

namespace vexa::app {

class ResampleFileDialog {
 public:
  /// Controls of layout kResampleFileLayout: the From File width, height and
  /// resolution, the Adjust-to width and height, and the resolution edit.
  static constexpr int kFromWidthId = 1240;
  static constexpr int kFromHeightId = 1241;
  static constexpr int kFromResolutionId = 1242;
  static constexpr int kToWidthId = 1243;
  static constexpr int kToHeightId = 1244;
  static constexpr int kResolutionEditId = 1245;

  /// Fills both columns from `source`. `compression` is how the new file is
  /// written. `plugins` and `platform` must outlive the dialog.
  ResampleFileDialog(const image::ResampleSource& source, image::FormatPlugins& plugins,
                     platform::Platform& platform, bool compression, QWidget* parent);
  ~ResampleFileDialog();
  ResampleFileDialog(const ResampleFileDialog&) = delete;
  ResampleFileDialog& operator=(const ResampleFileDialog&) = delete;

  /// Shows the dialog modally. OK asks for the output name and writes the
  /// file with a progress window; the dialog closes once it is written and
  /// stays open when the save dialog is cancelled, the work is aborted or it
  /// fails (reported). True when a file was written; false after Cancel or
  /// closing.
  bool Run();

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  class BusyGuard;
  void ResolutionEdited();
  void Accept();
  /// The edit's resolution; 0 when it holds no positive number.
  double TypedResolution() const;

  image::ResampleSource source_;
  image::FormatPlugins& plugins_;
  platform::Platform& platform_;
  bool compression_;
  bool busy_ = false;
  QDialog dialog_;
  QWidget* root_ = nullptr;     // owned by dialog_
  BusyGuard* guard_ = nullptr;  // owned by dialog_
};

/// The menu command "&Resample File...": an open-file dialog (filter text
/// 201), the file's header and record read (a file that cannot be resampled:
/// "Resample Error!"), then the "Resample File" dialog over `parent`, writing
/// with the compression `settings` ask for. True when a new file was
/// written; false when the person cancelled anywhere or the file was refused
/// (reported).
bool RunResampleFileCommand(platform::Platform& platform, image::FormatPlugins& plugins,
                            const core::ProcessSettings& settings, QWidget* parent);

}  // namespace vexa::app
