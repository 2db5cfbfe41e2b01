// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/process_settings.h"

#include <bit>
#include <type_traits>

namespace vexa::core {
namespace {

// Marks std::array fields, which are stored element by element rather than as one scalar.
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

template <class T>
constexpr std::size_t StoredSize() {
  // An array's stored size is its element count times its element size: std::array<char, 512>
  // gives 512, and std::array<std::uint32_t, 16> gives 64.
  if constexpr (IsStdArray<T>::value) {
    return std::tuple_size_v<T> * sizeof(typename T::value_type);
  } else {
    return sizeof(T);
  }
}

// Picks an unsigned integer of the same width, bit_casts the value into it and writes it lowest
// byte first, so the stored form is little-endian whatever the host's byte order; a double goes
// through std::uint64_t.
template <class T>
void StoreScalar(std::uint8_t* out, T value) {
  using U = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                  std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                                     std::uint8_t>>>;
  U bits = std::bit_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class T>
T LoadScalar(const std::uint8_t* in) {
  using U = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                  std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                                     std::uint8_t>>>;
  U bits = 0;
  // Rebuilds the unsigned value lowest byte first, the inverse of StoreScalar; the cast back to U
  // drops the int promotion that shifting a narrow type brings.
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<U>(U(in[i]) << (8 * i));
  return std::bit_cast<T>(bits);
}

template <class T>
void Store(std::uint8_t* out, const T& field) {
  if constexpr (IsStdArray<T>::value) {
    for (std::size_t i = 0; i < field.size(); ++i) {
      // Each element is placed at its own index times the element size inside the field.
      StoreScalar(out + i * sizeof(typename T::value_type), field[i]);
    }
  } else {
    StoreScalar(out, field);
  }
}

template <class T>
void Load(const std::uint8_t* in, T& field) {
  if constexpr (IsStdArray<T>::value) {
    for (std::size_t i = 0; i < field.size(); ++i) {
      field[i] = LoadScalar<typename T::value_type>(in + i * sizeof(typename T::value_type));
    }
  } else {
    field = LoadScalar<T>(in);
  }
}

// The fields must tile the record exactly: each begins where the last ended.
constexpr bool LayoutIsContiguous() {
  // Evaluated at compile time by the static_assert below: it walks the visitor's offsets, checks
  // that each equals the end of the previous field and that the last field ends at 1184, so any
  // gap, overlap or wrong offset fails the build.
  ProcessSettings s{};
  std::size_t expected = 0;
  bool ok = true;
  VisitSettingsFields(s, [&](std::size_t offset, auto& field) {
    ok = ok && offset == expected;
    expected = offset + StoredSize<std::remove_cvref_t<decltype(field)>>();
  });
  return ok && expected == kSettingsRecordSize;
}
static_assert(LayoutIsContiguous(), "settings fields must cover the 1184-byte record exactly");

}  // namespace

SettingsBytes EncodeSettings(const ProcessSettings& settings) {
  // The zeroed start is then covered completely, since the fields tile every byte of the record.
  SettingsBytes bytes{};
  VisitSettingsFields(settings,
                      [&](std::size_t offset, const auto& field) { Store(bytes.data() + offset, field); });
  return bytes;
}

ProcessSettings DecodeSettings(std::span<const std::uint8_t, kSettingsRecordSize> bytes) {
  // Every stored byte, reserved ones included, lands in some field, so encoding the result gives
  // back the same bytes.
  ProcessSettings settings{};
  VisitSettingsFields(settings,
                      [&](std::size_t offset, auto& field) { Load(bytes.data() + offset, field); });
  return settings;
}

// Fields left alone: workingFolder, noCompression, alignmentMarks, customColours, selectedRow,
// useSeparators, resampleOutput, ignoreAspect, invertSeparations and every reserved block.
void ApplyDefaults(ProcessSettings& s) {
  s.magic = kSettingsMagic;
  s.outputWidth = 8.0;
  s.outputHeight = 10.0;
  s.lineScreen = 25.0;
  s.lineScreenY = 25.0;
  s.forwardSeparation = 1.0;
  s.rearSeparation = 1.0;
  // The default mode is lenticular 3D: 1 | 16 = 17.
  s.productMode = kModeLenticular | kMode3D;
  s.viewCount = 5;
  s.metricUnits = 0;
  s.saveAfterProcessing = 1;
  s.printAfterProcessing = 0;
  s.reservedFlag = 1;
  s.printBarrierAfterProcessing = 0;
  s.clearStripsAuto = 1;
  s.barrierSettingAuto = 1;
  s.barrierOption = 0;
  s.verticalInterlace = 1;
  s.generateViewFiles = 0;
  s.barrierSetting = 50.0;
  s.clearStrips = 1.0;
  s.boost = 1;
  // Index 0 is the first table entry (0.25), but margins appear only when alignmentMarks is set,
  // and the defaults do not touch that flag.
  s.markLeft = s.markRight = s.markTop = s.markBottom = 0;
  s.lineScreenInInches = 0;
  s.separatorBlend = 0;
  s.resamplePpi = 300.0;
  s.separatorColourRgb = 0x7F7F7F;
  s.separatorColourCmyk = 0;
  s.separatorRatio = 2;
  s.freeDepthOrder = 0;
  s.chosenColour = 0x7F7F7F;
  s.markDutyPercent = 50;
  s.colourSeparations = 0;
  s.invertOpticalFocus = 0;
}

}  // namespace vexa::core
