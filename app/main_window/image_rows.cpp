// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/image_rows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <utility>

#include "image/raster_image.h"
#include "resources/text_services.h"

namespace vexa::app {
namespace {

constexpr int kBackRowText = 187;  // "back\t%s"

bool InList(const image::ImageList& list, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

std::string_view SortKey(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string_view(name)
                                    : std::string_view(name).substr(slash + 1);
}

bool LessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

int InsertRow(platform::Platform& platform, image::ImageList& list, const std::string& name,
              int index) {
  if (list.size() >= list.room() && list.Grow(platform) != 0) return 1;
  image::RasterImage row;
  row.fileName = name.substr(0, image::kMaxFileName);
  auto& rows = list.rows();
  const int at = std::clamp(index, 0, static_cast<int>(rows.size()));
  rows.insert(rows.begin() + at, std::move(row));
  return 0;
}

void DeleteRow(image::ImageList& list, int index) {
  if (!InList(list, index)) return;
  auto& rows = list.rows();
  rows[static_cast<std::size_t>(index)].ReleaseTree();
  rows.erase(rows.begin() + index);
}

void SwapRows(image::ImageList& list, int a, int b) {
  if (!InList(list, a) || !InList(list, b) || a == b) return;
  std::swap(list[static_cast<std::size_t>(a)], list[static_cast<std::size_t>(b)]);
}

void SortRows(image::ImageList& list) {
  const int n = static_cast<int>(list.size());
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (LessIgnoringCase(SortKey(list[static_cast<std::size_t>(j)].fileName),
                           SortKey(list[static_cast<std::size_t>(i)].fileName))) {
        SwapRows(list, i, j);
      }
    }
  }
}

void InvertRows(image::ImageList& list) {
  const int n = static_cast<int>(list.size());
  for (int i = 0; i < n / 2; ++i) SwapRows(list, i, n - 1 - i);
}

std::string RowText(const image::ImageList& list, int index, bool mode3D) {
  if (!InList(list, index)) return {};
  const std::string& fileName = list[static_cast<std::size_t>(index)].fileName;
  // Separator and animation rows carry their catalogue text, not a path.
  const std::string name = IsSeparatorRow(fileName) || IsAnimationRow(fileName)
                               ? fileName
                               : image::RasterImage::DisplayName(fileName, kRowNameLimit);
  if (mode3D && index == 0) return resources::FormatText(kBackRowText, name);
  char number[16];
  std::snprintf(number, sizeof number, "%d\t", index + 1);
  return number + name;
}

bool IsAnimationRow(const std::string& name) {
  return name.rfind("///", 0) == 0;
}
bool IsSeparatorRow(const std::string& name) {
  return !name.empty() && name[0] == '*';
}

ListCommandStates CommandStates(int count, int selected) {
  ListCommandStates s;
  s.remove = count >= 1;
  s.reorder = count >= 2;
  s.newImage = selected >= 0;
  s.up = count >= 1 && selected >= 1;
  s.down = count >= 1 && selected < count - 1;
  s.calcOutput = count >= 1;
  return s;
}

}  // namespace vexa::app
