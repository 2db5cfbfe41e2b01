// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_dialogs/ratio_choice_dialog.h"

#include <QPushButton>

#include "app/separators/dialog_frame.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

namespace vexa::app {

AspectChoiceDialog::AspectChoiceDialog(const core::AspectOffer& offer, QWidget* parent)
    : dialog_(parent) {
  root_ = EmbedLayout(dialog_, kAspectChoiceLayout);
  struct Choice {
    int id;
    core::AspectMode mode;
    bool enabled;
  };
  // Distort Images and Crop to Common are always enabled, so besides Cancel at least one choice
  // can always be clicked.
  const Choice choices[] = {
      {kQuickCropId, core::AspectMode::kQuickCrop, offer.quickCropEnabled},
      {kDistortImagesId, core::AspectMode::kDistortImages, true},
      {kDistortToSelectedId, core::AspectMode::kDistortToSelected, offer.distortToSelectedEnabled},
      {kCropToCommonId, core::AspectMode::kCropToCommon, true},
  };
  for (const Choice& c : choices) {
    auto* button = Control<QPushButton>(root_, c.id);
    button->setEnabled(c.enabled);
    // The mode is copied out so that the lambda does not refer to the choices array, which ends
    // when the constructor returns.
    const core::AspectMode mode = c.mode;
    QObject::connect(button, &QPushButton::clicked, &dialog_, [this, mode] {
      chosen_ = mode;
      dialog_.accept();
    });
  }
  // A disabled default button would leave Enter doing nothing.
  Control<QPushButton>(root_, offer.quickCropEnabled ? kQuickCropId : kDistortImagesId)
      ->setDefault(true);
  QObject::connect(Control<QPushButton>(root_, kCancelId), &QPushButton::clicked, &dialog_,
                   &QDialog::reject);
}

std::optional<core::AspectMode> AspectChoiceDialog::Run() {
  // Clearing first means a second Run cannot return an earlier choice. Each button handler sets
  // chosen_ before it accepts.
  chosen_.reset();
  if (dialog_.exec() != QDialog::Accepted) return std::nullopt;
  return chosen_;
}

}  // namespace vexa::app
