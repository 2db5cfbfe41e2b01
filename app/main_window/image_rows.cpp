// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/image_rows.h"

#include <algorithm>
#include <cstdio>

#include "image/raster_image.h"
#include "image/row_edits.h"
#include "resources/text_services.h"

namespace vexa::app {
namespace {

constexpr int kBackRowText = 187;  // "back\t%s"

// True only for 0 to size-1; a negative index is rejected before the cast, so -1 cannot wrap to a
// huge size_t and pass.
bool InList(const image::ImageList& list, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

}  // namespace

int InsertRow(platform::Platform& platform, image::ImageList& list, const std::string& name,
              int index) {
  // The list grows only once it is full; a failed Grow returns 1 before any row is built or
  // inserted, so the list stays as it was.
  if (list.size() >= list.room() && list.Grow(platform) != 0) return 1;
  image::RasterImage row;
  // Names longer than kMaxFileName bytes are cut there; shorter names are kept whole.
  row.fileName = name.substr(0, image::kMaxFileName);
  auto& rows = list.rows();
  // Out-of-range positions are pulled to the ends: in a 3-row list, index 7 becomes 3 (appended)
  // and -2 becomes 0.
  const int at = std::clamp(index, 0, static_cast<int>(rows.size()));
  rows.insert(rows.begin() + at, std::move(row));
  return 0;
}

void DeleteRow(image::ImageList& list, int index) {
  image::DeleteRow(list.rows(), index);
}

void SwapRows(image::ImageList& list, int a, int b) {
  image::SwapRows(list.rows(), a, b);
}

void SortRows(image::ImageList& list) {
  image::SortRows(list.rows());
}

void InvertRows(image::ImageList& list) {
  image::InvertRows(list.rows());
}

std::string RowText(const image::ImageList& list, int index, bool mode3D) {
  if (!InList(list, index)) return {};
  const std::string& fileName = list[static_cast<std::size_t>(index)].fileName;
  // Separator and animation rows carry their catalogue text, not a path.
  const std::string name = IsSeparatorRow(fileName) || IsAnimationRow(fileName)
                               ? fileName
                               : image::RasterImage::DisplayName(fileName, kRowNameLimit);
  // In 3D modes row 0 shows the back text instead of a number.
  if (mode3D && index == 0) return resources::FormatText(kBackRowText, name);
  char number[16];
  // Index 4 gives "5\t"; 16 bytes hold any int with its tab and terminator.
  std::snprintf(number, sizeof number, "%d\t", index + 1);
  return number + name;
}

bool IsAnimationRow(const std::string& name) {
  // rfind anchored at position 0 tests only for the "///" prefix, not for "///" elsewhere in the
  // name.
  return name.rfind("///", 0) == 0;
}
bool IsSeparatorRow(const std::string& name) {
  return !name.empty() && name[0] == '*';
}

bool IsFirstLayerRow(const image::ImageList& list, int index) {
  if (!InList(list, index)) return false;
  // Index is at least 1 here, so index - 1 is a valid row.
  return index == 0 || IsSeparatorRow(list[static_cast<std::size_t>(index) - 1].fileName);
}

ListCommandStates CommandStates(int count, int selected) {
  ListCommandStates s;
  s.remove = count >= 1;
  s.reorder = count >= 2;
  s.newImage = selected >= 0;
  // Up needs a selection below the top row; with 3 rows and row 2 selected, up is on and down is
  // off.
  s.up = count >= 1 && selected >= 1;
  s.down = count >= 1 && selected < count - 1;
  s.calcOutput = count >= 1;
  return s;
}

}  // namespace vexa::app
