// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the separator and alignment-mark dialogs: reading the
// separator ratio, packing CMYK colours, the mark-size lists and the duty
// slider's text. No widgets, so each rule is checked on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/cmyk_colour.h"

namespace vexa::app {

/// The four separator values the Separator Options dialog edits.
struct SeparatorValues {
  std::int32_t ratio = 2;              ///< image strips per separator strip, at least 1
  std::uint8_t blend = 0;              ///< 1 average of the neighbours, 0 fixed colour
  std::uint32_t colourRgb = 0x7F7F7F;  ///< 0x00BBGGRR
  std::uint32_t colourCmyk = 0;        ///< K,C,M,Y bytes from the top (see PackCmyk)
};

/// The ratio edit's text read: `value` is the number (at least 1), and
/// `rewrite` says the text was no number or below 1, so the edit must show
/// `value` instead.
struct RatioReading {
  std::int32_t value = 1;
  bool rewrite = false;
};

/// Reads the ratio edit. Blanks around a whole decimal number are allowed;
/// anything else (empty, letters, trailing text, a fraction) counts as no
/// number. Numbers past the 32-bit range are cut to its largest value.
RatioReading ReadSeparatorRatio(const std::string& text);

/// The text beside the ratio edit: catalogue text 23 with s + 1.
std::string SeparatorRatioText(std::int32_t ratio);

// The CMYK selector packs its four inks as every CMYK picture stores them
// (image/cmyk_colour.h); the 3D key colour uses the same packing.
using image::CmykParts;
using image::PackCmyk;
using image::UnpackCmyk;

/// One CMYK edit read as a number and clamped to 0..255; text that is no
/// number (as scanf "%d" would refuse it) reads as 0.
int ReadCmykPart(const std::string& text);

/// Stored index of "no mark" in the mark-size table.
inline constexpr std::uint8_t kNoMark = 8;

/// The entries of a mark-size list: "None", then the eight sizes of the
/// mark-margin table as "0.25" … "4.00" with catalogue text 113 ("%s cm")
/// when `metric`, else 114 (the inch mark).
std::vector<std::string> MarkSizeEntries(bool metric);

/// The list entry of a stored index: i (0..7) is entry i + 1; 8, and any
/// index past the table, is entry 0 ("None").
int MarkEntryForIndex(std::uint8_t index);
/// The stored index of a list entry: entry 0 (or none selected) is 8, entry
/// k is k − 1.
std::uint8_t MarkIndexForEntry(int entry);

inline constexpr int kMinDuty = 1;
inline constexpr int kMaxDuty = 50;

/// The slider position of a stored duty: 0 means 50; others are clamped to 1..50.
int DutySliderPosition(std::int32_t stored);
/// The text beside the slider: "min" at 1, else the position with "%".
std::string DutySliderText(int position);

}  // namespace vexa::app
