// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the Options dialog: number display and reading, the
// labels that follow the units, the unit switch and the line screen shown in
// lines per inch. No widgets, so each rule is checked on its own.
#pragma once

#include <optional>
#include <string>

namespace vexa::app {

inline constexpr double kCmPerInch = 2.54;
inline constexpr double kInchesPerCm = 0.39370078740157477;

/// A number as the dialog shows it (printf "%lg": six significant digits).
std::string FormatNumber(double value);

/// A number as the dialog reads it (scanf "%lg": leading blanks skipped,
/// trailing text ignored); nullopt when the text does not start with one.
std::optional<double> ParseNumber(const std::string& text);

/// `text` read, multiplied by `factor` and shown again; text that does not
/// parse stays as it is.
std::string ScaleText(const std::string& text, double factor);

/// Catalogue ids of the four unit-dependent labels.
struct UnitLabelIds {
  int width;
  int height;
  int resample;
  int lineScreen;
};

/// The labels for the units (`metric`), the "always lpi" box and the kind of
/// output: barrier modes call the line screen "Barriers".
UnitLabelIds LabelIdsFor(bool metric, bool lineScreenInInches, bool barrier);

/// Factors that the unit switch applies to the edits when the person agrees.
struct UnitSwitchFactors {
  double length;      ///< width and height
  double resample;    ///< pixels per unit
  double lineScreen;  ///< lines per unit; 1 while the line screen is shown in lpi
};
UnitSwitchFactors FactorsForSwitch(bool toMetric, bool lineScreenInInches);

/// The line screen edit's value for a stored `lineScreen` (lines per record
/// unit): times 2.54 when the units are cm but the box shows lpi.
double LineScreenShown(double stored, bool metric, bool lineScreenInInches);
/// The inverse: what a shown value stores.
double LineScreenStored(double shown, bool metric, bool lineScreenInInches);

}  // namespace vexa::app
