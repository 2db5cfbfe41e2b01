// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utilities/resample_file_dialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "image/adjust_file.h"

namespace vexa::app {

// The progress window pumps events while the file is written, so the dialog
// would otherwise take a second OK, or close under the running work.
class ResampleFileDialog::BusyGuard : public QObject {
 public:
  // The guard holds busy_ by reference. busy_ is declared before dialog_, so it is destroyed after
  // the dialog and this child guard, and the reference outlives every event the guard sees.
  BusyGuard(const bool& busy, QObject* parent) : QObject(parent), busy_(busy) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (busy_) {
      // Ignoring the close and consuming it keeps the window up while busy; the work then ends and
      // the flag clears.
      if (event->type() == QEvent::Close) {
        event->ignore();
        return true;
      }
      if (event->type() == QEvent::KeyPress &&
          static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape would otherwise make the dialog reject in the middle of the write; other keys
        // pass through.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const bool& busy_;
};

ResampleFileDialog::ResampleFileDialog(const image::ResampleSource& source,
                                       image::FormatPlugins& plugins, platform::Platform& platform,
                                       bool compression, QWidget* parent)
    : source_(source),
      plugins_(plugins),
      platform_(platform),
      compression_(compression),
      dialog_(parent) {
  root_ = EmbedLayout(dialog_, kResampleFileLayout);
  // The guard is parented to dialog_, which deletes it. It is installed on dialog_ itself, so only
  // events sent to the dialog window are filtered.
  guard_ = new BusyGuard(busy_, &dialog_);
  dialog_.installEventFilter(guard_);

  auto set = [this](int id, const QString& text) { Control<QLabel>(root_, id)->setText(text); };
  set(kFromWidthId, QString::number(source_.width));
  set(kFromHeightId, QString::number(source_.height));
  set(kFromResolutionId, QString::fromStdString(image::ShownNumber(source_.xResolution)));
  set(kToWidthId, QString::number(source_.width));
  set(kToHeightId, QString::number(source_.height));

  QLineEdit* edit = Control<QLineEdit>(root_, kResolutionEditId);
  edit->setText(QString::fromStdString(image::ShownNumber(source_.xResolution)));
  // The edit is connected after it is filled, so the initial text does not recompute the Adjust-to
  // column.
  QObject::connect(edit, &QLineEdit::textChanged, &dialog_, [this] { ResolutionEdited(); });
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   [this] { Accept(); });
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
}

ResampleFileDialog::~ResampleFileDialog() = default;

bool ResampleFileDialog::Run() {
  return dialog_.exec() == QDialog::Accepted;
}

double ResampleFileDialog::TypedResolution() const {
  bool ok = false;
  const double value =
      QLocale::c().toDouble(Control<QLineEdit>(root_, kResolutionEditId)->text().trimmed(), &ok);
  return ok && std::isfinite(value) && value > 0 ? value : 0;
}

void ResampleFileDialog::ResolutionEdited() {
  // A resolution that gives no picture (nothing typed yet, or a side below
  // one pixel) shows no size.
  QString width, height;
  const double ppi = TypedResolution();
  if (ppi > 0) {
    // ResampledSizeFor yields nothing when the size does not come out as a usable pixel count;
    // both labels then stay empty.
    if (const std::optional<image::ResampledSize> size = image::ResampledSizeFor(source_, ppi)) {
      width = QString::number(size->width);
      height = QString::number(size->height);
    }
  }
  Control<QLabel>(root_, kToWidthId)->setText(width);
  Control<QLabel>(root_, kToHeightId)->setText(height);
}

void ResampleFileDialog::Accept() {
  // A second OK that arrives while ResampleFile pumps events is dropped here.
  if (busy_) return;
  const double ppi = TypedResolution();
  // An invalid resolution makes OK do nothing at all: no message appears and the dialog stays
  // open.
  if (!(ppi > 0) || !image::ResampledSizeFor(source_, ppi)) return;
  busy_ = true;
  // The controls are disabled but dialog_ is not, so the guard, not Qt's disabled state, keeps the
  // window from closing.
  root_->setEnabled(false);
  const int result = image::ResampleFile(platform_, plugins_, platform::Owner{&dialog_}, source_,
                                         ppi, compression_);
  // The controls are re-enabled and the flag cleared before the result is checked, so a failed or
  // cancelled write leaves a usable dialog.
  root_->setEnabled(true);
  busy_ = false;
  if (result == 0) dialog_.accept();
}

bool RunResampleFileCommand(platform::Platform& platform, image::FormatPlugins& plugins,
                            const core::ProcessSettings& settings, QWidget* parent) {
  const platform::Owner owner{parent};
  platform::FileRequest request;
  request.filterId = image::kResampleFilterId;
  request.selectedFilter = 1;  // "TIFF Files  (*.tif)"
  const std::optional<std::vector<std::string>> names = platform.AskOpenFileNames(owner, request);
  // No selection or an empty list ends the command; only the first name is resampled.
  if (!names || names->empty()) return false;

  image::ResampleSource source;
  if (image::LoadResampleSource(platform, plugins, owner, names->front(), source) != 0) {
    return false;
  }
  // A noCompression of zero means the new file is written compressed.
  ResampleFileDialog dialog(source, plugins, platform, settings.noCompression == 0, parent);
  return dialog.Run();
}

}  // namespace vexa::app
