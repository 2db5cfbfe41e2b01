// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options/options_model.h"

#include <cstdio>

namespace vexa::app {
namespace {

// Catalogue ids of the labels, by units.
constexpr int kWidthInches = 65, kHeightInches = 66, kResamplePpi = 69;
constexpr int kLineScreenLpi = 64, kBarriersBpi = 63;
constexpr int kWidthCm = 56, kHeightCm = 57, kResamplePpcm = 58;
constexpr int kLineScreenLpcm = 60, kBarriersBpcm = 59;

}  // namespace

// %g gives at most six significant digits and drops trailing zeros: 2.50 gives "2.5", and 1234567
// gives "1.23457e+06".
std::string FormatNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::optional<double> ParseNumber(const std::string& text) {
  double value = 0;
  // sscanf returns 1 only when a number was converted: empty text or "abc" gives nullopt, while
  // "12cm" gives 12.
  if (std::sscanf(text.c_str(), "%lg", &value) != 1) return std::nullopt;
  return value;
}

std::string ScaleText(const std::string& text, double factor) {
  const std::optional<double> value = ParseNumber(text);
  // The result goes through FormatNumber, so 7 scaled by 2.54 reads "17.78" and is cut to six
  // significant digits.
  return value ? FormatNumber(*value * factor) : text;
}

UnitLabelIds LabelIdsFor(bool metric, bool lineScreenInInches, bool barrier) {
  if (!metric) {
    // In inches the line-screen label is always per inch, whatever the "always lpi" box says.
    return {kWidthInches, kHeightInches, kResamplePpi, barrier ? kBarriersBpi : kLineScreenLpi};
  }
  int lineScreen = barrier ? kBarriersBpcm : kLineScreenLpcm;
  // In cm with the box set, the line screen keeps its per-inch label while the other three labels
  // say cm.
  if (lineScreenInInches) lineScreen = barrier ? kBarriersBpi : kLineScreenLpi;
  return {kWidthCm, kHeightCm, kResamplePpcm, lineScreen};
}

UnitSwitchFactors FactorsForSwitch(bool toMetric, bool lineScreenInInches) {
  // Lengths grow when they become centimetres; densities (per unit) shrink.
  const double length = toMetric ? kCmPerInch : kInchesPerCm;
  const double density = toMetric ? kInchesPerCm : kCmPerInch;
  // To cm with the box clear gives {2.54, 0.3937, 0.3937}; with the box set the line screen factor
  // is 1, because the edit stays in lpi.
  return {length, density, lineScreenInInches ? 1.0 : density};
}

double LineScreenShown(double stored, bool metric, bool lineScreenInInches) {
  // Only cm with "always lpi" converts; in inches or plain cm the stored value is shown as it is.
  return metric && lineScreenInInches ? stored * kCmPerInch : stored;
}

double LineScreenStored(double shown, bool metric, bool lineScreenInInches) {
  return metric && lineScreenInInches ? shown * kInchesPerCm : shown;
}

}  // namespace vexa::app
