// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/row_edits.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/messages.h"

namespace vexa::image {
namespace {

constexpr int kOutOfMemory = 247;  // "Out of Memory!"
constexpr int kErrorCaption = 74;  // "ERROR!"

// Whether `index` names an existing row; a negative index or one at or past the end does not.
bool InList(const std::vector<RasterImage>& rows, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < rows.size();
}

// The part after the last slash, so "scans/Cat.tif" sorts as "Cat.tif"; a name without a slash is
// used whole.
std::string_view SortKey(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string_view(name)
                                    : std::string_view(name).substr(slash + 1);
}

// Characters go through unsigned char because std::tolower is undefined for negative values other
// than EOF.
bool LessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

// Result 0 when a row can be added, or 1 after the out-of-memory message when the capacity could
// not be grown.
int MakeRoomForRow(platform::Platform& platform, platform::Owner owner,
                   std::vector<RasterImage>& rows) {
  if (rows.size() < rows.capacity()) return 0;
  try {
    rows.reserve(rows.capacity() + kRowGrowth);
  } catch (const std::bad_alloc&) {
    platform::ShowMessage(platform, owner, kOutOfMemory, kErrorCaption, platform::kErrorOk);
    return 1;
  } catch (const std::length_error&) {
    platform::ShowMessage(platform, owner, kOutOfMemory, kErrorCaption, platform::kErrorOk);
    return 1;
  }
  return 0;
}

int InsertRow(platform::Platform& platform, platform::Owner owner, std::vector<RasterImage>& rows,
              const std::string& name, int index) {
  if (MakeRoomForRow(platform, owner, rows) != 0) return 1;
  RasterImage row;
  row.fileName = name.substr(0, kMaxFileName);
  // An index outside the list is clamped: -3 inserts at the front, and 99 in a 5-row list appends.
  const int at = std::clamp(index, 0, static_cast<int>(rows.size()));
  rows.insert(rows.begin() + at, std::move(row));
  return 0;
}

void DeleteRow(std::vector<RasterImage>& rows, int index) {
  if (!InList(rows, index)) return;
  // Releases the row's mask, depth images and frames before the row itself is removed.
  rows[static_cast<std::size_t>(index)].ReleaseTree();
  rows.erase(rows.begin() + index);
}

void SwapRows(std::vector<RasterImage>& rows, int a, int b) {
  if (!InList(rows, a) || !InList(rows, b) || a == b) return;
  std::swap(rows[static_cast<std::size_t>(a)], rows[static_cast<std::size_t>(b)]);
}

// Exchange sort by the name after the last slash, ignoring case; it only swaps on a strict
// less-than, so names equal apart from case are not exchanged with each other.
void SortRows(std::vector<RasterImage>& rows) {
  const int n = static_cast<int>(rows.size());
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (LessIgnoringCase(SortKey(rows[static_cast<std::size_t>(j)].fileName),
                           SortKey(rows[static_cast<std::size_t>(i)].fileName))) {
        SwapRows(rows, i, j);
      }
    }
  }
}

void InvertRows(std::vector<RasterImage>& rows) {
  const int n = static_cast<int>(rows.size());
  // Swaps pairs from both ends; with 5 rows it swaps 0↔4 and 1↔3, and row 2 stays in place.
  for (int i = 0; i < n / 2; ++i) SwapRows(rows, i, n - 1 - i);
}

}  // namespace vexa::image
