// SPDX-License-Identifier: GPL-3.0-or-later
// The questions a job asks a person before it runs: the aspect choice, the
// crop placement of each input, the enhancement level and the Process Setup
// confirmation. The desktop answers them with its windows; the command line
// and the tests answer them through the platform's numbered choices.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/process_setup.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::core {

/// Ids under which the platform sees these questions.
inline constexpr int kProcessSetupDialog = 132;
inline constexpr int kAspectDialog = 601;
inline constexpr int kCropDialog = 602;
inline constexpr int kEnhancementDialog = 603;

enum class AspectMode { kQuickCrop = 0, kDistortImages = 1, kDistortToSelected = 2, kCropToCommon = 3 };

struct AspectOffer {
  bool quickCropEnabled = true;          ///< not when the job holds a CMYK image
  bool distortToSelectedEnabled = true;  ///< not when the selected row is no picture
};

/// One input to place: its picture is loaded and locked, placement on.
struct CropOffer {
  image::RasterImage& picture;
  double ratio;                   ///< output width ÷ output height
  bool tall;                      ///< the picture is narrower than the output's shape
  image::PackedColour fill;       ///< the margin colour; the person may change it
};

struct EnhancementOffer {
  std::vector<std::string> entries;  ///< "No Boost", then one entry per level from 2
  bool invertOpticalFocus = false;
};

struct EnhancementAnswer {
  int level = 1;
  bool invertOpticalFocus = false;
};

class JobDialogs {
 public:
  virtual ~JobDialogs() = default;
  /// nullopt: Cancel, the job stops.
  virtual std::optional<AspectMode> ChooseAspect(const AspectOffer& offer) = 0;
  /// The thumbnail clicked, 1 to 6; nullopt: Cancel, the job stops.
  virtual std::optional<int> ChooseCrop(CropOffer& offer) = 0;
  /// Never fails: closing the window is "No Enhance!", level 1.
  virtual EnhancementAnswer ChooseEnhancement(const EnhancementOffer& offer) = 0;
  /// true for "&Process" (with the resample warning answered Yes where it
  /// was shown), false for Cancel.
  virtual bool ConfirmProcessSetup(ProcessSetup& setup) = 0;
};

/// The questions as numbered platform choices (vexa-cli, tests).
class PlatformJobDialogs : public JobDialogs {
 public:
  /// With `reopenAfterNo`, a No to the resample warning asks for the
  /// confirmation again, as the window stays open; without it the job stops
  /// (a script cannot change its answers).
  PlatformJobDialogs(platform::Platform& platform, platform::Owner owner, bool reopenAfterNo)
      : platform_(platform), owner_(owner), reopenAfterNo_(reopenAfterNo) {}

  std::optional<AspectMode> ChooseAspect(const AspectOffer& offer) override;
  std::optional<int> ChooseCrop(CropOffer& offer) override;
  EnhancementAnswer ChooseEnhancement(const EnhancementOffer& offer) override;
  bool ConfirmProcessSetup(ProcessSetup& setup) override;

 private:
  platform::Platform& platform_;
  platform::Owner owner_;
  bool reopenAfterNo_;
};

}  // namespace vexa::core
