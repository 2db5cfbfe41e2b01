// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/job_dialogs.h"

#include <algorithm>

#include "platform/messages.h"

namespace vexa::core {
namespace {
// Message and caption ids of the resample warning shown before processing.
constexpr int kResampleWarning = 210;
constexpr int kResampleWarningCaption = 209;
}  // namespace

std::optional<AspectMode> PlatformJobDialogs::ChooseAspect(const AspectOffer& offer) {
  platform::ChoiceRequest request;
  request.dialogId = kAspectDialog;
  request.title = "Files Have Different Aspect Ratios!";
  request.options = {"&Quick Crop (Crop Images to Ouptut size)", "&Distort Images to Output Size",
                     "Distort to &Aspect Ratio of Selected Image ", "&Crop Images to Same Size"};
  request.enabled = {offer.quickCropEnabled, true, offer.distortToSelectedEnabled, true};
  // Preselects Quick Crop when it is offered, otherwise Distort Images.
  request.initial = offer.quickCropEnabled ? 0 : 1;
  auto answer = platform_.Choose(owner_, request);
  // An index outside 0 to 3, or one whose option is disabled, counts as Cancel, so a numbered
  // answer cannot pick Quick Crop for a CMYK job.
  if (!answer || *answer < 0 || *answer > 3 || !request.enabled[static_cast<std::size_t>(*answer)]) {
    return std::nullopt;
  }
  // The cast holds because the AspectMode values are numbered 0 to 3 in the same order as the
  // options.
  return static_cast<AspectMode>(*answer);
}

std::optional<int> PlatformJobDialogs::ChooseCrop(CropOffer& offer) {
  platform::ChoiceRequest request;
  request.dialogId = kCropDialog;
  request.title = "Choose how to crop the image: " + offer.picture.fileName;
  request.options = {"1", "2", "3", "4", "5", "6"};
  request.initial = 4;
  auto answer = platform_.Choose(owner_, request);
  if (!answer || *answer < 0 || *answer > 5) return std::nullopt;
  // The platform answers a 0-based index, and thumbnails are numbered from 1: answer 4, the
  // initial one, returns thumbnail 5.
  return *answer + 1;
}

EnhancementAnswer PlatformJobDialogs::ChooseEnhancement(const EnhancementOffer& offer) {
  platform::ChoiceRequest request;
  request.dialogId = kEnhancementDialog;
  request.title = "Resolution Enhancement";
  request.options = offer.entries;
  request.initial = offer.entries.size() > 1 ? 1 : 0;
  // With no answer or no entries, the level stays 1 ("No Boost") and the offer's focus flag is
  // kept.
  EnhancementAnswer result{1, offer.invertOpticalFocus};
  auto answer = platform_.Choose(owner_, request);
  if (answer && !offer.entries.empty()) {
    // Out-of-range answers are clamped to the last entry, then shifted to levels from 1: with
    // three entries, answer 7 clamps to 2 and gives level 3.
    result.level = std::clamp(*answer, 0, static_cast<int>(offer.entries.size()) - 1) + 1;
  }
  return result;
}

bool PlatformJobDialogs::ConfirmProcessSetup(ProcessSetup& setup) {
  // The loop repeats only when reopenAfterNo_ is set and the resample warning was answered No.
  for (;;) {
    platform::ChoiceRequest request;
    request.dialogId = kProcessSetupDialog;
    request.title = "Process Setup Dialog";
    request.options = {"&Process", "Ca&ncel"};
    auto answer = platform_.Choose(owner_, request);
    if (!answer || *answer != 0) return false;
    auto minimum = setup.ResampleWarningMinimum();
    // No minimum means no resample warning is needed, so Process goes ahead at once.
    if (!minimum) return true;
    if (platform::ShowMessage(platform_, owner_, kResampleWarning, kResampleWarningCaption,
                              platform::kExclamationYesNo, *minimum) == platform::Button::kYes) {
      return true;
    }
    if (!reopenAfterNo_) return false;
  }
}

}  // namespace vexa::core
