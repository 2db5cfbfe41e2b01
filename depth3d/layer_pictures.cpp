// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/layer_pictures.h"

#include "depth3d/layer_sample.h"

namespace vexa::depth3d {

using image::RasterImage;

// Each of the three is unlocked before its buffers are freed, and missing companions are skipped.
// Both openers call this on failure, so nothing is left half open.
void ReleaseLayerPictures(RasterImage& picture) {
  for (RasterImage* p : {&picture, picture.maskImage.get(), picture.depthImage.get()}) {
    if (!p) continue;
    p->Unlock();
    p->FreeBuffers();
  }
}

// The mask is checked before the depth map. The picture's name is returned when neither companion
// is marked failed.
std::string FailedLayerFile(const RasterImage& picture) {
  for (const RasterImage* p : {picture.maskImage.get(), picture.depthImage.get()})
    if (p && p->failed) return p->fileName;
  return picture.fileName;
}

bool LayerRowFailed(const RasterImage& picture) {
  return picture.failed || (picture.maskImage && picture.maskImage->failed) ||
         (picture.depthImage && picture.depthImage->failed);
}

// The picture opens first. Any failure releases all three, including those already open. The
// placement is shared only once all three are open.
bool OpenLayerForRows(image::FormatPlugins& plugins, RasterImage& picture) {
  for (RasterImage* p : {&picture, picture.maskImage.get(), picture.depthImage.get()}) {
    if (!p) continue;
    if (p->OpenStream(plugins) != 0 || p->failed) {
      ReleaseLayerPictures(picture);
      return false;
    }
  }
  ShareLayerPlacement(picture);
  return true;
}

// Each file is locked right after loading. On failure, ReleaseLayerPictures unlocks and frees
// those loaded before it.
bool LoadLayerWhole(image::FormatPlugins& plugins, RasterImage& picture, std::string& failedName) {
  for (RasterImage* p : {&picture, picture.maskImage.get(), picture.depthImage.get()}) {
    if (!p) continue;
    if (p->LoadPicture(plugins) != 0 || p->failed) {
      failedName = p->fileName;
      ReleaseLayerPictures(picture);
      return false;
    }
    p->Lock();
  }
  ShareLayerPlacement(picture);
  return true;
}

}  // namespace vexa::depth3d
