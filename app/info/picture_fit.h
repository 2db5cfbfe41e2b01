// SPDX-License-Identifier: GPL-3.0-or-later
// Where a picture goes in a view: scaled to fit with its aspect kept and
// centred, in whole pixels as the information window draws it.
#pragma once

namespace vexa::app {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// The rectangle a `pictureWidth` x `pictureHeight` picture fills in a
/// `viewWidth` x `viewHeight` view: the full view width when the height then
/// fits, else the full view height; integer arithmetic, centred. An empty
/// picture or view gives an empty rectangle.
PictureRect FitPicture(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight);

}  // namespace vexa::app
