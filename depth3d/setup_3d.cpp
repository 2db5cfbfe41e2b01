// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/setup_3d.h"

#include <algorithm>
#include <cmath>

#include "base/pixel_math.h"
#include "depth3d/list_rows.h"
#include "platform/messages.h"
#include "resources/text_services.h"

namespace vexa::depth3d {
namespace {

constexpr int kOutputWord = 167;         // "output"
constexpr int kNotApplicable = 144;      // "-NA-"
constexpr int kNegative = 145;           // "Negative separation values do not make sense!"
constexpr int kSeparationCaption = 141;  // "Separtation Value"
constexpr int kBothZero = 148;           // "Both separtation values are zero, ..."
constexpr int kAreYouSure = 149;         // "Are you sure?"
constexpr int kTooFewViews = 147;   // "It does not make sense to generate less than two views!"
constexpr int kViewsCaption = 146;  // "Views Error!"

// Counts the separator rows; the constructor adds one to get S, the number of 3D images, so a list
// with two separators holds three images.
std::int32_t SeparatorCount(const std::vector<image::RasterImage>& rows) {
  return static_cast<std::int32_t>(std::count_if(
      rows.begin(), rows.end(), [](const image::RasterImage& r) { return IsSeparator(r); }));
}

}  // namespace

// Points into `rows` rather than copying, so the name is read before the function returns and
// `rows` is not changed meanwhile.
std::string DefaultBaseName(const std::vector<image::RasterImage>& rows) {
  const std::string* name = nullptr;
  for (const image::RasterImage& row : rows) {
    if (!row.fileName.empty() && !IsSeparator(row) && !IsObject(row)) {
      name = &row.fileName;
      break;
    }
  }
  // Falls back to the first animation object that has frames; objects without children are
  // skipped.
  if (!name) {
    for (const image::RasterImage& row : rows) {
      if (IsObject(row) && !row.children.empty()) {
        name = &row.children.front().fileName;
        break;
      }
    }
  }
  std::string folder;
  if (name) {
    // Only '/' is looked for, and the folder keeps it: "a/b/c.png" gives "a/b/" followed by the
    // output word.
    const std::size_t slash = name->rfind('/');
    if (slash != std::string::npos) folder = name->substr(0, slash + 1);
  }
  return folder + resources::LoadText(kOutputWord);
}

std::string CutExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return path;
  // A dot inside a folder name is no extension: "dir.v2/file" stays whole, while "dir/file.png"
  // becomes "dir/file".
  if (path.find('/', dot) != std::string::npos) return path;
  return path.substr(0, dot);
}

// twoD_ gets the same settings and row count, so the input-size rules match the 2D setup's;
// settings_ keeps the opening copy that Store and the line screen conversion start from.
Setup3D::Setup3D(const core::ProcessSettings& settings, const std::vector<image::RasterImage>& rows,
                 const core::JobGeometry& analysis)
    : twoD_(settings, static_cast<std::int32_t>(rows.size()), analysis,
            core::PreparationRowOf(analysis)),
      rowCount_(static_cast<std::int32_t>(rows.size())),
      imageCount_(SeparatorCount(rows) + 1),
      lineScreen_(core::ShownLineScreen(settings)),
      views_(settings.viewCount),
      width_(settings.outputWidth),
      height_(settings.outputHeight),
      forward_(settings.forwardSeparation),
      rear_(settings.rearSeparation),
      resample_(settings.resampleOutput != 0),
      resamplePpi_(settings.resamplePpi),
      alignmentMarks_(settings.alignmentMarks != 0),
      colourSeparations_(settings.colourSeparations != 0),
      generateViewFiles_(settings.generateViewFiles != 0),
      preserveAspect_(!settings.ignoreAspect),
      baseName_(DefaultBaseName(rows)),
      settings_(settings) {}

std::string Setup3D::InputWidthText() const {
  if (!twoD_.showsInputSize()) return resources::LoadText(kNotApplicable);
  return std::to_string(twoD_.inputWidth());
}

std::string Setup3D::InputHeightText() const {
  if (!twoD_.showsInputSize()) return resources::LoadText(kNotApplicable);
  return std::to_string(twoD_.inputHeight());
}

// Example: S 2, 8 views, line screen 60 gives 2 × 8 × 60 = 960 pixels per unit; views below 2
// count as 2 so the figures stay non-zero while Check has yet to reject them.
double Setup3D::PixelsPerUnit() const {
  if (resample_) return resamplePpi_;
  const double views = std::max(views_, 2);
  return imageCount_ * views * core::StoredLineScreen(settings_, lineScreen_);
}

std::int32_t Setup3D::PixelWidth() const {
  return SaturatedPixelSize(PixelsPerUnit() * width_);
}
std::int32_t Setup3D::PixelHeight() const {
  return SaturatedPixelSize(PixelsPerUnit() * height_);
}

// Example at 960 ppu: forward 0.1 gives 96 pixels and rear 0.05 gives 48, so the margin is 96.
std::int32_t Setup3D::ShiftMargin() const {
  const double ppu = PixelsPerUnit();
  return std::max(SaturatedPixelSize(forward_ * ppu), SaturatedPixelSize(rear_ * ppu));
}

// The rounded pixel margin converted back, so it is a whole number of pixels; the ppu test avoids
// a division by zero.
double Setup3D::ShiftMarginUnits() const {
  const double ppu = PixelsPerUnit();
  return ppu > 0 ? ShiftMargin() / ppu : 0.0;
}

// The input spans the output width plus the margin: input 1000 × 500, width 4 and margin 0.1 give
// height 4.1 × 500 ÷ 1000 = 2.05. Unknown input sizes (0) leave the height alone.
void Setup3D::EditWidth(double width) {
  width_ = width;
  const std::int32_t w = twoD_.inputWidth(), h = twoD_.inputHeight();
  if (preserveAspect_ && w > 0 && h > 0) height_ = (width_ + ShiftMarginUnits()) * h / w;
}

void Setup3D::EditHeight(double height) {
  height_ = height;
  const std::int32_t w = twoD_.inputWidth(), h = twoD_.inputHeight();
  if (preserveAspect_ && w > 0 && h > 0) width_ = height_ * w / h - ShiftMarginUnits();
}

void Setup3D::SetResample(bool on, double ppi) {
  resample_ = on;
  resamplePpi_ = ppi;
}

// twoD_ is told as well, so the crop and aspect boxes it reports follow the change.
void Setup3D::SetPreserveAspect(bool on) {
  preserveAspect_ = on;
  twoD_.SetPreserveAspect(on);
}

// The margin comes off in pixels before the division: 1000 px wide, margin 96, ppu 960 gives width
// 904 ÷ 960; the negated test also stops on a NaN ppu.
void Setup3D::OutputFromInputSize() {
  const double ppu = PixelsPerUnit();
  if (!twoD_.showsInputSize() || !(ppu > 0)) return;
  width_ = (twoD_.inputWidth() - ShiftMargin()) / ppu;
  height_ = twoD_.inputHeight() / ppu;
}

// The first failing check decides; with both separations negative the focus goes to forward.
Setup3DField Setup3D::Check(platform::Platform& platform, platform::Owner owner) const {
  if (rear_ < 0 || forward_ < 0) {
    platform::ShowMessage(platform, owner, kNegative, kSeparationCaption, platform::kErrorOk);
    return forward_ < 0 ? Setup3DField::kForward : Setup3DField::kRear;
  }
  // The question is asked only when both are exactly zero; Yes goes on to the views check.
  if (forward_ == 0 && rear_ == 0 &&
      platform::ShowMessage(platform, owner, kBothZero, kAreYouSure, platform::kExclamationYesNo) !=
          platform::Button::kYes) {
    return Setup3DField::kForward;
  }
  if (views_ < 2) {
    platform::ShowMessage(platform, owner, kTooFewViews, kViewsCaption, platform::kErrorOk);
    return Setup3DField::kViews;
  }
  return Setup3DField::kNone;
}

void Setup3D::Store(core::ProcessSettings& s, core::JobGeometry& g) const {
  // The crop and distortion flags follow the 2D rules; nothing else of its
  // store applies to a 3D job.
  core::ProcessSettings unused = s;
  // The copy takes whatever twoD_ writes to its settings, so only its geometry changes reach the
  // caller.
  twoD_.Store(unused, g);
  s.ignoreAspect = !preserveAspect_;
  s.alignmentMarks = alignmentMarks_;
  s.resampleOutput = resample_;
  s.resamplePpi = resamplePpi_;
  // Both line screen fields get the same value, converted back from the shown unit.
  s.lineScreen = s.lineScreenY = core::StoredLineScreen(settings_, lineScreen_);
  s.forwardSeparation = forward_;
  s.rearSeparation = rear_;
  s.viewCount = views_;
  s.outputWidth = width_;
  s.outputHeight = height_;
  s.generateViewFiles = generateViewFiles_;
  s.colourSeparations = colourSeparations_;
}

}  // namespace vexa::depth3d
