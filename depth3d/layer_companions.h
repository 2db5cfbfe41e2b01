// SPDX-License-Identifier: GPL-3.0-or-later
// The companion files of a 3D layer: "NAME-mask.EXT" says which pixels are
// transparent, "NAME-depth.EXT" how deep each pixel lies. Finding them also
// settles which transparency and depth the layer uses.
#pragma once

#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::depth3d {

/// Looks for the row's mask and depth-map files beside it, sets `maskImage`
/// and `depthImage` (headers read, no pixels) or leaves them empty, and
/// settles `transparencyMode` and `depthMode`, falling back to another mode
/// when the one asked for has no companion. Problems are warnings to `owner`
/// only; the layer always ends with a usable mode.
void FindLayerCompanions(platform::Platform& platform, platform::Owner owner,
                         image::FormatPlugins& plugins, image::RasterImage& row);

}  // namespace vexa::depth3d
