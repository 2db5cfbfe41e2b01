// SPDX-License-Identifier: GPL-3.0-or-later
// What the transparency and depth window does, without the window: for the
// selected layer, the state of every control (enabled, ticked, the text it
// shows), and the handlers that turn a click or a typed number into the
// layer's settings. The window only copies these states onto its widgets and
// forwards its notifications here, so it holds no arithmetic of its own.
//
// Two variants share every rule: the whole list of a 3D job, and the frames
// of one animation object (no free depth order, no even spacing; the limits
// shown are the object's, a frame is only held to 0 .. 1000).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "image/cmyk_colour.h"
#include "image/format_plugins.h"
#include "image/packed_colour.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::depth3d {

/// What a colour swatch shows for a key colour it cannot paint (a CMYK
/// layer, or a row without a picture): white with "NA".
inline constexpr image::PackedColour kSwatchNotApplicable = 0xFFFFFFFFu;

/// One control as the window shows it.
struct ControlState {
  bool visible = true;
  bool enabled = false;
  bool checked = false;  ///< check boxes and radio buttons
  std::string text;      ///< edits and read-only fields
};

/// Every control of the window for the selected row. Edits with a spin
/// control share the edit's enabling.
struct TransparencyControls {
  // Transparency
  ControlState maskFile;      ///< radio "&Mask file (-mask.tif)"
  ControlState alphaChannel;  ///< radio "&Alpha chanel"
  ControlState fixedColour;   ///< radio "Fixed &color"
  ControlState chooseColour;  ///< button "Ch&oose Color"
  /// The swatch beside it: the key colour, or kSwatchNotApplicable.
  image::PackedColour swatch = kSwatchNotApplicable;
  ControlState variation;  ///< "2% &Variation"
  ControlState variable;   ///< "&Use variable transparency"
  ControlState invert;     ///< "&Invert transparency"
  // Depth
  ControlState allowAnywhere;  ///< "Allow la&yers to move anywhere" (list only)
  ControlState variableDepth;  ///< "Variable De&pth"
  ControlState depth;          ///< "&Depth (%):" and its spin
  ControlState parallax;       ///< "Paralla&x"
  ControlState zeroLock;       ///< "&Zero Lock"
  ControlState equallySpace;   ///< "E&qually Space All Images" (list only)
  ControlState forwardLimit;   ///< read-only "&Forward (%):", the upper limit
  ControlState backLimit;      ///< read-only "&Back (%):", the lower limit
  // Scaled depth
  ControlState scaledEnable;   ///< "&Enable"
  ControlState scaledForward;  ///< forward percentage and its spin
  ControlState scaledBack;     ///< back percentage and its spin
};

/// The three numbers the window edits in percent, stored in tenths.
enum class DepthField { kDepth, kScaledForward, kScaledBack };

/// Which colour chooser "Ch&oose Color" opens for the selected row.
enum class KeyColourChooser { kNone, kRgb, kCmyk };

/// Parallax of `depth` (tenths of a percent) in the job's length unit:
/// −rear + (forward + rear) × depth × 0.001.
double ParallaxOfDepth(std::int32_t depth, double forward, double rear);

/// Depth of `parallax`: floor((parallax + rear) × 1000 ÷ (forward + rear) +
/// 0.4999), held to `low` .. `high`. Nothing when the separations leave no
/// travel (forward + rear is 0) or the result is no number: every depth then
/// has the same parallax, so none is the answer.
std::optional<std::int32_t> DepthOfParallax(double parallax, double forward, double rear,
                                            std::int32_t low, std::int32_t high);

/// A stored depth as the window shows it: tenths as a percentage with "%g".
std::string DepthText(std::int32_t tenths);

/// A typed percentage read with "%lg" into tenths, floor(value × 10 +
/// 0.4999); nothing when the text does not start with a number.
std::optional<double> ReadDepthTenths(const std::string& text);

class TransparencyOptions {
 public:
  /// The window on the list rows (prepared by PrepareLayers), row `selected`
  /// selected (held to the list). `settings` are the working settings: the
  /// separations for the parallax, `freeDepthOrder` read and written.
  /// `platform`, `owner` and `plugins` serve the preparations some buttons
  /// run again and the colour chooser.
  TransparencyOptions(platform::Platform& platform, platform::Owner owner,
                      image::FormatPlugins& plugins, std::vector<image::RasterImage>& rows,
                      core::ProcessSettings& settings, int selected);

  /// The window on the frames of animation object `object`; `firstLayer`
  /// when the object is the first layer of its 3D image (its frames then
  /// have no transparency).
  static TransparencyOptions ForFrames(platform::Platform& platform, platform::Owner owner,
                                       image::FormatPlugins& plugins, image::RasterImage& object,
                                       core::ProcessSettings& settings, bool firstLayer,
                                       int selected);

  /// Whether this is the frames' variant.
  bool framesVariant() const { return object_ != nullptr; }

  // ---- The list --------------------------------------------------------------

  int RowCount() const { return static_cast<int>(rows_->size()); }
  /// Line `index` of the list: "%d\t%s" with the 1-based number and the
  /// shortened name; the list's first row is the background, "back\t%s".
  std::string LineText(int index) const;
  int selected() const { return selected_; }
  /// Selects a row (held to the list) and shows it.
  void Select(int index);
  /// The row of the list that is an animation object the window opens the
  /// frames' variant for, with whether it is the first layer of its 3D image;
  /// nothing for any other row.
  struct FramesTarget {
    image::RasterImage* object;
    bool firstLayer;
  };
  std::optional<FramesTarget> FramesOf(int index);

  // ---- What the window shows ---------------------------------------------------

  /// The state of every control for the selected row, the edits showing the
  /// texts they hold now (typed but not committed text included).
  TransparencyControls Controls() const;

  /// The allowed range of a depth or scaled value of the selected row:
  /// 0 .. 1000 with free depth order or for a frame, else its depth limits.
  std::int32_t AllowedLow() const;
  std::int32_t AllowedHigh() const;

  // ---- Handlers ------------------------------------------------------------------
  // Each acts on the selected row at once (there is no Cancel) and only when
  // its control is enabled for that row, as the window would let it.

  /// The three radio buttons: 1 mask file, 2 alpha channel, 3 key colour.
  void SetTransparencyMode(std::uint32_t mode);
  void SetColourVariation(bool on);
  void SetVariableTransparency(bool on);
  void SetInvertTransparency(bool on);
  /// "Variable De&pth": depth map when ticked, fixed depth otherwise.
  void SetVariableDepth(bool on);
  /// The scaled "&Enable" box.
  void SetScaledDepth(bool on);
  /// "&Zero Lock"; switching it off commits the depth edit, which shows the
  /// depth of parallax 0, so the layer stays where it was seen.
  void SetZeroLock(bool on);

  /// Text typed into an edit. Typing a depth recomputes the parallax shown.
  void TypeText(DepthField field, const std::string& text);
  /// Text typed into the parallax edit: the depth edit shows its depth.
  void TypeParallax(const std::string& text);
  /// The edit loses focus: its value is read, held to the allowed range,
  /// shown again and stored; the row is marked edited when it changed.
  /// Text that is no number leaves the stored value.
  void Commit(DepthField field);
  /// Leaving the parallax edit commits the depth it showed, so a parallax
  /// typed and left is kept.
  void CommitParallax();
  /// One step of a spin control: `delta` is the position change the control
  /// proposes; with its default reversed range the up arrow proposes −1, so
  /// the value is the edit's value minus `delta` tenths of a percent (0.1 %).
  void Step(DepthField field, int delta);

  /// Which chooser "Ch&oose Color" opens for the selected row.
  KeyColourChooser ColourChooser() const;
  /// Runs the RGB colour chooser preset with the key colour and the shared
  /// custom colours; stores the colour chosen. False when cancelled or not
  /// applicable.
  bool ChooseKeyColour(std::array<std::uint32_t, 16>& customColours);
  /// Stores a key colour chosen elsewhere (the CMYK selector's packed value).
  void SetKeyColour(image::PackedColour colour);
  /// The CMYK selector's four inks, each held to 0 .. 255 and packed.
  void SetKeyColourInks(const image::CmykParts& inks);

  /// "E&qually Space All Images": forgets every row's own depth and prepares
  /// the layers again, spacing every fixed layer evenly. The preparation's
  /// result (1 after a failure it reported).
  int EquallySpaceAll();
  /// "Allow la&yers to move anywhere": stores the setting; switching it off
  /// prepares the layers again so the order is enforced. The preparation's
  /// result, 0 when none ran.
  int SetAllowAnywhere(bool on);

 private:
  TransparencyOptions(platform::Platform& platform, platform::Owner owner,
                      image::FormatPlugins& plugins, std::vector<image::RasterImage>& rows,
                      core::ProcessSettings& settings, image::RasterImage* object, bool firstLayer,
                      int selected);

  image::RasterImage* Row();
  const image::RasterImage* Row() const;
  bool IsLayerRow() const;
  bool FirstOfImage() const;
  bool TransparencyLocked() const;
  bool FixedDepthEditable() const;
  bool ScaledEditable() const;
  std::int32_t& Stored(DepthField field);
  std::string& Text(DepthField field);
  void Store(DepthField field, std::int32_t tenths);
  void Refresh();

  platform::Platform* platform_;
  platform::Owner owner_;
  image::FormatPlugins* plugins_;
  std::vector<image::RasterImage>* rows_;
  core::ProcessSettings* settings_;
  image::RasterImage* object_ = nullptr;  // the frames' variant
  bool objectFirst_ = false;
  int selected_ = 0;
  std::string depthText_, parallaxText_, scaledForwardText_, scaledBackText_;
};

}  // namespace vexa::depth3d
