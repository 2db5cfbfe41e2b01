// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/separators/separator_model.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/job_geometry.h"
#include "resources/text_services.h"

namespace vexa::app {
namespace {

constexpr int kRatioTextId = 23;  // "(separator ratio 1:%d)"
constexpr int kNoneTextId = 112;  // "None"
constexpr int kCmTextId = 113;    // "%s cm"
constexpr int kInchTextId = 114;  // "%s\""

// strtoll on a NUL-terminated copy; `end` tells how far it read.
long long ReadLeadingInteger(const std::string& text, std::size_t& consumed, bool& any) {
  // strtoll skips leading blanks and stops at the first character that is not a digit; consumed
  // counts the skipped blanks too, so the caller can check exactly what follows the number.
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(begin, &end, 10);
  any = end != begin;
  consumed = static_cast<std::size_t>(end - begin);
  // An out-of-range number saturates to the limit of its sign, so a 30-digit text reads as the
  // largest long long and is later cut or clamped.
  if (errno == ERANGE) {
    value =
        value < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
  }
  return value;
}

}  // namespace

RatioReading ReadSeparatorRatio(const std::string& text) {
  std::size_t consumed = 0;
  bool any = false;
  const long long value = ReadLeadingInteger(text, consumed, any);
  // Only blanks may follow the number: "7 " reads 7, while "7x" and "7.5" are refused.
  const bool trailingBlanksOnly =
      std::all_of(text.begin() + static_cast<std::ptrdiff_t>(consumed), text.end(),
                  [](unsigned char c) { return std::isspace(c) != 0; });
  // Empty text, a refused text or a value below 1 gives 1 with rewrite set: "0" reads as {1,
  // true}.
  if (!any || !trailingBlanksOnly || value < 1) return {1, true};
  // The cut comes after the below-1 test, so 5000000000 becomes 2147483647 without a rewrite.
  const long long cut = std::min<long long>(value, std::numeric_limits<std::int32_t>::max());
  return {static_cast<std::int32_t>(cut), false};
}

std::string SeparatorRatioText(std::int32_t ratio) {
  // Widened so the largest ratio does not overflow when one is added.
  return resources::FormatText(kRatioTextId, static_cast<long long>(ratio) + 1);
}

int ReadCmykPart(const std::string& text) {
  std::size_t consumed = 0;
  bool any = false;
  const long long value = ReadLeadingInteger(text, consumed, any);
  if (!any) return 0;
  // Trailing text is ignored, as with scanf: "12ab" reads 12, and "300" reads 255.
  return static_cast<int>(std::clamp<long long>(value, 0, 255));
}

std::vector<std::string> MarkSizeEntries(bool metric) {
  std::vector<std::string> entries{resources::LoadText(kNoneTextId)};
  // Entry 0 is "None", so the eight table sizes fill entries 1..8, each formatted with two
  // decimals before the unit text is added.
  for (std::uint8_t i = 0; i < kNoMark; ++i) {
    char size[16];
    std::snprintf(size, sizeof size, "%.2f", core::kMarkMarginTable[i]);
    entries.push_back(resources::FormatText(metric ? kCmTextId : kInchTextId, size));
  }
  return entries;
}

int MarkEntryForIndex(std::uint8_t index) {
  // Index 3 maps to entry 4; 8 and any larger index map to entry 0.
  return index < kNoMark ? index + 1 : 0;
}

std::uint8_t MarkIndexForEntry(int entry) {
  // Entry −1 (no selection), entry 0 and anything past 8 all give kNoMark; entry 4 gives index 3.
  if (entry <= 0 || entry > kNoMark) return kNoMark;
  return static_cast<std::uint8_t>(entry - 1);
}

int DutySliderPosition(std::int32_t stored) {
  // A stored 0 means the widest duty, 50; 80 clamps to 50 and −3 clamps to 1.
  if (stored == 0) return kMaxDuty;
  return std::clamp<std::int32_t>(stored, kMinDuty, kMaxDuty);
}

std::string DutySliderText(int position) {
  // The lowest position shows "min" instead of "1%"; position 30 shows "30%".
  if (position <= kMinDuty) return "min";
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", position);
  return text;
}

}  // namespace vexa::app
