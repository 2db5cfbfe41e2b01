// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_dialogs/qt_job_dialogs.h"

#include "app/job_dialogs/crop_chooser_dialog.h"
#include "app/job_dialogs/ratio_choice_dialog.h"
#include "app/job_dialogs/enhancement_dialog.h"
#include "platform/qt/qt_platform.h"

namespace vexa::app {

std::optional<core::AspectMode> QtJobDialogs::ChooseAspect(const core::AspectOffer& offer) {
  AspectChoiceDialog dialog(offer, platform::OwnerWidget(owner_));
  return dialog.Run();
}

std::optional<int> QtJobDialogs::ChooseCrop(core::CropOffer& offer) {
  // The crop chooser edits the palette given by KeepCustomColoursIn; without one it edits
  // ownColours_, which keeps its colours between calls on this object.
  CropChooserDialog dialog(offer, platform_, customColours_ ? *customColours_ : ownColours_,
                           platform::OwnerWidget(owner_));
  return dialog.Run();
}

core::EnhancementAnswer QtJobDialogs::ChooseEnhancement(const core::EnhancementOffer& offer) {
  EnhancementDialog dialog(offer, platform::OwnerWidget(owner_));
  return dialog.Run();
}

bool QtJobDialogs::ConfirmProcessSetup(core::ProcessSetup& setup) {
  // The options and hook are whatever ConfirmSetupWith last set. A null pointer or an empty hook
  // disables the buttons that need them.
  ProcessSetupDialog dialog(setup, platform_, platform::OwnerWidget(owner_), setupOptions_,
                            saveProject_);
  return dialog.Run();
}

}  // namespace vexa::app
