// SPDX-License-Identifier: GPL-3.0-or-later
// "Choose how to crop the image": six thumbnails of one input, each showing
// the picture placed by one crop option on a field of the fill colour in the
// output's shape, and the fill colour the person may change.
#pragma once

#include <QDialog>
#include <QImage>
#include <array>
#include <cstdint>
#include <optional>

#include "core/job_dialogs.h"
#include "platform/platform.h"

class QWidget;

namespace vexa::app {

/// The longest side of the reduced copy the thumbnails are drawn from, in
/// pixels. Large enough for a crisp tile, small enough that a 10000-pixel
/// input is read once at this size rather than scaled for every tile.
inline constexpr int kCropPreviewSide = 400;

/// A reduced copy of a locked picture read through a plug-in (bottom row
/// first in memory), top row first, its longest side at most `maxSide`
/// (never enlarged). Each pixel averages up to 4 × 4 samples spread over the
/// source area it stands for, so the cost depends on `maxSide` only. Empty
/// when the picture is not locked with pixels or `maxSide` is not positive.
QImage ReducedPicture(const image::RasterImage& picture, int maxSide);

class CropChooserDialog {
 public:
  /// The six thumbnail buttons (1 top left ... 6 bottom right), the colour
  /// swatch and "&Choose Color" in layout kCropChooserLayout.
  static constexpr int kFirstThumbnailId = 1220;
  static constexpr int kSwatchId = 1226;
  static constexpr int kChooseColourId = 1227;

  /// `offer.picture` must be locked with pixels and stay so while the dialog
  /// lives; the dialog reads it once for its reduced copy and never changes
  /// its placement. A chosen colour goes into `offer.fill`. `customColours`
  /// is the colour chooser's palette (the settings record's 16 custom
  /// colours), updated in place. All three and `platform` must outlive the
  /// dialog.
  CropChooserDialog(core::CropOffer& offer, platform::Platform& platform,
                    std::array<std::uint32_t, 16>& customColours, QWidget* parent);
  CropChooserDialog(const CropChooserDialog&) = delete;
  CropChooserDialog& operator=(const CropChooserDialog&) = delete;

  /// Shows the dialog modally: the thumbnail clicked, 1 to 6; nullopt after
  /// Cancel or closing. The caller applies the option to the picture.
  std::optional<int> Run();

  /// The picture of thumbnail `option` (1 to 6) as its button shows it: the
  /// tile, transparent outside the field of the output's shape.
  QImage Thumbnail(int option) const;
  /// Where that field lies in the tile, in tile pixels.
  QRect FieldRect(int option) const;

  /// The dialog window and its loaded layout (tests drive the controls by id).
  QDialog* dialog() { return &dialog_; }
  QWidget* layout() const { return root_; }

 private:
  void Redraw();
  void ChooseColour();

  core::CropOffer& offer_;
  platform::Platform& platform_;
  std::array<std::uint32_t, 16>& customColours_;
  QImage reduced_;
  QSize tile_;
  std::array<QImage, 6> thumbnails_;
  std::array<QRect, 6> fields_;
  std::optional<int> chosen_;
  QDialog dialog_;
  QWidget* root_ = nullptr;  // owned by dialog_
};

}  // namespace vexa::app
