// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/separators/alignment_mark_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/separators/dialog_frame.h"
#include "app/separators/separator_model.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {
namespace {

// Ids of the dialog's controls inside the loaded alignment-mark layout.
constexpr int kMarksBox = 1200, kTop = 1201, kLeft = 1202, kRight = 1203, kBottom = 1204;
constexpr int kDutySlider = 1205, kDutyText = 1206, kSaveAsDefault = 1207;
// The four size lists, which RefreshEnabling enables or disables together.
constexpr int kSizeLists[] = {kTop, kLeft, kRight, kBottom};
constexpr int kDutyTickInterval = 10;

// Clears first so a refill never adds to old entries, then selects the entry for the stored index:
// index 2 selects entry 3, and index 8 selects "None".
void FillList(QWidget* root, int id, bool metric, std::uint8_t index) {
  QComboBox* list = Control<QComboBox>(root, id);
  list->clear();
  for (const std::string& entry : MarkSizeEntries(metric)) {
    list->addItem(QString::fromStdString(entry));
  }
  list->setCurrentIndex(MarkEntryForIndex(index));
}

// A list with no selection reports −1, which maps to kNoMark, the same as choosing "None".
std::uint8_t ListIndex(QWidget* root, int id) {
  return MarkIndexForEntry(Control<QComboBox>(root, id)->currentIndex());
}

}  // namespace

AlignmentMarkOptionsDialog::AlignmentMarkOptionsDialog(core::OptionsState& options, QWidget* parent)
    : options_(options), dialog_(parent) {
  root_ = EmbedLayout(dialog_, kAlignmentMarkLayout);
  const core::ProcessSettings& s = options_.working;
  // Only the entry texts depend on the units; a stored index names the same table size in
  // centimetres or inches.
  const bool metric = s.metricUnits != 0;
  Control<QCheckBox>(root_, kMarksBox)->setChecked(s.alignmentMarks != 0);
  FillList(root_, kTop, metric, s.markTop);
  FillList(root_, kLeft, metric, s.markLeft);
  FillList(root_, kRight, metric, s.markRight);
  FillList(root_, kBottom, metric, s.markBottom);
  QSlider* slider = Control<QSlider>(root_, kDutySlider);
  slider->setRange(kMinDuty, kMaxDuty);
  slider->setTickInterval(kDutyTickInterval);
  // A stored duty of 0 opens at 50, and other values are clamped into 1..50; OK writes that
  // clamped position back.
  slider->setValue(DutySliderPosition(s.markDutyPercent));
  // The starting state is set before any signal is connected, so both refreshes are run here by
  // hand.
  RefreshEnabling();
  RefreshDutyText();

  QObject::connect(Control<QCheckBox>(root_, kMarksBox), &QCheckBox::toggled, &dialog_,
                   [this] { RefreshEnabling(); });
  QObject::connect(slider, &QSlider::valueChanged, &dialog_, [this] { RefreshDutyText(); });
  // Save as Default writes the controls into the saved settings only and leaves the dialog open;
  // the working settings change only at OK.
  QObject::connect(Control<QPushButton>(root_, kSaveAsDefault), &QPushButton::clicked, &dialog_,
                   [this] { WriteInto(options_.saved); });
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   [this] { Accept(); });
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
}

bool AlignmentMarkOptionsDialog::Run() {
  return dialog_.exec() == QDialog::Accepted;
}

void AlignmentMarkOptionsDialog::RefreshEnabling() {
  const bool on = Control<QCheckBox>(root_, kMarksBox)->isChecked();
  for (int id : kSizeLists) Control<QComboBox>(root_, id)->setEnabled(on);
}

void AlignmentMarkOptionsDialog::RefreshDutyText() {
  const int position = Control<QSlider>(root_, kDutySlider)->value();
  Control<QLabel>(root_, kDutyText)->setText(QString::fromStdString(DutySliderText(position)));
}

void AlignmentMarkOptionsDialog::WriteInto(core::ProcessSettings& settings) const {
  settings.alignmentMarks = Control<QCheckBox>(root_, kMarksBox)->isChecked() ? 1 : 0;
  settings.markTop = ListIndex(root_, kTop);
  settings.markLeft = ListIndex(root_, kLeft);
  settings.markRight = ListIndex(root_, kRight);
  settings.markBottom = ListIndex(root_, kBottom);
  // The slider position, 1..50, becomes the stored percentage, so a stored 0 read at opening comes
  // back as 50.
  settings.markDutyPercent = Control<QSlider>(root_, kDutySlider)->value();
}

void AlignmentMarkOptionsDialog::Accept() {
  // Written before closing, so a true result from Run means the working settings already hold the
  // controls' values.
  WriteInto(options_.working);
  dialog_.accept();
}

}  // namespace vexa::app
