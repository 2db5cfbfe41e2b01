// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/info/picture_fit.h"

#include <cstdint>

namespace vexa::app {

PictureRect FitPicture(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight) {
  // If any side is zero or negative, the result is the all-zero rectangle.
  if (pictureWidth <= 0 || pictureHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return {};
  // 64-bit products: a 32767-pixel picture times a wide view overflows int.
  std::int64_t width = viewWidth;
  // For a 200 × 100 picture in a 300 × 300 view, height = 100 × 300 / 200 = 150, which fits. The
  // picture fills 300 × 150 at (0, 75).
  std::int64_t height = static_cast<std::int64_t>(pictureHeight) * viewWidth / pictureWidth;
  if (height > viewHeight) {
    height = viewHeight;
    // For a 100 × 200 picture in the same view, the height would be 600. So the height becomes
    // 300, the width becomes 150, and x is 75.
    width = static_cast<std::int64_t>(pictureWidth) * viewHeight / pictureHeight;
  }
  PictureRect r;
  r.width = static_cast<int>(width);
  r.height = static_cast<int>(height);
  r.x = (viewWidth - r.width) / 2;
  r.y = (viewHeight - r.height) / 2;
  return r;
}

}  // namespace vexa::app
