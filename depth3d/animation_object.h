// SPDX-License-Identifier: GPL-3.0-or-later
// Animation objects: a layer of a 3D image whose picture changes from view to
// view. The object row holds its frames in order; each view draws one frame,
// with that frame's own transparency and depth, at the object's place in the
// back-to-front order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/raster_image.h"
#include "platform/platform.h"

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

// ---- Editing the frame list ---------------------------------------------------
// Delete, Up, Down, Sort and Invert Order are the main list's own edits
// (image/row_edits.h) applied to `children`: a frame moves with its settings.

/// Which frame commands may be used with `count` frames and frame `selected`
/// (-1 for none) selected.
struct FrameCommandStates {
  bool add = true;
  bool remove = false;   ///< Delete, Duplicate, File Info, Clear All, Transparency/Depth
  bool reorder = false;  ///< Sort, Invert Order
  bool up = false;       ///< a selection below the first frame
  bool down = false;     ///< a selection above the last frame
};
FrameCommandStates FrameCommands(int count, int selected);

/// Inserts the chosen files as new frames in the order given, the first just
/// below frame `selected` (at the top when it is -1). Each new frame is zero
/// but for its name. Returns the index of the last frame inserted, or
/// `selected` when none was; a growth failure ("Out of Memory!" to `owner`)
/// stops there, keeping the frames inserted before it.
int InsertFrames(platform::Platform& platform, platform::Owner owner, image::RasterImage& object,
                 const std::vector<std::string>& names, int selected);

/// Inserts a copy of frame `index` below it: the same file with the same
/// transparency and depth settings. Result 0; 1 for an index outside the
/// frames or after a growth failure, the frames unchanged.
int DuplicateFrame(platform::Platform& platform, platform::Owner owner, image::RasterImage& object,
                   int index);

/// Releases every frame with its companions and empties the list.
void ClearFrames(image::RasterImage& object);

}  // namespace vexa::depth3d
