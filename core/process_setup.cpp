// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/process_setup.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/pixel_math.h"

namespace vexa::core {
namespace {

// Colour separations uncheck the resample box, so a resample flag left in the
// copy counts for nothing (Store drops it the same way).
bool Resampling(const ProcessSettings& s) { return s.resampleOutput && !s.colourSeparations; }

// A number as the dialog's field hands it back: shown with "%g", read with
// "%lg". The desktop and the command line store exactly the same value.
double ThroughField(double value) {
  // "%g" keeps six significant digits, so 12.345678 comes back as 12.3457; the stored value is the
  // rounded one, not the one held while editing.
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  double read = value;
  // If the printed text does not parse, the unrounded value is kept.
  if (std::sscanf(text, "%lg", &read) != 1) return value;
  return read;
}

}  // namespace

// The first flag that is set decides the row, in this order. Only when no flag is set does
// sizesDiffer choose between the last two rows.
PreparationRow PreparationRowOf(const JobGeometry& g) {
  if (g.quickCrop) return PreparationRow::kQuickCrop;
  if (g.distortImages || g.cropToCommon) return PreparationRow::kDistortOrSameSize;
  if (g.distortToSelected) return PreparationRow::kDistortToSelected;
  return g.sizesDiffer ? PreparationRow::kSizesDiffer : PreparationRow::kAllSameSize;
}

// Width, height and the shown line screen start from the stored settings. The crop box starts
// checked for quick crop, or for the fixed row when the analysis chose cropping to the common
// size.
ProcessSetup::ProcessSetup(const ProcessSettings& settings, std::int32_t imageCount,
                           const JobGeometry& analysis, PreparationRow row)
    : settings_(settings),
      imageCount_(imageCount),
      inputWidth_(analysis.commonWidth),
      inputHeight_(analysis.commonHeight),
      row_(row),
      width_(settings.outputWidth),
      height_(settings.outputHeight),
      lineScreen_(ShownLineScreen(settings)),
      preserveAspect_(!settings.ignoreAspect),
      cropInputs_(row == PreparationRow::kQuickCrop ||
                  (row == PreparationRow::kDistortOrSameSize && analysis.cropToCommon)),
      distortChosen_(analysis.distortImages),
      cmyk_(analysis.firstCmykRow != 0) {
  // Every row fits except the one whose boxes are both fixed; a row that shows
  // "-NA-" still fits to the common input size.
  if (preserveAspect_ && row_ != PreparationRow::kDistortOrSameSize) Fit();
}

bool ProcessSetup::cropBoxEnabled() const { return row_ == PreparationRow::kSizesDiffer; }
bool ProcessSetup::aspectBoxEnabled() const { return row_ != PreparationRow::kDistortOrSameSize; }
bool ProcessSetup::showsInputSize() const {
  return row_ == PreparationRow::kQuickCrop || row_ == PreparationRow::kDistortToSelected ||
         row_ == PreparationRow::kAllSameSize;
}

// Shrinks one side so the input aspect fits inside the current box. Input 2000x1000 with box 10x8
// gives a fitted height of 5, which is not above 8, so height becomes 5. With box 10x4 the fitted
// 5 exceeds 4, so width becomes 2000*4/1000 = 8. A non-positive input side skips the division.
void ProcessSetup::Fit() {
  if (inputWidth_ <= 0 || inputHeight_ <= 0) return;
  const double fitted = static_cast<double>(inputHeight_) * width_ / inputWidth_;
  if (fitted > height_) {
    width_ = static_cast<double>(inputWidth_) * height_ / inputHeight_;
  } else {
    height_ = fitted;
  }
}

// With the aspect kept, height follows width at the input ratio. A zero input width leaves height
// as it was.
void ProcessSetup::EditWidth(double width) {
  width_ = width;
  if (preserveAspect_ && inputWidth_ > 0) height_ = static_cast<double>(inputHeight_) * width_ / inputWidth_;
}

void ProcessSetup::EditHeight(double height) {
  height_ = height;
  if (preserveAspect_ && inputHeight_ > 0) width_ = static_cast<double>(inputWidth_) * height_ / inputHeight_;
}

// Turning the box on re-derives height from the current width; unlike Fit, it never shrinks the
// width.
void ProcessSetup::SetPreserveAspect(bool on) {
  preserveAspect_ = on;
  if (on) EditWidth(width_);
}

// Ignored on every row but kSizesDiffer, so other rows keep the crop state set on opening.
void ProcessSetup::SetCropInputs(bool on) {
  if (cropBoxEnabled()) cropInputs_ = on;
}

void ProcessSetup::SetLineScreen(double shown) { lineScreen_ = shown; }

// Example: an input 3000 pixels wide, a stored line screen of 50 and 3 images give a width of
// 3000/50/3 = 20. It does nothing when the row shows "-NA-" or a divisor is not positive.
void ProcessSetup::OutputFromInputSize() {
  const double stored = StoredLineScreen(settings_, lineScreen_);
  if (!showsInputSize() || stored <= 0 || imageCount_ <= 0) return;
  width_ = inputWidth_ / stored / imageCount_;
  height_ = inputHeight_ / stored / imageCount_;
}

// With resampling on, the size is multiplied by resamplePpi. Otherwise each unit holds images ×
// line screen pixels, widened by separatorRatio + 1 when separators are used. With 4 images, ratio
// 1, line screen 40 and width 5, that is 4·2·40·5 = 1600.
std::int32_t ProcessSetup::PreviewWidth() const {
  if (Resampling(settings_)) return SaturatedPixelSize(width_ * settings_.resamplePpi);
  const double k = settings_.useSeparators ? settings_.separatorRatio + 1.0 : 1.0;
  return SaturatedPixelSize(imageCount_ * k * StoredLineScreen(settings_, lineScreen_) * width_);
}

std::int32_t ProcessSetup::PreviewHeight() const {
  if (Resampling(settings_)) return SaturatedPixelSize(height_ * settings_.resamplePpi);
  const double k = settings_.useSeparators ? settings_.separatorRatio + 1.0 : 1.0;
  return SaturatedPixelSize(imageCount_ * k * StoredLineScreen(settings_, lineScreen_) * height_);
}

std::optional<double> ProcessSetup::ResampleWarningMinimum() const {
  if (!Resampling(settings_)) return std::nullopt;
  // In doubles: a ratio read from a project can be any 32-bit number.
  const double r = settings_.useSeparators ? settings_.separatorRatio + 2.0 : 1.0;
  // Separators count as separatorRatio + 2 here, not + 1 as in the preview. With 3 images, no
  // separators and line screen 60, the minimum is 180: 150 ppi returns 180, while 300 returns
  // nullopt.
  const double minimum = imageCount_ * r * StoredLineScreen(settings_, lineScreen_);
  if (settings_.resamplePpi < minimum) return minimum;
  return std::nullopt;
}

void ProcessSetup::Store(ProcessSettings& s, JobGeometry& g) const {
  s.verticalInterlace = settings_.verticalInterlace;
  s.alignmentMarks = settings_.alignmentMarks;
  // This clears the same flag that Resampling() ignores, so the stored flag agrees with what the
  // preview used.
  s.resampleOutput = settings_.colourSeparations ? 0 : settings_.resampleOutput;
  s.useSeparators = settings_.useSeparators;
  // Both line-screen fields get the same value, rounded as the field shows it.
  s.lineScreen = s.lineScreenY = StoredLineScreen(settings_, ThroughField(lineScreen_));
  s.resamplePpi = ThroughField(settings_.resamplePpi);
  s.outputWidth = ThroughField(width_);
  s.outputHeight = ThroughField(height_);
  s.separatorBlend = settings_.separatorBlend;
  s.separatorRatio = settings_.separatorRatio;
  s.separatorColourRgb = settings_.separatorColourRgb;
  s.separatorColourCmyk = settings_.separatorColourCmyk;
  s.ignoreAspect = !preserveAspect_;
  s.colourSeparations = settings_.colourSeparations;
  g.cropToCommon = cropInputs_;
  // With both boxes fixed the aspect choice already decided.
  g.distortImages = row_ == PreparationRow::kDistortOrSameSize ? distortChosen_ : !preserveAspect_;
}

}  // namespace vexa::core
