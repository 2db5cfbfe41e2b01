// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_dialogs/enhancement_dialog.h"

#include <QCheckBox>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>

#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {

// offered_ is level 1 with the offer's inversion flag, and answer_ starts as a copy of it. Run
// falls back to offered_ on any close other than Accept.
EnhancementDialog::EnhancementDialog(const core::EnhancementOffer& offer, QWidget* parent)
    : offered_{1, offer.invertOpticalFocus}, answer_(offered_), dialog_(parent) {
  root_ = EmbedLayout(dialog_, kEnhancementLayout);
  auto* list = Control<QListWidget>(root_, kLevelListId);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // The minimum width is the widest entry plus the frame on both sides plus a vertical scroll
  // bar's width. This keeps each entry readable even when the list scrolls vertically.
  for (const std::string& entry : offer.entries) list->addItem(QString::fromStdString(entry));
  // The entries carry the sizes a person chooses by: show them whole rather
  // than behind a horizontal scroll bar.
  list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                        list->verticalScrollBar()->sizeHint().width());
  // With two or more entries, row 1 (level 2) starts selected. With exactly one entry, row 0 is
  // selected. An empty list starts with nothing selected.
  if (!offer.entries.empty()) list->setCurrentRow(offer.entries.size() > 1 ? 1 : 0);
  Control<QCheckBox>(root_, kInvertFocusId)->setChecked(offer.invertOpticalFocus);
  QObject::connect(Control<QPushButton>(root_, kOkId), &QPushButton::clicked, &dialog_,
                   [this] { Accept(); });
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
}

core::EnhancementAnswer EnhancementDialog::Run() {
  // Accept has already written answer_ before accepting. So only Cancel or closing the window
  // resets answer_ here, which also discards a half-made choice.
  if (dialog_.exec() != QDialog::Accepted) answer_ = offered_;
  return answer_;
}

void EnhancementDialog::Accept() {
  const int row = Control<QListWidget>(root_, kLevelListId)->currentRow();
  // currentRow is -1 when nothing is selected, which gives level 1. Row r gives level r + 1, so
  // the third entry (row 2) is level 3.
  answer_.level = row < 0 ? 1 : row + 1;
  answer_.invertOpticalFocus = Control<QCheckBox>(root_, kInvertFocusId)->isChecked();
  dialog_.accept();
}

}  // namespace vexa::app
