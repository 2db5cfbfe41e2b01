// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/image_list.h"

#include <new>

#include "platform/messages.h"

namespace vexa::image {
namespace {
constexpr int kOutOfMemory = 247;  // "Out of Memory!"
constexpr int kErrorCaption = 74;  // "ERROR!"
}  // namespace

// Allocation failure and a request beyond the vector's maximum size are reported alike; either way
// rows_ and room_ stay unchanged.
int ImageList::Grow(platform::Platform& platform) {
  try {
    rows_.reserve(rows_.size() + kGrowth);
  } catch (const std::bad_alloc&) {
    platform::ShowMessage(platform, platform::Owner{}, kOutOfMemory, kErrorCaption, platform::kErrorOk);
    return 1;
  } catch (const std::length_error&) {
    platform::ShowMessage(platform, platform::Owner{}, kOutOfMemory, kErrorCaption, platform::kErrorOk);
    return 1;
  }
  // Set only after reserve succeeds, so room_ never claims space that was not obtained.
  room_ = rows_.size() + kGrowth;
  return 0;
}

int ImageList::Append(platform::Platform& platform, RasterImage row) {
  // Since room_ starts at 0, the first Append grows to 20; pushes then stay within reserved
  // capacity until size reaches room_.
  if (rows_.size() >= room_ && Grow(platform) != 0) return 1;
  rows_.push_back(std::move(row));
  return 0;
}

void ImageList::Clear() {
  // Each row's tree is released before the rows are destroyed; room_ keeps its value.
  for (RasterImage& row : rows_) row.ReleaseTree();
  rows_.clear();
}

}  // namespace vexa::image
