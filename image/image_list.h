// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::image {

/// The rows of the main window's list. Room grows 20 rows at a time so that
/// adding many files does not move the rows for every one.
class ImageList {
 public:
  static constexpr std::size_t kGrowth = 20;

  /// Appends a row, growing the room first when it is full. When memory is
  /// short: "Out of Memory!" / "ERROR!" and the list stays as it was; result 1.
  int Append(platform::Platform& platform, RasterImage row);

  /// Makes room for `kGrowth` more rows than there are now. Result 0 or 1 (reported).
  int Grow(platform::Platform& platform);

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  /// Rows the list can hold before it grows again.
  std::size_t room() const { return room_; }
  RasterImage& operator[](std::size_t i) { return rows_[i]; }
  const RasterImage& operator[](std::size_t i) const { return rows_[i]; }
  std::vector<RasterImage>& rows() { return rows_; }
  const std::vector<RasterImage>& rows() const { return rows_; }

  /// Releases every row recursively and empties the list.
  void Clear();

 private:
  std::vector<RasterImage> rows_;
  std::size_t room_ = 0;
};

}  // namespace vexa::image
