// SPDX-License-Identifier: GPL-3.0-or-later
// A layer's picture with its mask and depth map, opened, read and released
// together: the engines and the composition preview treat the three as one.
#pragma once

#include <string>

#include "image/format_plugins.h"
#include "image/raster_image.h"

namespace vexa::depth3d {

/// Frees the pixels of the picture, its mask and its depth map.
void ReleaseLayerPictures(image::RasterImage& picture);

/// The file among the picture and its companions whose reading failed (the
/// picture's own name when none says so).
std::string FailedLayerFile(const image::RasterImage& picture);

/// Whether the picture or one of its companions failed to give a row.
bool LayerRowFailed(const image::RasterImage& picture);

/// Opens the picture, its mask and its depth map for row reading, the
/// companions placed as the picture is. False, with all three released,
/// when one cannot be opened (FailedLayerFile names it).
bool OpenLayerForRows(image::FormatPlugins& plugins, image::RasterImage& picture);

/// Loads the three whole and locked, bottom-up as the plug-ins deliver them.
/// False, with `failedName` naming the file and nothing left loaded, when
/// one cannot be read.
bool LoadLayerWhole(image::FormatPlugins& plugins, image::RasterImage& picture,
                    std::string& failedName);

}  // namespace vexa::depth3d
