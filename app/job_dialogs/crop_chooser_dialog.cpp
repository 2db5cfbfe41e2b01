// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_dialogs/crop_chooser_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>

#include "app/info/picture_fit.h"
#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "core/input_preparation.h"
#include "platform/qt/qt_platform.h"

namespace vexa::app {
namespace {

constexpr int kOptions = 6;
// Samples per axis a reduced pixel averages at most; beyond this the cost
// would grow with the input again.
constexpr std::int64_t kMaxSamples = 4;
// The tile when a layout gives its buttons no minimum size, and the room a
// button's frame keeps around its icon.
constexpr int kDefaultTileSide = 150;
constexpr int kButtonFrame = 10;

QPushButton* ThumbnailButton(QWidget* root, int option) {
  return Control<QPushButton>(root, CropChooserDialog::kFirstThumbnailId + option - 1);
}

}  // namespace

QImage ReducedPicture(const image::RasterImage& picture, int maxSide) {
  if (!picture.Locked() || !picture.block() || picture.width <= 0 || picture.height <= 0 ||
      maxSide <= 0) {
    return {};
  }
  const std::int64_t w = picture.width, h = picture.height;
  std::int64_t rw = w, rh = h;
  if (w > maxSide || h > maxSide) {
    if (w >= h) {
      rw = maxSide;
      rh = std::max<std::int64_t>(1, h * maxSide / w);
    } else {
      rh = maxSide;
      rw = std::max<std::int64_t>(1, w * maxSide / h);
    }
  }
  QImage out(static_cast<int>(rw), static_cast<int>(rh), QImage::Format_RGB32);
  if (out.isNull()) return {};
  const std::int64_t nx = std::clamp<std::int64_t>((w + rw - 1) / rw, 1, kMaxSamples);
  const std::int64_t ny = std::clamp<std::int64_t>((h + rh - 1) / rh, 1, kMaxSamples);
  for (std::int64_t y = 0; y < rh; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(static_cast<int>(y)));
    for (std::int64_t x = 0; x < rw; ++x) {
      std::uint32_t red = 0, green = 0, blue = 0;
      for (std::int64_t j = 0; j < ny; ++j) {
        // The centre of sub-cell j of the rows this pixel stands for, top-down;
        // the picture is stored bottom row first.
        const std::int64_t top = ((2 * (y * ny + j) + 1) * h) / (2 * rh * ny);
        const int memoryRow = static_cast<int>(h - 1 - top);
        for (std::int64_t i = 0; i < nx; ++i) {
          const std::int64_t sx = ((2 * (x * nx + i) + 1) * w) / (2 * rw * nx);
          const image::PackedColour c = picture.PixelAt(static_cast<int>(sx), memoryRow);
          red += c & 0xFF;
          green += (c >> 8) & 0xFF;
          blue += (c >> 16) & 0xFF;
        }
      }
      const auto n = static_cast<std::uint32_t>(nx * ny);
      line[x] = qRgb(static_cast<int>((red + n / 2) / n), static_cast<int>((green + n / 2) / n),
                     static_cast<int>((blue + n / 2) / n));
    }
  }
  return out;
}

CropChooserDialog::CropChooserDialog(core::CropOffer& offer, platform::Platform& platform,
                                     std::array<std::uint32_t, 16>& customColours, QWidget* parent)
    : offer_(offer), platform_(platform), customColours_(customColours), dialog_(parent) {
  root_ = EmbedLayout(dialog_, kCropChooserLayout);
  // Read once: every redraw after a colour change works from this copy.
  reduced_ = ReducedPicture(offer_.picture, kCropPreviewSide);

  const QSize button = ThumbnailButton(root_, 1)->minimumSize();
  const int side = button.isEmpty() ? kDefaultTileSide
                                    : std::min(button.width(), button.height()) - kButtonFrame;
  tile_ = QSize(std::max(side, 16), std::max(side, 16));
  for (int option = 1; option <= kOptions; ++option) {
    QPushButton* thumb = ThumbnailButton(root_, option);
    thumb->setIconSize(tile_);
    QObject::connect(thumb, &QPushButton::clicked, &dialog_, [this, option] {
      chosen_ = option;
      dialog_.accept();
    });
  }
  QObject::connect(Control<QPushButton>(root_, kChooseColourId), &QPushButton::clicked, &dialog_,
                   [this] { ChooseColour(); });
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
  Redraw();
}

std::optional<int> CropChooserDialog::Run() {
  chosen_.reset();
  if (dialog_.exec() != QDialog::Accepted) return std::nullopt;
  return chosen_;
}

QImage CropChooserDialog::Thumbnail(int option) const {
  if (option < 1 || option > kOptions) return {};
  return thumbnails_[static_cast<std::size_t>(option - 1)];
}

QRect CropChooserDialog::FieldRect(int option) const {
  if (option < 1 || option > kOptions) return {};
  return fields_[static_cast<std::size_t>(option - 1)];
}

void CropChooserDialog::Redraw() {
  const image::RasterImage& picture = offer_.picture;
  const QColor fill = platform::ColourFromPacked(offer_.fill);
  for (int option = 1; option <= kOptions; ++option) {
    // The option is tried on a copy of the placement fields; the picture
    // itself is placed only by the caller, once an option is chosen.
    image::RasterImage trial;
    trial.placedWidth = picture.placedWidth;
    trial.placedHeight = picture.placedHeight;
    core::ApplyCropOption(trial, option, offer_.ratio, offer_.tall);
    const std::int32_t placedW = trial.placedWidth, placedH = trial.placedHeight;

    QImage tile(tile_, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QRect field;
    if (placedW > 0 && placedH > 0) {
      const PictureRect r = FitPicture(placedW, placedH, tile_.width(), tile_.height());
      field = QRect(r.x, r.y, r.width, r.height);
      QPainter painter(&tile);
      painter.fillRect(field, fill);
      painter.setClipRect(field);
      // Placed row t (top-down) reads picture row t + H - H' - offsetY, since
      // the offsets count memory rows, bottom row first; so the picture's top
      // row lies at t = H' + offsetY - H and its left column at -offsetX.
      const double sx = static_cast<double>(r.width) / placedW;
      const double sy = static_cast<double>(r.height) / placedH;
      const QRectF target(
          r.x - trial.offsetX * sx,
          r.y + (static_cast<double>(placedH) + trial.offsetY - picture.height) * sy,
          picture.width * sx, picture.height * sy);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      if (!reduced_.isNull()) painter.drawImage(target, reduced_);
    }
    thumbnails_[static_cast<std::size_t>(option - 1)] = tile;
    fields_[static_cast<std::size_t>(option - 1)] = field;
    ThumbnailButton(root_, option)->setIcon(QIcon(QPixmap::fromImage(tile)));
  }

  QLabel* swatch = Control<QLabel>(root_, kSwatchId);
  QPalette palette = swatch->palette();
  palette.setColor(QPalette::Window, fill);
  swatch->setPalette(palette);
  swatch->setAutoFillBackground(true);
}

void CropChooserDialog::ChooseColour() {
  platform::ColourRequest request;
  request.initial = offer_.fill;
  request.customColours = customColours_;
  const std::optional<std::uint32_t> chosen =
      platform_.ChooseColour(platform::Owner{&dialog_}, request);
  // The palette is kept even when no colour is chosen, as the chooser left it.
  customColours_ = request.customColours;
  if (!chosen) return;
  offer_.fill = *chosen;
  Redraw();
}

}  // namespace vexa::app
