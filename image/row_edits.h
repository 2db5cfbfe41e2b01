// SPDX-License-Identifier: GPL-3.0-or-later
// The edits a person makes to an ordered list of rows: the main image list and
// the frames of an animation object share them, so the two lists cannot
// drift apart. A row moves whole, with its settings and its own frames.
#pragma once

#include <string>
#include <vector>

#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::image {

/// Rows an edited list gains each time it runs out of room.
inline constexpr std::size_t kRowGrowth = 20;

/// Room for one more row, grown `kRowGrowth` rows at a time. When memory is
/// short: "Out of Memory!" / "ERROR!" to `owner`, the rows untouched; result 1.
int MakeRoomForRow(platform::Platform& platform, platform::Owner owner,
                   std::vector<RasterImage>& rows);

/// Inserts a fresh row named `name` (cut to the longest name a row keeps) at
/// `index`, clamped to 0 .. size; every other field starts at zero. Result 0,
/// or 1 after the growth failure above with the rows as they were.
int InsertRow(platform::Platform& platform, platform::Owner owner, std::vector<RasterImage>& rows,
              const std::string& name, int index);

/// Releases row `index` with its companions and frames and closes the gap.
/// An index outside the list does nothing.
void DeleteRow(std::vector<RasterImage>& rows, int index);

/// Exchanges two whole rows; indices outside the list do nothing.
void SwapRows(std::vector<RasterImage>& rows, int a, int b);

/// Orders the rows by the part of their name behind the last "/", ignoring
/// ASCII case, by exchanging whole rows (each position takes the smallest
/// name below it in turn).
void SortRows(std::vector<RasterImage>& rows);

/// Reverses the order of the rows (row i exchanged with row n − 1 − i).
void InvertRows(std::vector<RasterImage>& rows);

}  // namespace vexa::image
