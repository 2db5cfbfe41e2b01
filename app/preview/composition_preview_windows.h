// SPDX-License-Identifier: GPL-3.0-or-later
// The composition preview as the desktop shows it: the questions it asks
// (which 3D image, which view animation objects draw, which kind of
// picture), a progress window while the pair is composed
// (depth3d/composition_preview.h), and the picture full screen.
#pragma once

#include <QDialog>
#include <QSize>
#include <optional>
#include <vector>

#include "core/process_settings.h"
#include "depth3d/composition_preview.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/platform.h"

class QComboBox;
class QLineEdit;
class QSlider;

namespace vexa::app {

/// "Multi-Image Composition Preview" (layout 144): a drop-down of the
/// numbers "1" .. `imageCount`, the first selected.
class PreviewImageDialog {
 public:
  PreviewImageDialog(int imageCount, QWidget* parent);
  /// The chosen 3D image, 0-based; nothing for Cancel or closing.
  std::optional<int> Run();
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
  QComboBox* images_ = nullptr;
};

/// "Select View" (layout 145): a slider 1 .. `viewCount` and an edit, both
/// at 1. Moving the slider writes its position into the edit; typing a
/// number moves the slider to it, held to 1 .. n (text that is no number
/// leaves the slider where it is).
class PreviewViewDialog {
 public:
  PreviewViewDialog(int viewCount, QWidget* parent);
  /// The slider's position, 1 .. n; nothing for Cancel or closing.
  std::optional<int> Run();
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
  QSlider* slider_ = nullptr;
  QLineEdit* edit_ = nullptr;
};

/// "Composition Preview Type" (layout 146): "&Anaglyph (Red / Blue)",
/// "&Interlaced" or Cancel.
std::optional<depth3d::PreviewType> AskPreviewType(QWidget* parent);

/// The size of `parent`'s screen (the primary screen without a parent) in
/// device pixels; empty when there is no screen.
QSize PreviewScreenSize(QWidget* parent);

/// The composition preview of the list `rows` with the working `settings`,
/// stored and checked by the 3D Process Setup window (`parent`) before the
/// call. With more than one 3D image it asks which one; when that image
/// holds an animation object, which view the objects draw; then which kind
/// of picture. It prepares the layers, composes the pair with a progress
/// window and shows the picture full screen until a key or click closes it
/// ("S" saves it as a TIFF through the save dialog, "T" moves it one row).
/// `screen` is the screen's size in pixels; empty takes PreviewScreenSize.
/// Result 0 once the picture was shown; 1 when a question was cancelled
/// (silently) or the preparation or composition failed (reported; the
/// row concerned is selected in the main list). The companion images the
/// preparation finds stay for the caller to release.
int RunCompositionPreview(platform::Platform& platform, image::FormatPlugins& plugins,
                          std::vector<image::RasterImage>& rows,
                          const core::ProcessSettings& settings, QWidget* parent,
                          QSize screen = {});

}  // namespace vexa::app
