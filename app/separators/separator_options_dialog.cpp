// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/separators/separator_options_dialog.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include "app/separators/cmyk_colour_dialog.h"
#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {
namespace {

// Ids of the controls inside the separator layout; kSwatch is the label painted with the RGB
// colour.
constexpr int kRatioEdit = 1180, kRatioText = 1181, kAverage = 1182, kFixed = 1183;
constexpr int kChooseRgb = 1184, kChooseCmyk = 1185, kSwatch = 1187;

}  // namespace

SeparatorOptionsDialog::SeparatorOptionsDialog(const SeparatorValues& values,
                                               std::array<std::uint32_t, 16>& customColours,
                                               platform::Platform& platform, QWidget* parent)
    : values_(values), customColours_(customColours), platform_(platform), dialog_(parent) {
  root_ = EmbedLayout(dialog_, kSeparatorOptionsLayout);

  QLineEdit* ratio = Control<QLineEdit>(root_, kRatioEdit);
  QObject::connect(ratio, &QLineEdit::textChanged, &dialog_, [this] { RatioEdited(); });
  // Through the change signal, so a stored ratio below 1 is corrected on show.
  ratio->setText(QString::number(values_.ratio));
  RatioEdited();  // an unchanged text sends no signal
  // A blend of 0 checks Fixed; any other value checks Average.
  Control<QRadioButton>(root_, values_.blend != 0 ? kAverage : kFixed)->setChecked(true);
  RefreshEnabling();
  RefreshSwatch();

  // Only Fixed's toggle is watched, because it fires whether Fixed becomes checked or unchecked,
  // so moving to Average also refreshes the colour buttons.
  QObject::connect(Control<QRadioButton>(root_, kFixed), &QRadioButton::toggled, &dialog_,
                   [this] { RefreshEnabling(); });
  QObject::connect(Control<QPushButton>(root_, kChooseRgb), &QPushButton::clicked, &dialog_,
                   [this] { ChooseRgb(); });
  QObject::connect(Control<QPushButton>(root_, kChooseCmyk), &QPushButton::clicked, &dialog_,
                   [this] { ChooseCmyk(); });
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   [this] { Accept(); });
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
}

std::optional<SeparatorValues> SeparatorOptionsDialog::Run() {
  if (dialog_.exec() != QDialog::Accepted) return std::nullopt;
  return values_;
}

void SeparatorOptionsDialog::RatioEdited() {
  // Set while the corrected text is written back, so the nested textChanged call returns here at
  // once and only the outer call sets the label.
  if (rewritingRatio_) return;
  QLineEdit* edit = Control<QLineEdit>(root_, kRatioEdit);
  const RatioReading reading = ReadSeparatorRatio(edit->text().toStdString());
  // Text that is no number or is below 1 is replaced at once: clearing the edit or typing "0"
  // leaves "1" in it.
  if (reading.rewrite) {
    rewritingRatio_ = true;
    edit->setText(QString::number(reading.value));
    rewritingRatio_ = false;
  }
  // The label shows ratio + 1 through SeparatorRatioText: a ratio of 2 gives 3.
  Control<QLabel>(root_, kRatioText)
      ->setText(QString::fromStdString(SeparatorRatioText(reading.value)));
}

void SeparatorOptionsDialog::RefreshEnabling() {
  // The colour buttons matter only for the fixed-colour fill, so they can be used only while Fixed
  // is checked.
  const bool fixed = Control<QRadioButton>(root_, kFixed)->isChecked();
  Control<QPushButton>(root_, kChooseRgb)->setEnabled(fixed);
  Control<QPushButton>(root_, kChooseCmyk)->setEnabled(fixed);
}

void SeparatorOptionsDialog::RefreshSwatch() {
  const std::uint32_t c = values_.colourRgb;  // 0x00BBGGRR
  QLabel* swatch = Control<QLabel>(root_, kSwatch);
  QPalette palette = swatch->palette();
  // Red is the low byte: 0x0000FF paints pure red, and the default 0x7F7F7F paints a mid grey.
  palette.setColor(QPalette::Window, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  swatch->setPalette(palette);
  // Without this the label does not paint its Window colour behind itself.
  swatch->setAutoFillBackground(true);
}

void SeparatorOptionsDialog::ChooseRgb() {
  platform::ColourRequest request;
  // The chooser opens on the current colour, with a copy of the shared palette.
  request.initial = values_.colourRgb;
  request.customColours = customColours_;
  const std::optional<std::uint32_t> chosen =
      platform_.ChooseColour(platform::Owner{&dialog_}, request);
  // The palette is kept even when no colour is chosen, as the chooser left it.
  customColours_ = request.customColours;
  // Cancel in the chooser keeps the old colour and the old swatch.
  if (!chosen) return;
  values_.colourRgb = *chosen;
  RefreshSwatch();
}

void SeparatorOptionsDialog::ChooseCmyk() {
  // Opened modally over this dialog; Cancel there leaves colourCmyk unchanged. No swatch shows the
  // CMYK colour.
  CmykColourDialog selector(values_.colourCmyk, &dialog_);
  if (const std::optional<std::uint32_t> chosen = selector.Run()) values_.colourCmyk = *chosen;
}

void SeparatorOptionsDialog::Accept() {
  // RatioEdited already keeps a valid ratio in the edit, so its reading is taken as it is; the
  // colours were stored when they were chosen, not here.
  values_.ratio =
      ReadSeparatorRatio(Control<QLineEdit>(root_, kRatioEdit)->text().toStdString()).value;
  values_.blend = Control<QRadioButton>(root_, kAverage)->isChecked() ? 1 : 0;
  dialog_.accept();
}

}  // namespace vexa::app
