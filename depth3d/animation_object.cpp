// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/animation_object.h"

#include <algorithm>

namespace vexa::depth3d {

std::int32_t FrameForView(std::int32_t frameCount, std::int32_t view, std::int32_t viewCount) {
  if (frameCount <= 0) return -1;
  // One view has no spread to divide; it is view 0, which every larger count
  // also gives the first frame.
  if (viewCount <= 1) return 0;
  // 64 bits: frames × view overflows 32 bits long before either does.
  const std::int64_t frame = (std::int64_t{frameCount} * view - 1) / (std::int64_t{viewCount} - 1);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(frame, 0, frameCount - 1));
}

const image::RasterImage* ViewForLayer(const image::RasterImage& object, std::int32_t view,
                                       std::int32_t viewCount) {
  const auto frames =
      static_cast<std::int32_t>(std::min<std::size_t>(object.children.size(), INT32_MAX));
  const std::int32_t frame = FrameForView(frames, view, viewCount);
  return frame < 0 ? nullptr : &object.children[static_cast<std::size_t>(frame)];
}

}  // namespace vexa::depth3d
