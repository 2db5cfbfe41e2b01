// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record: the user's options (USER.cfg), the working settings of
// every job and the head of every project file share this one 1184-byte
// layout. The struct is the typed view; EncodeSettings/DecodeSettings move it
// to and from the stored bytes, reserved bytes included, so a record read and
// written again is byte-identical.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexa::core {

inline constexpr std::size_t kSettingsRecordSize = 1184;
inline constexpr std::uint32_t kSettingsMagic = 0xAC34DE09;

/// Bits of `productMode`.
enum ProductModeBits : std::uint16_t {
  kModeLenticular = 1,
  kModeBarrier = 2,
  kMode3D = 16,
};

/// The 2D mode of a job started from a saved mode by a command that makes
/// only 2D jobs: the 3D bit goes, a barrier mode stays a barrier mode.
constexpr std::uint16_t TwoDimensionalMode(std::uint16_t savedMode) {
  return (savedMode & kModeBarrier) ? kModeBarrier : kModeLenticular;
}

/// Lengths are inches, or centimetres when `metricUnits`; line screens are
/// lines per that unit. Colours are packed 0x00BBGGRR (RGB) or Y,M,C,K bytes.
struct ProcessSettings {
  std::uint32_t magic;                            // 0
  std::array<std::uint8_t, 4> reserved4;          // 4
  double outputWidth;                             // 8
  double outputHeight;                            // 16
  double lineScreen;                              // 24
  double lineScreenY;                             // 32: kept equal to lineScreen
  double forwardSeparation;                       // 40: 3D
  double rearSeparation;                          // 48: 3D
  std::uint16_t productMode;                      // 56: ProductModeBits
  std::array<std::uint8_t, 2> reserved58;         // 58
  std::int32_t viewCount;                         // 60: 3D views
  std::uint8_t metricUnits;                       // 64
  std::uint8_t reserved65;                        // 65
  std::array<char, 512> workingFolder;            // 66: NUL-terminated
  std::uint8_t saveAfterProcessing;               // 578
  std::uint8_t printAfterProcessing;              // 579
  std::uint8_t reservedFlag;                      // 580: set by the defaults, read by nothing
  std::uint8_t printBarrierAfterProcessing;       // 581
  std::uint8_t noCompression;                     // 582
  std::uint8_t clearStripsAuto;                   // 583
  std::uint8_t barrierSettingAuto;                // 584
  std::uint8_t barrierOption;                     // 585
  std::uint8_t verticalInterlace;                 // 586: 1 columns, 0 rows
  std::uint8_t generateViewFiles;                 // 587: 3D views rendered into files
  std::uint8_t alignmentMarks;                    // 588
  std::array<std::uint8_t, 3> reserved589;        // 589
  double barrierSetting;                          // 592
  double clearStrips;                             // 600: barrier clear part, in strips
  std::array<std::uint32_t, 16> customColours;    // 608: colour chooser
  std::int32_t boost;                             // 672: enhancement factor
  std::int32_t selectedRow;                       // 676
  std::uint8_t markLeft;                          // 680: mark-margin table index
  std::uint8_t markRight;                         // 681
  std::uint8_t markTop;                           // 682
  std::uint8_t markBottom;                        // 683
  std::uint8_t lineScreenInInches;                // 684
  std::uint8_t useSeparators;                     // 685
  std::uint8_t separatorBlend;                    // 686
  std::uint8_t resampleOutput;                    // 687
  double resamplePpi;                             // 688: pixels per unit
  std::uint32_t separatorColourRgb;               // 696
  std::uint32_t separatorColourCmyk;              // 700
  std::int32_t separatorRatio;                    // 704: image strips per separator strip
  std::uint8_t ignoreAspect;                      // 708
  std::uint8_t freeDepthOrder;                    // 709
  std::array<std::uint8_t, 2> reserved710;        // 710
  std::uint32_t chosenColour;                     // 712
  std::int32_t markDutyPercent;                   // 716
  std::uint8_t colourSeparations;                 // 720
  std::uint8_t invertSeparations;                 // 721
  std::uint8_t invertOpticalFocus;                // 722
  std::array<std::uint8_t, 461> reserved723;      // 723: zero
};

using SettingsBytes = std::array<std::uint8_t, kSettingsRecordSize>;

/// The stored form: every field little-endian at its offset, doubles IEEE 754.
SettingsBytes EncodeSettings(const ProcessSettings& settings);

/// The typed view of stored bytes.
ProcessSettings DecodeSettings(std::span<const std::uint8_t, kSettingsRecordSize> bytes);

/// Sets every field that has a default; fields without one keep their value.
void ApplyDefaults(ProcessSettings& settings);

/// A record with every byte zero, as both copies start in a fresh program.
inline ProcessSettings ZeroSettings() { return ProcessSettings{}; }

/// Visits every field with its offset, in order. One table serves encoding,
/// decoding and the layout check, so they cannot drift apart.
template <class Settings, class Visitor>
constexpr void VisitSettingsFields(Settings& s, Visitor&& v) {
  v(0, s.magic);
  v(4, s.reserved4);
  v(8, s.outputWidth);
  v(16, s.outputHeight);
  v(24, s.lineScreen);
  v(32, s.lineScreenY);
  v(40, s.forwardSeparation);
  v(48, s.rearSeparation);
  v(56, s.productMode);
  v(58, s.reserved58);
  v(60, s.viewCount);
  v(64, s.metricUnits);
  v(65, s.reserved65);
  v(66, s.workingFolder);
  v(578, s.saveAfterProcessing);
  v(579, s.printAfterProcessing);
  v(580, s.reservedFlag);
  v(581, s.printBarrierAfterProcessing);
  v(582, s.noCompression);
  v(583, s.clearStripsAuto);
  v(584, s.barrierSettingAuto);
  v(585, s.barrierOption);
  v(586, s.verticalInterlace);
  v(587, s.generateViewFiles);
  v(588, s.alignmentMarks);
  v(589, s.reserved589);
  v(592, s.barrierSetting);
  v(600, s.clearStrips);
  v(608, s.customColours);
  v(672, s.boost);
  v(676, s.selectedRow);
  v(680, s.markLeft);
  v(681, s.markRight);
  v(682, s.markTop);
  v(683, s.markBottom);
  v(684, s.lineScreenInInches);
  v(685, s.useSeparators);
  v(686, s.separatorBlend);
  v(687, s.resampleOutput);
  v(688, s.resamplePpi);
  v(696, s.separatorColourRgb);
  v(700, s.separatorColourCmyk);
  v(704, s.separatorRatio);
  v(708, s.ignoreAspect);
  v(709, s.freeDepthOrder);
  v(710, s.reserved710);
  v(712, s.chosenColour);
  v(716, s.markDutyPercent);
  v(720, s.colourSeparations);
  v(721, s.invertSeparations);
  v(722, s.invertOpticalFocus);
  v(723, s.reserved723);
}

}  // namespace vexa::core
