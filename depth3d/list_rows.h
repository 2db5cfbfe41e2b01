// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of rows a 3D list holds besides plain layers, as every 3D step
// tells them apart.
#pragma once

#include "image/file_type.h"
#include "image/raster_image.h"

namespace vexa::depth3d {

/// A separator row ("*..."): it ends one 3D image and starts the next.
inline bool IsSeparator(const image::RasterImage& row) {
  return !row.fileName.empty() && row.fileName[0] == '*';
}

/// An animation object row, whose frames follow it as children.
inline bool IsObject(const image::RasterImage& row) {
  return image::FileTypeOf(row.fileName) == image::FileType::kObjectEntry;
}

}  // namespace vexa::depth3d
