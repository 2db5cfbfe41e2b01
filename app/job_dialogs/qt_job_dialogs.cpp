// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_dialogs/qt_job_dialogs.h"

#include "app/job_dialogs/ratio_choice_dialog.h"
#include "app/job_dialogs/enhancement_dialog.h"
#include "platform/qt/qt_platform.h"

namespace vexa::app {

std::optional<core::AspectMode> QtJobDialogs::ChooseAspect(const core::AspectOffer& offer) {
  AspectChoiceDialog dialog(offer, platform::OwnerWidget(owner_));
  return dialog.Run();
}

std::optional<int> QtJobDialogs::ChooseCrop(core::CropOffer& offer) {
  return fallback_.ChooseCrop(offer);
}

core::EnhancementAnswer QtJobDialogs::ChooseEnhancement(const core::EnhancementOffer& offer) {
  EnhancementDialog dialog(offer, platform::OwnerWidget(owner_));
  return dialog.Run();
}

bool QtJobDialogs::ConfirmProcessSetup(core::ProcessSetup& setup) {
  return fallback_.ConfirmProcessSetup(setup);
}

}  // namespace vexa::app
