// SPDX-License-Identifier: GPL-3.0-or-later
// Animation objects: a layer of a 3D image whose picture changes from view to
// view. The object row holds its frames in order; each view draws one frame,
// with that frame's own transparency and depth, at the object's place in the
// back-to-front order.
#pragma once

#include <cstdint>

#include "image/raster_image.h"

namespace vexa::depth3d {

/// The frame view `view` of `viewCount` draws: (frames × view − 1) ÷
/// (viewCount − 1), truncated toward zero and held to 0 .. frames − 1. The
/// first view shows the first frame and the last view the last; with fewer
/// frames than views neighbouring views share a frame, with more frames some
/// are skipped. A single view is the first view and shows the first frame.
/// −1 when there are no frames.
std::int32_t FrameForView(std::int32_t frameCount, std::int32_t view, std::int32_t viewCount);

/// The frame of `object` that view `view` of `viewCount` draws, or nullptr
/// for an object without frames. The frame stays owned by the object.
const image::RasterImage* ViewForLayer(const image::RasterImage& object, std::int32_t view,
                                       std::int32_t viewCount);

}  // namespace vexa::depth3d
