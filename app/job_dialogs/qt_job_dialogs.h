// SPDX-License-Identifier: GPL-3.0-or-later
// The job's questions answered by the desktop's windows.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "app/job_dialogs/process_setup_dialog.h"
#include "core/job_dialogs.h"
#include "platform/platform.h"

namespace vexa::app {

class QtJobDialogs : public core::JobDialogs {
 public:
  /// The windows open over the widget `owner` stands for (none: top level);
  /// messages and the colour chooser go through `platform`, which must
  /// outlive this object.
  QtJobDialogs(platform::Platform& platform, platform::Owner owner)
      : platform_(platform), owner_(owner) {}

  /// The colour chooser's 16 custom colours the crop chooser keeps up to
  /// date (the settings record's); null: a palette of this object's own.
  /// The array must outlive this object.
  void KeepCustomColoursIn(std::array<std::uint32_t, 16>* colours) { customColours_ = colours; }

  /// "Files Have Different Aspect Ratios!"; nullopt for Cancel.
  std::optional<core::AspectMode> ChooseAspect(const core::AspectOffer& offer) override;
  /// "Choose how to crop the image": the thumbnail clicked; nullopt for Cancel.
  std::optional<int> ChooseCrop(core::CropOffer& offer) override;
  /// "Resolution Enhancement"; closing it is level 1.
  core::EnhancementAnswer ChooseEnhancement(const core::EnhancementOffer& offer) override;
  /// "Process Setup Dialog": true for "&Process" (a resample warning
  /// answered Yes), false for Cancel; No to the warning keeps it open.
  bool ConfirmProcessSetup(core::ProcessSetup& setup) override;
  /// What the Process Setup window needs beyond the job: the options whose
  /// working settings "Alignment Mark Options" edits and whose palette the
  /// separator colours use, and how "&Save Project" saves. Without options
  /// those two buttons are disabled. `options` must outlive this object.
  void ConfirmSetupWith(core::OptionsState* options, ProcessSetupDialog::SaveProjectHook save) {
    setupOptions_ = options;
    saveProject_ = std::move(save);
  }

 private:
  platform::Platform& platform_;
  platform::Owner owner_;
  std::array<std::uint32_t, 16>* customColours_ = nullptr;
  std::array<std::uint32_t, 16> ownColours_{};
  core::OptionsState* setupOptions_ = nullptr;
  ProcessSetupDialog::SaveProjectHook saveProject_;
};

}  // namespace vexa::app
