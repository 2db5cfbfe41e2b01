// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preview/composition_preview_windows.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

#include "app/options/options_model.h"
#include "app/preview/preview_window.h"
#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {
namespace {

// Control ids of layouts 144, 145 and 146.
constexpr int kImageChoice = 1260;
constexpr int kViewSlider = 1261, kViewEdit = 1262;
constexpr int kAnaglyph = 1263, kInterlaced = 1264;

// The OK and Cancel buttons of a loaded layout close the dialog with accept and reject.
void OkAndCancel(QDialog& dialog, QWidget* root) {
  QObject::connect(Control<QPushButton>(root, kOkId), &QPushButton::clicked, &dialog,
                   &QDialog::accept);
  QObject::connect(Control<QPushButton>(root, kCancelId), &QPushButton::clicked, &dialog,
                   &QDialog::reject);
}

// The picture as Qt draws it; the composed pair is stored top row first.
QImage ToImage(image::RasterImage& picture) {
  // Pixels are read with PixelAt between Lock and Unlock.
  picture.Lock();
  QImage out(picture.width, picture.height, QImage::Format_RGB32);
  // A null QImage, as with zero width or height, is returned unfilled, and Unlock still runs.
  if (!out.isNull()) {
    for (int y = 0; y < picture.height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < picture.width; ++x) {
        const image::PackedColour c = picture.PixelAt(x, y);
        // The packed colour holds red in the low byte, green in the next and blue in the third, so
        // 0x00FF0000 becomes pure blue.
        line[x] = qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                       static_cast<int>((c >> 16) & 0xFF));
      }
    }
  }
  picture.Unlock();
  return out;
}

QScreen* ScreenOf(QWidget* parent) {
  // The parent's screen, else the primary screen, which may itself be null.
  if (parent && parent->screen()) return parent->screen();
  return QGuiApplication::primaryScreen();
}

}  // namespace

PreviewImageDialog::PreviewImageDialog(int imageCount, QWidget* parent) : dialog_(parent) {
  root_ = EmbedLayout(dialog_, kPreviewImageLayout);
  images_ = Control<QComboBox>(root_, kImageChoice);
  // Items read "1" to imageCount, so index 0 is the first image.
  for (int i = 1; i <= imageCount; ++i) images_->addItem(QString::number(i));
  images_->setCurrentIndex(0);
  OkAndCancel(dialog_, root_);
}

std::optional<int> PreviewImageDialog::Run() {
  if (dialog_.exec() != QDialog::Accepted) return std::nullopt;
  // currentIndex is -1 with no items; the max turns that into 0, so the result is always a
  // zero-based image index.
  return std::max(images_->currentIndex(), 0);
}

PreviewViewDialog::PreviewViewDialog(int viewCount, QWidget* parent) : dialog_(parent) {
  root_ = EmbedLayout(dialog_, kPreviewViewLayout);
  slider_ = Control<QSlider>(root_, kViewSlider);
  edit_ = Control<QLineEdit>(root_, kViewEdit);
  // A view count below 1 still gives a range of 1..1, and the slider starts at view 1.
  slider_->setRange(1, std::max(viewCount, 1));
  slider_->setValue(1);
  slider_->setPageStep(1);
  slider_->setTickInterval(1);
  edit_->setText(QStringLiteral("1"));
  QObject::connect(slider_, &QSlider::valueChanged, &dialog_, [this](int position) {
    // The edit's signals are blocked while the slider's position is written into it.
    const QSignalBlocker quiet(edit_);
    edit_->setText(QString::number(position));
  });
  QObject::connect(edit_, &QLineEdit::textEdited, &dialog_, [this, viewCount](const QString& text) {
    const std::optional<double> typed = ParseNumber(text.toStdString());
    // Text that does not parse leaves the slider where it is.
    if (!typed) return;
    // The slider follows what is typed without rewriting the edit under
    // the person's fingers.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(depth3d::ViewSliderPosition(*typed, viewCount));
  });
  OkAndCancel(dialog_, root_);
}

std::optional<int> PreviewViewDialog::Run() {
  if (dialog_.exec() != QDialog::Accepted) return std::nullopt;
  // The slider position is 1-based.
  return slider_->value();
}

std::optional<depth3d::PreviewType> AskPreviewType(QWidget* parent) {
  QDialog dialog(parent);
  QWidget* root = EmbedLayout(dialog, kPreviewTypeLayout);
  std::optional<depth3d::PreviewType> chosen;
  // Each choice button stores its type and accepts; `chosen` and `dialog` are stack locals, which
  // stay alive while exec runs.
  auto choose = [&](int id, depth3d::PreviewType type) {
    QObject::connect(Control<QPushButton>(root, id), &QPushButton::clicked, &dialog,
                     [&chosen, &dialog, type] {
                       chosen = type;
                       dialog.accept();
                     });
  };
  choose(kAnaglyph, depth3d::PreviewType::kAnaglyph);
  choose(kInterlaced, depth3d::PreviewType::kInterlaced);
  QObject::connect(Control<QPushButton>(root, kCancelId), &QPushButton::clicked, &dialog,
                   &QDialog::reject);
  // Cancel or closing the window leaves nullopt.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return chosen;
}

QSize PreviewScreenSize(QWidget* parent) {
  QScreen* screen = ScreenOf(parent);
  if (!screen) return {};
  // The picture is drawn one pixel per device pixel.
  const qreal ratio = screen->devicePixelRatio();
  const QSize logical = screen->geometry().size();
  return {static_cast<int>(std::lround(logical.width() * ratio)),
          static_cast<int>(std::lround(logical.height() * ratio))};
}

// Returns 1 when any question is cancelled or rendering fails, else 0 after the preview window
// closes.
int RunCompositionPreview(platform::Platform& platform, image::FormatPlugins& plugins,
                          std::vector<image::RasterImage>& rows,
                          const core::ProcessSettings& settings, QWidget* parent, QSize screen) {
  std::int32_t chosenImage = 0;
  const std::int32_t images = depth3d::ImageCountOf(rows);
  // The image is asked for only when there is more than one; otherwise the first image (0) is
  // used.
  if (images > 1) {
    PreviewImageDialog ask(images, parent);
    const std::optional<int> image = ask.Run();
    if (!image) return 1;
    chosenImage = *image;
  }
  std::int32_t view = 0;
  if (depth3d::HasAnimationObject(rows, chosenImage)) {
    // A view count below 1 is treated as 1.
    PreviewViewDialog ask(std::max(settings.viewCount, 1), parent);
    const std::optional<int> position = ask.Run();
    if (!position) return 1;
    // The 1-based slider position becomes a 0-based view: position 3 gives view 2.
    view = *position - 1;
  }
  const std::optional<depth3d::PreviewType> type = AskPreviewType(parent);
  if (!type) return 1;

  // A default QSize is empty, so the caller's default means measuring the parent's screen.
  if (screen.isEmpty()) screen = PreviewScreenSize(parent);
  const platform::Owner owner{parent};
  depth3d::PreviewJob job{platform, plugins, owner, rows, settings};
  job.image = chosenImage;
  job.view = view;
  job.type = *type;
  job.screenWidth = screen.width();
  job.screenHeight = screen.height();
  image::RasterImage picture;
  // Any nonzero result from rendering counts as failure.
  if (depth3d::RenderCompositionPreview(job, picture) != 0) return 1;

  // The scale is computed from the screen size the job used and the output settings; here it is
  // used only for saving.
  const depth3d::PreviewScale scale = depth3d::ScaleForScreen(
      job.screenWidth, job.screenHeight, settings.outputWidth, settings.outputHeight,
      settings.forwardSeparation, settings.rearSeparation, settings.viewCount);
  // The window shows the converted copy; its save action writes the original picture, owned by the
  // widget the window is shown on.
  PreviewWindow window(
      ToImage(picture),
      [&](QWidget* shownOn) {
        depth3d::SaveCompositionPreview(platform, plugins, platform::Owner{shownOn}, picture,
                                        settings, scale, {});
      },
      ScreenOf(parent));
  // Blocks until the window closes; the save action holds `picture` by reference, so the picture
  // must still exist up to here.
  window.RunUntilClosed();
  // The picture is unlocked and its buffers freed only after the window has closed.
  picture.Unlock();
  picture.FreeBuffers();
  return 0;
}

}  // namespace vexa::app
