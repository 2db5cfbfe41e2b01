// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/info/file_info_dialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/info/picture_fit.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {
namespace {

constexpr int kFileName = 1011, kWidth = 1015, kHeight = 1013, kBits = 1014;
constexpr int kColourMode = 1051, kAlpha = 1122, kViewFrame = 1200, kViewButton = 1006;

constexpr int kNotApplicable = 73, kError = 74, kRgb = 75, kCmyk = 76, kAlphaText = 77;
constexpr int kCannotLoad = 78, kNoCmykView = 79, kLargePicture = 80, kSeparatorText = 81;
constexpr int kLoadingText = 82;

}  // namespace

// The result is a null image when the picture is not locked, has a non-positive side, or the
// output cannot be allocated.
QImage PictureToImage(const image::RasterImage& picture) {
  if (!picture.Locked() || picture.width <= 0 || picture.height <= 0) return {};
  QImage out(picture.width, picture.height, QImage::Format_RGB32);
  if (out.isNull()) return {};
  for (int y = 0; y < picture.height; ++y) {
    // Pictures read through a plug-in are stored bottom row first.
    const int memoryRow = picture.height - 1 - y;
    // Output row y is counted top-down, so it reads memory row height - 1 - y. For a height of 3,
    // row 0 reads memory row 2.
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < picture.width; ++x) {
      const image::PackedColour c = picture.PixelAt(x, memoryRow);
      // The low byte is red, the next is green, the third is blue, and the top byte is dropped.
      // For example, 0x00336699 becomes red 0x99, green 0x66, blue 0x33.
      line[x] = qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                     static_cast<int>((c >> 16) & 0xFF));
    }
  }
  return out;
}

// The view draws whatever the dialog reports. It shows the text line when there is one, otherwise
// shown_ scaled into PictureArea. A left click acts like the View button.
class InfoView : public QWidget {
 public:
  InfoView(FileInfoDialog& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setMinimumSize(parent->minimumSize());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QString text = owner_.ViewText();
    // Any text takes precedence, so the view never shows a stale picture while loading or after a
    // failure.
    if (!text.isEmpty()) {
      painter.fillRect(rect(), Qt::white);
      painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
      return;
    }
    const QRect area = owner_.PictureArea();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);  // averaging, as halftone does
    painter.drawImage(area, owner_.shown_);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && !owner_.separatorRow_) owner_.View();
  }

 private:
  FileInfoDialog& owner_;
};

FileInfoDialog::FileInfoDialog(image::FormatPlugins& plugins, const std::string& fileName,
                               QWidget* parent)
    : plugins_(plugins), dialog_(parent) {
  root_ = LoadLayoutOrStandIn(kFileInfoLayout, &dialog_).release();
  auto* box = new QVBoxLayout(&dialog_);
  box->addWidget(root_);
  dialog_.setWindowTitle(root_->windowTitle());

  QWidget* frame = Control<QWidget>(root_, kViewFrame);
  // view_ is parented to the frame, and the frame's zero-margin layout stretches it to fill the
  // frame.
  view_ = new InfoView(*this, frame);
  auto* frameBox = new QVBoxLayout(frame);
  frameBox->setContentsMargins(0, 0, 0, 0);
  frameBox->addWidget(view_);

  QObject::connect(Control<QPushButton>(root_, kViewButton), &QPushButton::clicked, &dialog_,
                   [this] { View(); });
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   &QDialog::accept);

  info_.fileName = fileName;
  // Only a non-empty name starting with '*' is a separator row. Such a row has no header read and
  // no picture loaded.
  separatorRow_ = !fileName.empty() && fileName[0] == '*';
  Control<QLabel>(root_, kFileName)->setText(QString::fromStdString(fileName));
  auto show = [this](int id, const QString& text) { Control<QLabel>(root_, id)->setText(text); };
  if (separatorRow_) {
    for (int id : {kWidth, kHeight, kBits, kColourMode}) show(id, Text(kNotApplicable));
    show(kAlpha, QString());
  } else if (info_.ReadHeader(plugins_) != 0) {
    for (int id : {kWidth, kHeight, kBits, kColourMode}) show(id, Text(kError));
    show(kAlpha, QString());
  } else {
    show(kWidth, QString::number(info_.width));
    show(kHeight, QString::number(info_.height));
    show(kBits, QString::number(info_.bitsPerPixel));
    show(kColourMode, Text(info_.isCmyk ? kCmyk : kRgb));
    show(kAlpha, info_.hasExtraChannel ? Text(kAlphaText) : QString());
    // Only RGB pictures under 500 pixels on both sides load at once. A 499 × 499 picture loads
    // now, but 500 × 10 waits for View.
    if (!info_.isCmyk && info_.width < kLargePictureSide && info_.height < kLargePictureSide)
      Load();
  }
  // RefreshView runs on every path, so the View button's state matches whether a picture was
  // loaded.
  RefreshView();
}

FileInfoDialog::~FileInfoDialog() {
  info_.FreeBuffers();
}

void FileInfoDialog::Run() {
  dialog_.exec();
  // Once the dialog closes, the image and the buffers are released. A later View would read the
  // file again.
  shown_ = QImage();
  info_.FreeBuffers();
}

void FileInfoDialog::Load() {
  loading_ = true;
  // repaint paints right away, so the loading text is visible during the blocking load. A queued
  // update would only paint after the load had finished.
  view_->repaint();
  if (info_.LoadPicture(plugins_) == 0) {
    // The picture is locked before conversion because PictureToImage returns nothing for an
    // unlocked picture. On a failed load, shown_ stays null, and ViewText then explains why.
    info_.Lock();
    shown_ = PictureToImage(info_);
  }
  loading_ = false;
}

void FileInfoDialog::View() {
  if (separatorRow_) return;
  // A loaded picture without an extra channel is never read again, and CMYK pictures are never
  // loaded.
  if (HasPicture() && !info_.hasExtraChannel) return;
  if (info_.isCmyk) return;
  // A picture with an alpha byte is read again: the view may have shown it
  // before its channel was known.
  info_.FreeBuffers();
  // shown_ is cleared first so that a failed reload leaves no old image behind.
  shown_ = QImage();
  Load();
  RefreshView();
}

void FileInfoDialog::RefreshView() {
  Control<QPushButton>(root_, kViewButton)->setEnabled(!HasPicture() && !separatorRow_);
  view_->update();
}

QString FileInfoDialog::ViewText() const {
  if (separatorRow_) return Text(kSeparatorText);
  if (loading_) return Text(kLoadingText);
  // The reasons are checked in order: a failed load, then CMYK, else a picture too large to have
  // been loaded automatically.
  if (!HasPicture() || shown_.isNull()) {
    if (info_.failed) return Text(kCannotLoad);
    if (info_.isCmyk) return Text(kNoCmykView);
    return Text(kLargePicture);
  }
  return {};
}

QRect FileInfoDialog::PictureArea() const {
  // Whenever text is shown, the area is empty, so the paint handler draws no picture.
  if (!ViewText().isEmpty()) return {};
  const PictureRect r =
      FitPicture(shown_.width(), shown_.height(), view_->width(), view_->height());
  return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace vexa::app
