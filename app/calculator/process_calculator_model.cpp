// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calculator/process_calculator_model.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/pixel_math.h"
#include "core/job_geometry.h"

namespace vexa::app {
namespace {

constexpr std::int32_t kMinOpenCount = 2;

// A count of clear strips in force: 0 … N, and 0 for what is no number.
double ClampStrips(double strips, std::int32_t count) {
  // The negated test also catches NaN. Negative counts, zero and NaN give 0. With 4 images, 6
  // strips become 4.
  if (!(strips > 0)) return 0;
  return std::min(strips, static_cast<double>(count));
}

// Guards every division by the line screen: zero, negative and infinite or NaN values are refused.
bool Usable(double lineScreen) {
  return lineScreen > 0 && std::isfinite(lineScreen);
}

}  // namespace

std::optional<std::int32_t> ParseWholeNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  // No digits were consumed, as for "abc", so there is no number. Text like " 12x" gives 12.
  if (end == begin) return std::nullopt;
  // strtoll saturates to the long long range and flags it; the 32-bit cut
  // below covers both cases.
  constexpr long long kLow = std::numeric_limits<std::int32_t>::min();
  constexpr long long kHigh = std::numeric_limits<std::int32_t>::max();
  // For example "5000000000" becomes 2147483647.
  return static_cast<std::int32_t>(std::clamp(value, kLow, kHigh));
}

std::int32_t CalculatorPixels(double x) {
  return vexa::SaturatedPixelSize(x);
}

ProcessCalculatorModel::ProcessCalculatorModel(core::ProcessSettings& settings,
                                               std::int32_t imageCount, bool barrier)
    : settings_(settings),
      barrier_(barrier),
      imageCount_(std::max(imageCount, kMinOpenCount)),
      lineScreen_(core::ShownLineScreen(settings)),
      width_(settings.outputWidth),
      height_(settings.outputHeight) {
  // A barrier starts with the stored clear strips held to 0 … N, and the widths derived from them.
  if (barrier_) {
    clearStrips_ = ClampStrips(settings.clearStrips, imageCount_);
    WidthsFromStrips();
  }
}

double ProcessCalculatorModel::StoredLineScreen() const {
  return core::StoredLineScreen(settings_, lineScreen_);
}

void ProcessCalculatorModel::StoreLineScreenAndSize() {
  // Both line-screen copies get the stored form of the shown value.
  settings_.lineScreen = settings_.lineScreenY = StoredLineScreen();
  settings_.outputWidth = width_;
  settings_.outputHeight = height_;
}

void ProcessCalculatorModel::PixelsFromSize() {
  // lineScreenY holds the same value; the height uses it as the record does.
  pixelWidth_ = CalculatorPixels(imageCount_ * width_ * settings_.lineScreen);
  pixelHeight_ = CalculatorPixels(imageCount_ * height_ * settings_.lineScreenY);
}

void ProcessCalculatorModel::SizeFromPixels() {
  const double lineScreen = settings_.lineScreen;
  if (!Usable(lineScreen)) return;
  // The inverse of PixelsFromSize: 600 / 60 / 4 = 2.5. An unusable line screen leaves the size and
  // the settings as they were.
  width_ = pixelWidth_ / lineScreen / imageCount_;
  height_ = pixelHeight_ / lineScreen / imageCount_;
  settings_.outputWidth = width_;
  settings_.outputHeight = height_;
}

// The barrier rules use the line screen in force, which the settings hold.
void ProcessCalculatorModel::WidthsFromStrips() {
  const double lineScreen = settings_.lineScreen;
  if (!Usable(lineScreen)) return;
  // share is the clear part of one period. For example, 1 strip of 4 at line screen 50 gives a
  // clear width of 0.005 and a black width of 0.015, which add up to the period 1/50.
  const double share = clearStrips_ / imageCount_;
  clear_ = share / lineScreen;
  black_ = (1 - share) / lineScreen;
}

void ProcessCalculatorModel::StripsFromWidths() {
  const double lineScreen = settings_.lineScreen;
  if (!Usable(lineScreen)) return;
  // Negative widths would give a count outside the period; it is held to
  // 0 … N as a typed count is.
  clearStrips_ = ClampStrips(imageCount_ * clear_ * lineScreen, imageCount_);
  settings_.clearStrips = clearStrips_;
}

void ProcessCalculatorModel::LineScreenFromWidths() {
  const double period = black_ + clear_;
  // The period must be positive and finite, since the line screen is its reciprocal.
  if (!(period > 0) || !std::isfinite(period)) return;
  // Stored as computed: shown and read back it could drift by a rounding.
  settings_.lineScreen = settings_.lineScreenY = 1 / period;
  // The shown value is re-derived from the stored one, so the field matches what the settings
  // hold.
  lineScreen_ = core::ShownLineScreen(settings_);
  settings_.outputWidth = width_;
  settings_.outputHeight = height_;
  // The strips and pixels are recomputed from the new line screen; the widths stay as typed.
  StripsFromWidths();
  PixelsFromSize();
}

void ProcessCalculatorModel::OpenForInput() {
  StoreLineScreenAndSize();
  PixelsFromSize();
}

void ProcessCalculatorModel::OpenForOutput(std::int32_t pixelWidth, std::int32_t pixelHeight) {
  pixelWidth_ = pixelWidth;
  pixelHeight_ = pixelHeight;
  StoreLineScreenAndSize();
  // The pixels are set first because SizeFromPixels reads them.
  SizeFromPixels();
}

void ProcessCalculatorModel::EditLineScreen(double shown) {
  lineScreen_ = shown;
  StoreLineScreenAndSize();
  PixelsFromSize();
  // A barrier keeps its strip count when the line screen changes, and only the widths follow.
  if (barrier_) WidthsFromStrips();
}

void ProcessCalculatorModel::EditWidth(double width) {
  width_ = width;
  StoreLineScreenAndSize();
  PixelsFromSize();
}

void ProcessCalculatorModel::EditHeight(double height) {
  height_ = height;
  StoreLineScreenAndSize();
  PixelsFromSize();
}

void ProcessCalculatorModel::EditImageCount(std::int32_t count) {
  // A count below 1 counts as 1, because the size rule divides by it.
  imageCount_ = std::max(count, 1);
  StoreLineScreenAndSize();
  PixelsFromSize();
  if (!barrier_) return;
  // When the widths drive, the strips are recomputed at the new N. Otherwise the strips are held
  // to the new N and the widths follow from them.
  if (blackClearDrive_) {
    StripsFromWidths();
  } else {
    clearStrips_ = ClampStrips(clearStrips_, imageCount_);
    settings_.clearStrips = clearStrips_;
    WidthsFromStrips();
  }
}

void ProcessCalculatorModel::EditPixelWidth(std::int32_t pixels) {
  pixelWidth_ = pixels;
  StoreLineScreenAndSize();
  SizeFromPixels();
}

void ProcessCalculatorModel::EditPixelHeight(std::int32_t pixels) {
  pixelHeight_ = pixels;
  StoreLineScreenAndSize();
  SizeFromPixels();
}

void ProcessCalculatorModel::EditBlack(double black) {
  if (!barrier_) return;
  black_ = black;
  LineScreenFromWidths();
}

void ProcessCalculatorModel::EditClear(double clear) {
  if (!barrier_) return;
  clear_ = clear;
  LineScreenFromWidths();
}

void ProcessCalculatorModel::EditClearStrips(std::optional<double> strips) {
  if (!barrier_) return;
  clearStrips_ = ClampStrips(strips.value_or(0), imageCount_);
  settings_.clearStrips = clearStrips_;
  WidthsFromStrips();
}

void ProcessCalculatorModel::EditClearPercent(std::optional<double> percent) {
  if (!barrier_) return;
  double p = percent.value_or(0);
  // 25% with N 4 gives 1 strip. Percentages above 100 are held to 100.
  p = p > 0 ? std::min(p, 100.0) : 0;  // also takes what is no number to 0
  clearStrips_ = ClampStrips(p * imageCount_ / 100, imageCount_);
  settings_.clearStrips = clearStrips_;
  WidthsFromStrips();
}

void ProcessCalculatorModel::Done() {
  StoreLineScreenAndSize();
}

}  // namespace vexa::app
