// SPDX-License-Identifier: GPL-3.0-or-later
// The "File Information" dialog (layout 129): a file's size, depth and
// colour mode from its header, and a view of the picture itself, loaded at
// once for small files and on "View" for large ones.
#pragma once

#include <QDialog>
#include <QImage>
#include <string>

#include "image/format_plugins.h"
#include "image/raster_image.h"

namespace vexa::app {

inline constexpr int kFileInfoLayout = 129;
/// Files this wide or high are only loaded when "View" is pressed.
inline constexpr int kLargePictureSide = 500;

/// A picture held in memory as Qt draws it (top row first). Empty unless the
/// picture is locked with pixels.
QImage PictureToImage(const image::RasterImage& picture);

class InfoView;

class FileInfoDialog {
 public:
  /// Reads the header of `fileName` (nothing for a separator row "*...") and
  /// loads a small picture at once. `plugins` must outlive the dialog.
  FileInfoDialog(image::FormatPlugins& plugins, const std::string& fileName, QWidget* parent);
  ~FileInfoDialog();
  FileInfoDialog(const FileInfoDialog&) = delete;
  FileInfoDialog& operator=(const FileInfoDialog&) = delete;

  /// Shows the dialog modally until OK or closing. The picture is released then.
  void Run();

  /// The View command (also a click in the view).
  void View();

  /// The line the view shows instead of a picture; empty while it shows one.
  QString ViewText() const;
  /// The rectangle the picture is drawn in, in view coordinates (empty with none).
  QRect PictureArea() const;

  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  friend class InfoView;
  bool HasPicture() const { return static_cast<bool>(info_.block()); }
  void Load();
  void RefreshView();

  image::FormatPlugins& plugins_;
  image::RasterImage info_;
  bool separatorRow_ = false;
  bool loading_ = false;
  QImage shown_;
  QDialog dialog_;
  QWidget* root_ = nullptr;   // owned by dialog_
  InfoView* view_ = nullptr;  // owned by its frame in the layout
};

}  // namespace vexa::app
