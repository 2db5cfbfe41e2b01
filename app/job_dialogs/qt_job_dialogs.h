// SPDX-License-Identifier: GPL-3.0-or-later
// The job's questions answered by the desktop's windows where they exist;
// the rest still go through the platform's numbered choices.
#pragma once

#include "core/job_dialogs.h"
#include "platform/platform.h"

namespace vexa::app {

class QtJobDialogs : public core::JobDialogs {
 public:
  /// The windows open over the widget `owner` stands for (none: top level).
  /// `reopenAfterNo` is passed on to the platform's Process Setup
  /// confirmation, as in core::PlatformJobDialogs. `platform` must outlive
  /// this object.
  QtJobDialogs(platform::Platform& platform, platform::Owner owner, bool reopenAfterNo)
      : owner_(owner), fallback_(platform, owner, reopenAfterNo) {}

  /// "Files Have Different Aspect Ratios!"; nullopt for Cancel.
  std::optional<core::AspectMode> ChooseAspect(const core::AspectOffer& offer) override;
  /// The platform's numbered choice for now.
  std::optional<int> ChooseCrop(core::CropOffer& offer) override;
  /// "Resolution Enhancement"; closing it is level 1.
  core::EnhancementAnswer ChooseEnhancement(const core::EnhancementOffer& offer) override;
  /// The platform's numbered choice for now.
  bool ConfirmProcessSetup(core::ProcessSetup& setup) override;

 private:
  platform::Owner owner_;
  core::PlatformJobDialogs fallback_;
};

}  // namespace vexa::app
