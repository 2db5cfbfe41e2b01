// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/animation_object.h"

#include <algorithm>

#include "image/row_edits.h"

namespace vexa::depth3d {

// Example with 4 frames and 3 views: view 0 gives (0 − 1) ÷ 2 = 0 (truncated toward zero), view 1
// gives 3 ÷ 2 = 1, and view 2 gives 7 ÷ 2 = 3, the last frame.
std::int32_t FrameForView(std::int32_t frameCount, std::int32_t view, std::int32_t viewCount) {
  if (frameCount <= 0) return -1;
  // One view has no spread to divide; it is view 0, which every larger count
  // also gives the first frame.
  if (viewCount <= 1) return 0;
  // 64 bits: frames × view overflows 32 bits long before either does.
  const std::int64_t frame = (std::int64_t{frameCount} * view - 1) / (std::int64_t{viewCount} - 1);
  // The clamp holds a view outside 0 .. viewCount − 1 to the first or last frame.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(frame, 0, frameCount - 1));
}

const image::RasterImage* ViewForLayer(const image::RasterImage& object, std::int32_t view,
                                       std::int32_t viewCount) {
  // The frame count is capped at INT32_MAX so the narrowing to 32 bits cannot wrap.
  const auto frames =
      static_cast<std::int32_t>(std::min<std::size_t>(object.children.size(), INT32_MAX));
  const std::int32_t frame = FrameForView(frames, view, viewCount);
  return frame < 0 ? nullptr : &object.children[static_cast<std::size_t>(frame)];
}

// Example with 3 frames and frame 2 selected: remove, reorder and up are on, down is off. With −1
// selected, up and down both stay off.
FrameCommandStates FrameCommands(int count, int selected) {
  FrameCommandStates s;
  const bool chosen = selected >= 0 && selected < count;
  s.remove = count >= 1;
  s.reorder = count >= 2;
  s.up = chosen && selected >= 1;
  s.down = chosen && selected < count - 1;
  return s;
}

int InsertFrames(platform::Platform& platform, platform::Owner owner, image::RasterImage& object,
                 const std::vector<std::string>& names, int selected) {
  const int count = static_cast<int>(object.children.size());
  // The selection is held to −1 .. count − 1, so an empty list or a selection of −1 inserts at
  // index 0, and a selection past the end inserts after the last frame.
  int last = std::clamp(selected, -1, count - 1);
  for (const std::string& name : names) {
    // The first failed insertion ends the loop; `last` stays on the last frame actually inserted.
    if (image::InsertRow(platform, owner, object.children, name, last + 1) != 0) break;
    ++last;
  }
  // With no names the caller's `selected` comes back unclamped.
  return names.empty() ? selected : last;
}

int DuplicateFrame(platform::Platform& platform, platform::Owner owner, image::RasterImage& object,
                   int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= object.children.size()) return 1;
  // Take the name first: making room may move the frames.
  const std::string name = object.children[static_cast<std::size_t>(index)].fileName;
  if (image::InsertRow(platform, owner, object.children, name, index + 1) != 0) return 1;
  // The references are taken after the insertion, since it may have moved the frames. The source
  // keeps its index because the copy goes after it.
  const image::RasterImage& from = object.children[static_cast<std::size_t>(index)];
  image::RasterImage& copy = object.children[static_cast<std::size_t>(index) + 1];
  // Only transparency and depth settings are copied; everything else stays as InsertRow made it.
  copy.transparencyMode = from.transparencyMode;
  copy.variableTransparency = from.variableTransparency;
  copy.colourVariation = from.colourVariation;
  copy.invertTransparency = from.invertTransparency;
  copy.keyColour = from.keyColour;
  copy.depthMode = from.depthMode;
  copy.depth = from.depth;
  copy.depthEdited = from.depthEdited;
  copy.depthLow = from.depthLow;
  copy.depthHigh = from.depthHigh;
  copy.zeroLock = from.zeroLock;
  copy.scaledDepth = from.scaledDepth;
  copy.scaledBack = from.scaledBack;
  copy.scaledForward = from.scaledForward;
  return 0;
}

void ClearFrames(image::RasterImage& object) {
  for (image::RasterImage& frame : object.children) frame.ReleaseTree();
  object.children.clear();
}

}  // namespace vexa::depth3d
