// SPDX-License-Identifier: GPL-3.0-or-later
// The row operations of the main window's image list and the rules that
// follow from them (row texts, which buttons may be used), free of widgets
// so that each can be checked on its own.
#pragma once

#include <string>

#include "image/image_list.h"
#include "platform/platform.h"

namespace vexa::app {

/// Widest display name a list row shows, in characters.
inline constexpr std::size_t kRowNameLimit = 48;

/// Inserts a fresh row named `name` (cut to 511 bytes) at `index` (clamped to
/// 0..size). Every other field of the row starts at zero. Result 0; 1 after
/// "Out of Memory!" when the list cannot grow, the list unchanged.
int InsertRow(platform::Platform& platform, image::ImageList& list, const std::string& name,
              int index);

/// Releases row `index` with its children and closes the gap. An index
/// outside the list does nothing.
void DeleteRow(image::ImageList& list, int index);

/// Exchanges two whole rows; indices outside the list do nothing.
void SwapRows(image::ImageList& list, int a, int b);

/// Orders the rows by the part of their name behind the last "/", ignoring
/// ASCII case, by exchanging whole rows (each position takes the smallest
/// name below it in turn).
void SortRows(image::ImageList& list);

/// Reverses the order of the rows.
void InvertRows(image::ImageList& list);

/// The text of list row `index`: "%d\t%s" with the 1-based number and the
/// display name; in 3D modes row 0 is the background and reads "back\t%s".
std::string RowText(const image::ImageList& list, int index, bool mode3D);

/// Whether a row is a 3D animation object ("///...") or a separator ("*...").
bool IsAnimationRow(const std::string& name);
bool IsSeparatorRow(const std::string& name);

/// Whether row `index` is the first layer of its 3D image: the top row of
/// the list or the row right below a separator.
bool IsFirstLayerRow(const image::ImageList& list, int index);

/// Which list commands may be used with `count` rows and the row `selected`
/// (-1 for none) selected.
struct ListCommandStates {
  bool add = true;
  bool remove = false;   ///< Delete, Duplicate, Transparency, Clear All, File Info
  bool reorder = false;  ///< Sort, Invert Order, Process
  bool newImage = false;
  bool up = false;
  bool down = false;
  bool calcOutput = false;
};
ListCommandStates CommandStates(int count, int selected);

}  // namespace vexa::app
