// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/separators/cmyk_colour_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/separators/dialog_frame.h"
#include "app/separators/separator_model.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {
namespace {

// Ids of the four ink edits inside the CMYK layout.
constexpr int kCyan = 1190, kMagenta = 1191, kYellow = 1192, kBlack = 1193;

// Text that does not start with a number reads as 0, and numbers clamp to 0..255: "300" reads 255,
// "-4" reads 0, "12x" reads 12.
int ReadPart(QWidget* root, int id) {
  return ReadCmykPart(Control<QLineEdit>(root, id)->text().toStdString());
}

}  // namespace

CmykColourDialog::CmykColourDialog(std::uint32_t packed, QWidget* parent)
    : value_(packed), dialog_(parent) {
  root_ = EmbedLayout(dialog_, kCmykColourLayout);
  const CmykParts parts = UnpackCmyk(packed);
  // Each ink of the unpacked starting colour is shown as a decimal number.
  Control<QLineEdit>(root_, kCyan)->setText(QString::number(parts.cyan));
  Control<QLineEdit>(root_, kMagenta)->setText(QString::number(parts.magenta));
  Control<QLineEdit>(root_, kYellow)->setText(QString::number(parts.yellow));
  Control<QLineEdit>(root_, kBlack)->setText(QString::number(parts.black));
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   [this] { Accept(); });
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
}

std::optional<std::uint32_t> CmykColourDialog::Run() {
  // On Cancel, value_ still holds the starting colour, but the caller gets nullopt.
  if (dialog_.exec() != QDialog::Accepted) return std::nullopt;
  return value_;
}

void CmykColourDialog::Accept() {
  // The edits are read only here, so typing without pressing OK never changes value_.
  value_ = PackCmyk({ReadPart(root_, kCyan), ReadPart(root_, kMagenta), ReadPart(root_, kYellow),
                     ReadPart(root_, kBlack)});
  dialog_.accept();
}

}  // namespace vexa::app
