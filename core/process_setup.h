// SPDX-License-Identifier: GPL-3.0-or-later
// The Process Setup confirmation as a model without widgets: what it shows
// when it opens, the rules while it is edited and what OK stores. The desktop
// dialog and the command line both run a job through it, so both size the
// output the same way.
#pragma once

#include <cstdint>
#include <optional>

#include "core/job_geometry.h"
#include "core/process_settings.h"

namespace vexa::core {

/// How the inputs were analysed before the confirmation opens.
enum class PreparationRow {
  kQuickCrop,          ///< crop to the output size: crop box checked and fixed
  kDistortOrSameSize,  ///< distort to output size, or crop to the same size: both boxes fixed
  kDistortToSelected,  ///< distort to the selected image's aspect
  kSizesDiffer,        ///< sizes differ, aspects agree: the crop box is free
  kAllSameSize,        ///< nothing to prepare
};

PreparationRow PreparationRowOf(const JobGeometry& geometry);

class ProcessSetup {
 public:
  /// Opens on a copy of `settings` for N images with the analysed inputs;
  /// fits the size to the input aspect when the aspect box is ticked.
  ProcessSetup(const ProcessSettings& settings, std::int32_t imageCount, const JobGeometry& analysis,
               PreparationRow row);

  // Values as the fields show them (units of the settings).
  double width() const { return width_; }
  double height() const { return height_; }
  double lineScreen() const { return lineScreen_; }
  bool preserveAspect() const { return preserveAspect_; }
  bool cropInputs() const { return cropInputs_; }
  bool cropBoxEnabled() const;
  bool aspectBoxEnabled() const;
  /// Whether the input size is shown (else "-NA-", and no output-from-input button).
  bool showsInputSize() const;
  /// N, the number of images the job is made from.
  std::int32_t imageCount() const { return imageCount_; }
  /// The common input size in pixels the fit and the output-from-input button use.
  std::int32_t inputWidth() const { return inputWidth_; }
  std::int32_t inputHeight() const { return inputHeight_; }
  /// Whether the job's inputs are CMYK (the "Process Type" the window shows).
  bool cmyk() const { return cmyk_; }

  void EditWidth(double width);
  void EditHeight(double height);
  void SetPreserveAspect(bool on);
  void SetCropInputs(bool on);
  void SetLineScreen(double shown);
  /// Output size from input size: as many output pixels as one input has.
  void OutputFromInputSize();

  /// The working copy the other controls edit directly (direction, marks,
  /// resampling, separators, colour separations).
  ProcessSettings& values() { return settings_; }

  /// Output pixels the preview shows; a size too large for 32 bits shows as
  /// the largest 32-bit value, one that is no number as 0.
  std::int32_t PreviewWidth() const;
  std::int32_t PreviewHeight() const;

  /// The lowest resample resolution that keeps every image's strips apart,
  /// or nullopt when the chosen one is high enough (or resampling is off).
  std::optional<double> ResampleWarningMinimum() const;

  /// OK: the settings the job runs with, and the two preparation flags.
  void Store(ProcessSettings& settings, JobGeometry& geometry) const;

 private:
  void Fit();
  ProcessSettings settings_;
  std::int32_t imageCount_;
  std::int32_t inputWidth_, inputHeight_;
  PreparationRow row_;
  double width_, height_, lineScreen_;
  bool preserveAspect_;
  bool cropInputs_;
  bool distortChosen_;
  bool cmyk_;
};

}  // namespace vexa::core
