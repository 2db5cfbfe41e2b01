// SPDX-License-Identifier: GPL-3.0-or-later
// The 3D Process Setup as a model without widgets: what it shows when it
// opens, the pixel figures and links while it is edited, and the checks and
// the store of OK. The desktop's window and the command line both confirm a
// 3D job through it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/job_geometry.h"
#include "core/process_settings.h"
#include "core/process_setup.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::depth3d {

/// The base name of view files a job offers: the folder of the first row
/// that is neither a separator nor an animation object (else of the first
/// frame of the first animation object), up to and with its last "/", then
/// "output". No folder in the name: "output" alone.
std::string DefaultBaseName(const std::vector<image::RasterImage>& rows);

/// A chosen file name without its extension: cut at the last "." when no
/// "/" follows it, else unchanged.
std::string CutExtension(const std::string& path);

/// The field that gets the focus when OK's checks keep the setup open.
enum class Setup3DField { kNone, kForward, kRear, kViews };

class Setup3D {
 public:
  /// Opens on a copy of `settings` for the list `rows` (S = separators + 1)
  /// whose inputs the list check analysed into `analysis`.
  Setup3D(const core::ProcessSettings& settings, const std::vector<image::RasterImage>& rows,
          const core::JobGeometry& analysis);

  // The fields as the window shows them; lengths in the settings' unit.
  double lineScreen() const { return lineScreen_; }  ///< per inch when metric shows lpi
  std::int32_t views() const { return views_; }
  double width() const { return width_; }
  double height() const { return height_; }
  double forward() const { return forward_; }
  double rear() const { return rear_; }
  bool resample() const { return resample_; }
  double resamplePpi() const { return resamplePpi_; }
  bool alignmentMarks() const { return alignmentMarks_; }
  bool colourSeparations() const { return colourSeparations_; }
  bool generateViewFiles() const { return generateViewFiles_; }
  /// Enabled with "Generate View Files".
  bool baseNameEnabled() const { return generateViewFiles_; }
  const std::string& baseName() const { return baseName_; }
  bool preserveAspect() const { return preserveAspect_; }
  bool cropInputs() const { return twoD_.cropInputs(); }
  bool cropBoxEnabled() const { return twoD_.cropBoxEnabled(); }
  bool aspectBoxEnabled() const { return twoD_.aspectBoxEnabled(); }
  /// "Number Images:": the rows of the list.
  std::int32_t rowCount() const { return rowCount_; }
  /// The settings the setup opened on (units, mode and line screen unit).
  const core::ProcessSettings& settings() const { return settings_; }
  /// S: the 3D images of the list.
  std::int32_t imageCount() const { return imageCount_; }
  /// The input size fields: the common size in pixels, or "-NA-" where no
  /// single input size applies (as the 2D setup decides).
  std::string InputWidthText() const;
  /// Whether a single input size applies (else the fields read "-NA-" and
  /// "Calculate Output Size from Input Size" has nothing to work from).
  bool showsInputSize() const { return twoD_.showsInputSize(); }
  std::string InputHeightText() const;
  /// "RGB" or "CMYK".
  bool cmyk() const { return twoD_.cmyk(); }
  /// "Composition Preview" works on RGB jobs only.
  bool previewEnabled() const { return !cmyk(); }

  void SetLineScreen(double shown) { lineScreen_ = shown; }
  void SetViews(std::int32_t views) { views_ = views; }
  /// With "Preserve Aspect Ratio" the height follows: (width + margin) × h ÷ w.
  void EditWidth(double width);
  /// With "Preserve Aspect Ratio" the width follows: height × w ÷ h − margin.
  void EditHeight(double height);
  void SetForward(double forward) { forward_ = forward; }
  void SetRear(double rear) { rear_ = rear; }
  void SetResample(bool on, double ppi);
  void SetAlignmentMarks(bool on) { alignmentMarks_ = on; }
  void SetColourSeparations(bool on) { colourSeparations_ = on; }
  void SetGenerateViewFiles(bool on) { generateViewFiles_ = on; }
  void SetBaseName(std::string name) { baseName_ = std::move(name); }
  /// "Browse": the chosen file without its extension becomes the base name.
  void Browse(const std::string& chosen) { baseName_ = CutExtension(chosen); }
  void SetPreserveAspect(bool on);
  void SetCropInputs(bool on) { twoD_.SetCropInputs(on); }
  /// "Calculate Output Size from Input Size": width (w − margin) ÷ ppu,
  /// height h ÷ ppu. Nothing when no input size is shown or ppu is 0.
  void OutputFromInputSize();

  /// Pixels per unit of the figures: the resample value when resampling,
  /// else S × views × line screen, views below 2 counting as 2.
  double PixelsPerUnit() const;
  /// "Width (pixels):" and "Height (pixels):": floor(ppu × length + 0.4999).
  std::int32_t PixelWidth() const;
  std::int32_t PixelHeight() const;
  /// The shift margin in pixels: max(floor(forward × ppu + 0.4999),
  /// floor(rear × ppu + 0.4999)); and the same in units (0 when ppu is 0).
  std::int32_t ShiftMargin() const;
  double ShiftMarginUnits() const;

  /// OK's checks in order: a negative separation (focus forward when it is
  /// the negative one, else rear); both zero asks whether to go on (anything
  /// but Yes: focus forward); fewer than two views (focus views). kNone
  /// when the setup may close with OK.
  Setup3DField Check(platform::Platform& platform, platform::Owner owner) const;

  /// Stores the setup as typed (no range checks) into `settings`, and the
  /// crop and distortion choices into `geometry`.
  void Store(core::ProcessSettings& settings, core::JobGeometry& geometry) const;

 private:
  core::ProcessSetup twoD_;  // the input-size rules the 2D setup already keeps
  std::int32_t rowCount_, imageCount_;
  double lineScreen_;
  std::int32_t views_;
  double width_, height_, forward_, rear_;
  bool resample_;
  double resamplePpi_;
  bool alignmentMarks_, colourSeparations_, generateViewFiles_, preserveAspect_;
  std::string baseName_;
  core::ProcessSettings settings_;  // what the store starts from (units, line screen unit)
};

/// How a 3D job's setup is confirmed.
class Dialogs3D {
 public:
  virtual ~Dialogs3D() = default;
  /// true: OK with `setup` as edited and checked; false: Cancel.
  virtual bool ConfirmSetup3D(Setup3D& setup) = 0;
};

/// The confirmation without a window (vexa-cli and tests): the setup as it
/// opened is OK'ed, its checks answered through the platform's messages and Yes/No policy. A
/// check that would keep the window open ends the job: nothing can be
/// edited here. A base name given up front (vexa-cli's --view-files) takes
/// the place of the default one, as typing it into the window would.
class PlatformDialogs3D : public Dialogs3D {
 public:
  PlatformDialogs3D(platform::Platform& platform, platform::Owner owner,
                    std::string viewBaseName = {})
      : platform_(platform), owner_(owner), viewBaseName_(std::move(viewBaseName)) {}
  bool ConfirmSetup3D(Setup3D& setup) override {
    if (!viewBaseName_.empty()) setup.SetBaseName(viewBaseName_);
    return setup.Check(platform_, owner_) == Setup3DField::kNone;
  }

 private:
  platform::Platform& platform_;
  platform::Owner owner_;
  std::string viewBaseName_;
};

}  // namespace vexa::depth3d
