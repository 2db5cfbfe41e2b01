// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/transparency_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "depth3d/list_rows.h"
#include "depth3d/prepare_layers.h"
#include "resources/text_services.h"

namespace vexa::depth3d {
namespace {

using image::RasterImage;

constexpr int kBackLineText = 5;       // "back\t%s"
constexpr int kNotApplicableText = 6;  // "-NA-"
constexpr std::size_t kLineNameLimit = 48;
// The values of a row's transparencyMode and depthMode as this file reads and writes them.
constexpr std::uint32_t kMaskFile = 1, kAlphaChannel = 2, kKeyColour = 3;
constexpr std::uint32_t kFixedDepth = 1, kDepthMap = 2;

// "%g" keeps six significant digits: 12.5 gives "12.5", 1e20 gives "1e+20".
std::string Format(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// sscanf skips leading blanks and ignores trailing text, so "12abc" reads 12 while "" or "abc"
// reads nothing.
std::optional<double> ReadNumber(const std::string& text) {
  double value = 0;
  if (std::sscanf(text.c_str(), "%lg", &value) != 1) return std::nullopt;
  return value;
}

// A value in tenths held to the range before it becomes an integer, so a
// typed 1e300 or an infinity lands on an end instead of overflowing.
std::int32_t Held(double tenths, std::int32_t low, std::int32_t high) {
  // NaN compares false with both ends, so it is sent to `low` before the clamp and the cast.
  if (std::isnan(tenths)) return low;
  return static_cast<std::int32_t>(
      std::clamp(tenths, static_cast<double>(low), static_cast<double>(high)));
}

}  // namespace

// Depth runs in tenths of a percent, linear from −rear at 0 to +forward at 1000: forward 0.2, rear
// 0.1, depth 500 give −0.1 + 0.3 × 0.5 = 0.05.
double ParallaxOfDepth(std::int32_t depth, double forward, double rear) {
  return -rear + (forward + rear) * depth * 0.001;
}

// The inverse, rounded to the nearest tenth: parallax 0 with forward 0.2 and rear 0.1 gives
// floor(333.33 + 0.4999) = 333. No answer when both separations are 0; an infinite or NaN input is
// caught by the NaN test, and max(low, high) keeps the range from inverting.
std::optional<std::int32_t> DepthOfParallax(double parallax, double forward, double rear,
                                            std::int32_t low, std::int32_t high) {
  const double travel = forward + rear;
  if (travel == 0) return std::nullopt;
  const double depth = std::floor((parallax + rear) * 1000 / travel + 0.4999);
  if (std::isnan(depth)) return std::nullopt;
  return Held(depth, low, std::max(low, high));
}

// 333 tenths show as "33.3".
std::string DepthText(std::int32_t tenths) {
  return Format(tenths / 10.0);
}

// "33.3" gives floor(333 + 0.4999) = 333; the result stays a double so Held can bring a huge value
// back into range.
std::optional<double> ReadDepthTenths(const std::string& text) {
  const std::optional<double> percent = ReadNumber(text);
  if (!percent) return std::nullopt;
  return std::floor(*percent * 10 + 0.4999);
}

TransparencyOptions::TransparencyOptions(platform::Platform& platform, platform::Owner owner,
                                         image::FormatPlugins& plugins,
                                         std::vector<RasterImage>& rows,
                                         core::ProcessSettings& settings, int selected)
    : TransparencyOptions(platform, owner, plugins, rows, settings, nullptr, false, selected) {}

// Select runs last, once every pointer is set, because it reads rows_ and settings_ to fill the
// edits.
TransparencyOptions::TransparencyOptions(platform::Platform& platform, platform::Owner owner,
                                         image::FormatPlugins& plugins,
                                         std::vector<RasterImage>& rows,
                                         core::ProcessSettings& settings, RasterImage* object,
                                         bool firstLayer, int selected)
    : platform_(&platform),
      owner_(owner),
      plugins_(&plugins),
      rows_(&rows),
      settings_(&settings),
      object_(object),
      objectFirst_(firstLayer) {
  Select(selected);
}

// The object's frames become the rows; the object supplies the depth limits, and firstLayer tells
// whether it begins an image, which locks transparency.
TransparencyOptions TransparencyOptions::ForFrames(
    platform::Platform& platform, platform::Owner owner, image::FormatPlugins& plugins,
    RasterImage& object, core::ProcessSettings& settings, bool firstLayer, int selected) {
  return TransparencyOptions(platform, owner, plugins, object.children, settings, &object,
                             firstLayer, selected);
}

// Numbering is 1-based with a tab; in the list variant row 0 is the back layer and gets the back
// line text instead. An out-of-range index gives an empty line.
std::string TransparencyOptions::LineText(int index) const {
  if (index < 0 || index >= RowCount()) return {};
  const std::string& fileName = (*rows_)[static_cast<std::size_t>(index)].fileName;
  const RasterImage& row = (*rows_)[static_cast<std::size_t>(index)];
  // Separator and object rows carry their catalogue text, not a path.
  const std::string name = IsSeparator(row) || IsObject(row)
                               ? fileName
                               : RasterImage::DisplayName(fileName, kLineNameLimit);
  if (!framesVariant() && index == 0) return resources::FormatText(kBackLineText, name);
  char number[16];
  std::snprintf(number, sizeof number, "%d\t", index + 1);
  return number + name;
}

void TransparencyOptions::Select(int index) {
  // An empty list selects nothing (−1); any other index is clamped, so 7 on three rows selects row
  // 2.
  selected_ = RowCount() == 0 ? -1 : std::clamp(index, 0, RowCount() - 1);
  Refresh();
}

std::optional<TransparencyOptions::FramesTarget> TransparencyOptions::FramesOf(int index) {
  // Frames are reachable only from the list variant and only through object rows; `first` marks an
  // object at the start of an image.
  if (framesVariant() || index < 0 || index >= RowCount()) return std::nullopt;
  RasterImage& row = (*rows_)[static_cast<std::size_t>(index)];
  if (!IsObject(row)) return std::nullopt;
  const bool first = index == 0 || IsSeparator((*rows_)[static_cast<std::size_t>(index) - 1]);
  return FramesTarget{&row, first};
}

RasterImage* TransparencyOptions::Row() {
  return selected_ < 0 ? nullptr : &(*rows_)[static_cast<std::size_t>(selected_)];
}
const RasterImage* TransparencyOptions::Row() const {
  return selected_ < 0 ? nullptr : &(*rows_)[static_cast<std::size_t>(selected_)];
}

bool TransparencyOptions::IsLayerRow() const {
  const RasterImage* row = Row();
  return row && !IsSeparator(*row) && !IsObject(*row);
}

// Row 0 or the row right after a separator is the background layer of its image.
bool TransparencyOptions::FirstOfImage() const {
  return selected_ == 0 ||
         (selected_ > 0 && IsSeparator((*rows_)[static_cast<std::size_t>(selected_) - 1]));
}

// The background of a 3D image lets nothing through: it has no transparency.
bool TransparencyOptions::TransparencyLocked() const {
  return framesVariant() ? objectFirst_ : FirstOfImage();
}

// A fixed depth can be typed only on a layer without a depth map in use and without the zero lock.
bool TransparencyOptions::FixedDepthEditable() const {
  return IsLayerRow() && Row()->depthMode != kDepthMap && !Row()->zeroLock;
}

bool TransparencyOptions::ScaledEditable() const {
  return IsLayerRow() && Row()->depthImage && Row()->depthMode == kDepthMap && Row()->scaledDepth;
}

std::int32_t TransparencyOptions::AllowedLow() const {
  // Free depth order and the frames variant allow the full range of 0 to 1000 tenths; otherwise
  // the neighbouring rows set the limits.
  if (framesVariant() || settings_->freeDepthOrder || selected_ < 0) return 0;
  return LowerDepthLimit(*rows_, static_cast<std::size_t>(selected_));
}

std::int32_t TransparencyOptions::AllowedHigh() const {
  if (framesVariant() || settings_->freeDepthOrder || selected_ < 0) return 1000;
  // Limits out of order (a hand-edited project) leave the lower one.
  return std::max(AllowedLow(), UpperDepthLimit(*rows_, static_cast<std::size_t>(selected_)));
}

TransparencyControls TransparencyOptions::Controls() const {
  TransparencyControls c;
  const bool list = !framesVariant();
  // The list-wide controls are filled before the row checks, so they read correctly even with
  // nothing selected.
  c.allowAnywhere = {list, list, settings_->freeDepthOrder != 0, {}};
  c.equallySpace = {list, list, false, {}};
  const RasterImage* row = Row();
  if (!row) return c;
  if (!IsLayerRow()) {
    c.forwardLimit.text = c.backLimit.text = resources::LoadText(kNotApplicableText);
    if (IsObject(*row)) c.depth.text = depthText_;
    return c;
  }

  // The background layer keeps the default, disabled transparency controls.
  if (!TransparencyLocked()) {
    const std::uint32_t mode = row->transparencyMode;
    const bool mask8 = row->maskImage && row->maskImage->bitsPerPixel == 8;
    c.maskFile = {true, row->maskImage != nullptr, mode == kMaskFile, {}};
    c.alphaChannel = {true, row->hasExtraChannel != 0, mode == kAlphaChannel, {}};
    c.fixedColour = {true, true, mode == kKeyColour, {}};
    c.chooseColour.enabled = mode == kKeyColour;
    c.variation = {true, mode == kKeyColour, row->colourVariation != 0, {}};
    // Graded transparency is offered only with an 8-bit mask or an alpha channel.
    c.variable = {true,
                  (mode == kMaskFile && mask8) || mode == kAlphaChannel,
                  row->variableTransparency != 0,
                  {}};
    c.invert = {true, mode == kMaskFile || mode == kAlphaChannel, row->invertTransparency != 0, {}};
    c.swatch = row->isCmyk ? kSwatchNotApplicable : row->keyColour;
  }

  const bool mapped = row->depthMode == kDepthMap;
  c.variableDepth = {true, row->depthImage != nullptr, mapped, {}};
  c.zeroLock = {true, !mapped, row->zeroLock != 0, {}};
  c.depth = {true, FixedDepthEditable(), false, depthText_};
  c.parallax = {true, FixedDepthEditable(), false, parallaxText_};
  // The limits shown come from the neighbours even with free depth order, where AllowedLow and
  // AllowedHigh would give 0 and 1000.
  const std::int32_t low = framesVariant()
                               ? object_->depthLow
                               : LowerDepthLimit(*rows_, static_cast<std::size_t>(selected_));
  const std::int32_t high = framesVariant()
                                ? object_->depthHigh
                                : UpperDepthLimit(*rows_, static_cast<std::size_t>(selected_));
  c.backLimit.text = DepthText(low);
  c.forwardLimit.text = DepthText(high);
  c.scaledEnable = {true, row->depthImage != nullptr && mapped, row->scaledDepth != 0, {}};
  c.scaledForward = {true, ScaledEditable(), false, scaledForwardText_};
  c.scaledBack = {true, ScaledEditable(), false, scaledBackText_};
  return c;
}

// The edits show the stored values again: after a selection, after every
// change of a setting, and after a commit writes its value back.
void TransparencyOptions::Refresh() {
  // Everything is cleared first, so a separator shows empty edits and an object shows only its
  // depth.
  depthText_.clear();
  parallaxText_.clear();
  scaledForwardText_.clear();
  scaledBackText_.clear();
  const RasterImage* row = Row();
  if (!row || IsSeparator(*row)) return;
  depthText_ = DepthText(row->depth);
  if (IsObject(*row)) return;
  const double forward = settings_->forwardSeparation, rear = settings_->rearSeparation;
  parallaxText_ = Format(ParallaxOfDepth(row->depth, forward, rear));
  if (row->zeroLock) {
    // Shown only: the stored depth stays as it is while the lock holds.
    parallaxText_ = "0";
    // Shows the depth where parallax is 0, within the allowed range; with no separation travel the
    // stored depth stays shown.
    if (const auto zero = DepthOfParallax(0, forward, rear, AllowedLow(), AllowedHigh()))
      depthText_ = DepthText(*zero);
  }
  scaledForwardText_ = DepthText(row->scaledForward);
  scaledBackText_ = DepthText(row->scaledBack);
}

void TransparencyOptions::SetTransparencyMode(std::uint32_t mode) {
  if (!IsLayerRow() || TransparencyLocked()) return;
  RasterImage& row = *Row();
  // Each mode needs its source: a mask image for the mask file, an extra channel for alpha; a key
  // colour is always possible.
  const bool allowed = (mode == kMaskFile && row.maskImage) ||
                       (mode == kAlphaChannel && row.hasExtraChannel) || mode == kKeyColour;
  if (!allowed) return;
  row.transparencyMode = mode;
  // Graded transparency needs grey levels: an 8-bit mask or the alpha byte.
  if (mode == kKeyColour || (mode == kMaskFile && row.maskImage->bitsPerPixel != 8))
    row.variableTransparency = 0;
  Refresh();
}

void TransparencyOptions::SetColourVariation(bool on) {
  // These setters use the same enabled rules as the window, so a disabled control leaves the row
  // unchanged.
  if (!Controls().variation.enabled) return;
  Row()->colourVariation = on;
}

void TransparencyOptions::SetVariableTransparency(bool on) {
  if (!Controls().variable.enabled) return;
  Row()->variableTransparency = on;
}

void TransparencyOptions::SetInvertTransparency(bool on) {
  if (!Controls().invert.enabled) return;
  Row()->invertTransparency = on;
}

void TransparencyOptions::SetVariableDepth(bool on) {
  // Only a row with a depth image may switch to the map; the refresh follows because fixed-depth
  // editing depends on the mode.
  if (!IsLayerRow() || !Row()->depthImage) return;
  Row()->depthMode = on ? kDepthMap : kFixedDepth;
  Refresh();
}

void TransparencyOptions::SetScaledDepth(bool on) {
  if (!IsLayerRow() || !Row()->depthImage || Row()->depthMode != kDepthMap) return;
  Row()->scaledDepth = on;
  Refresh();
}

void TransparencyOptions::SetZeroLock(bool on) {
  // The zero lock applies only to a fixed depth, never while the depth map is in use.
  if (!IsLayerRow() || Row()->depthMode == kDepthMap) return;
  const bool wasOn = Row()->zeroLock != 0;
  Row()->zeroLock = on;
  // The depth edit still shows the depth of parallax 0: committing it keeps
  // the layer where the lock held it.
  if (wasOn && !on) {
    Commit(DepthField::kDepth);
    return;
  }
  Refresh();
}

// Maps a field to the row's stored value; kDepth and any other value end on `depth`.
std::int32_t& TransparencyOptions::Stored(DepthField field) {
  RasterImage& row = *Row();
  switch (field) {
    case DepthField::kScaledForward:
      return row.scaledForward;
    case DepthField::kScaledBack:
      return row.scaledBack;
    case DepthField::kDepth:
      break;
  }
  return row.depth;
}

std::string& TransparencyOptions::Text(DepthField field) {
  switch (field) {
    case DepthField::kScaledForward:
      return scaledForwardText_;
    case DepthField::kScaledBack:
      return scaledBackText_;
    case DepthField::kDepth:
      break;
  }
  return depthText_;
}

// depthEdited is set only on a real change; the refresh then reformats the edit, so a typed
// "33.34" commits as 333 and reads "33.3".
void TransparencyOptions::Store(DepthField field, std::int32_t tenths) {
  std::int32_t& stored = Stored(field);
  if (stored != tenths) {
    stored = tenths;
    Row()->depthEdited = 1;
  }
  Refresh();
}

// Only the depth edit updates the parallax as it is typed; the scaled edits wait for their commit.
void TransparencyOptions::TypeText(DepthField field, const std::string& text) {
  if (!(field == DepthField::kDepth ? FixedDepthEditable() : ScaledEditable())) return;
  Text(field) = text;
  if (field != DepthField::kDepth) return;
  if (const auto tenths = ReadDepthTenths(text)) {
    // A typed depth far outside any range still shows a number, not an
    // integer overflow; the commit holds it to the range.
    const double held = std::clamp(*tenths, -1e9, 1e9);
    parallaxText_ = Format(ParallaxOfDepth(
        static_cast<std::int32_t>(held), settings_->forwardSeparation, settings_->rearSeparation));
  }
}

// The parallax is kept as typed while the depth edit shows the depth it maps to, already held to
// the allowed range.
void TransparencyOptions::TypeParallax(const std::string& text) {
  if (!FixedDepthEditable()) return;
  parallaxText_ = text;
  const std::optional<double> parallax = ReadNumber(text);
  if (!parallax) return;
  if (const auto depth = DepthOfParallax(*parallax, settings_->forwardSeparation,
                                         settings_->rearSeparation, AllowedLow(), AllowedHigh()))
    depthText_ = DepthText(*depth);
}

// An unreadable entry restores the stored value; a readable one is held to range, so a typed "150"
// (1500 tenths) stores at most 1000.
void TransparencyOptions::Commit(DepthField field) {
  if (!(field == DepthField::kDepth ? FixedDepthEditable() : ScaledEditable())) return;
  const std::optional<double> tenths = ReadDepthTenths(Text(field));
  if (!tenths) {
    Refresh();  // no number: the edit shows the stored value again
    return;
  }
  Store(field, Held(*tenths, AllowedLow(), AllowedHigh()));
}

// TypeParallax has already put the matching depth into the depth edit, so committing that edit
// stores the parallax.
void TransparencyOptions::CommitParallax() {
  Commit(DepthField::kDepth);
}

// The delta is subtracted, so a positive step lowers the value: a text of "33.3" with delta 1
// stores 332. An unreadable text steps from the stored value.
void TransparencyOptions::Step(DepthField field, int delta) {
  if (!(field == DepthField::kDepth ? FixedDepthEditable() : ScaledEditable())) return;
  const double value = ReadDepthTenths(Text(field)).value_or(Stored(field));
  Store(field, Held(value - delta, AllowedLow(), AllowedHigh()));
}

// No chooser unless key colour mode is enabled on an editable layer; a CMYK row gets the ink
// chooser.
KeyColourChooser TransparencyOptions::ColourChooser() const {
  if (!Controls().chooseColour.enabled) return KeyColourChooser::kNone;
  return Row()->isCmyk ? KeyColourChooser::kCmyk : KeyColourChooser::kRgb;
}

bool TransparencyOptions::ChooseKeyColour(std::array<std::uint32_t, 16>& customColours) {
  if (ColourChooser() != KeyColourChooser::kRgb) return false;
  platform::ColourRequest request;
  request.initial = Row()->keyColour;
  request.customColours = customColours;
  const std::optional<std::uint32_t> chosen = platform_->ChooseColour(owner_, request);
  // The custom colours are copied back even when the dialog is cancelled, so changes to them
  // survive; the key colour changes only on a choice.
  customColours = request.customColours;
  if (!chosen) return false;
  Row()->keyColour = *chosen;
  return true;
}

void TransparencyOptions::SetKeyColour(image::PackedColour colour) {
  if (ColourChooser() == KeyColourChooser::kNone) return;
  Row()->keyColour = colour;
}

// CMYK inks are packed and pass through the same check as an RGB colour.
void TransparencyOptions::SetKeyColourInks(const image::CmykParts& inks) {
  SetKeyColour(image::PackCmyk(inks));
}

int TransparencyOptions::EquallySpaceAll() {
  if (framesVariant()) return 0;
  // Every row is marked unedited before PrepareLayers runs; its result is passed on, and the
  // frames variant returns 0 without doing anything.
  for (RasterImage& row : *rows_) row.depthEdited = 0;
  const int result =
      PrepareLayers(*platform_, owner_, *plugins_, *rows_, settings_->freeDepthOrder != 0);
  Refresh();
  return result;
}

int TransparencyOptions::SetAllowAnywhere(bool on) {
  if (framesVariant()) return 0;
  settings_->freeDepthOrder = on;
  int result = 0;
  // Only turning the option off runs PrepareLayers, with the strict order; turning it on just
  // stores the flag and returns 0.
  if (!on) result = PrepareLayers(*platform_, owner_, *plugins_, *rows_, false);
  Refresh();
  return result;
}

}  // namespace vexa::depth3d
