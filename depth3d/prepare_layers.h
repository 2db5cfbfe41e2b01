// SPDX-License-Identifier: GPL-3.0-or-later
// The depth order of a 3D job's layers. Within one 3D image (the rows
// between two separator rows) the list runs from the back to the front; each
// layer's depth lies between those of its fixed-depth neighbours, and layers
// the person has not placed are spaced evenly between the rear plane (0) and
// the front plane (1000).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::depth3d {

/// The depth bounds of row `i`, in tenths of a percent: the depth of the
/// nearest fixed-depth row above it (lower) or below it (upper) within its
/// 3D image; 0 and 1000 when there is none. Depth-map rows and animation
/// objects never bound another row. Stored depths beyond 0 .. 1000 count as
/// the nearest end.
std::int32_t LowerDepthLimit(const std::vector<image::RasterImage>& rows, std::size_t i);
std::int32_t UpperDepthLimit(const std::vector<image::RasterImage>& rows, std::size_t i);

/// Readies every row of a 3D job: reads the headers, finds the companion
/// files and settles the modes (FindLayerCompanions), gives rows without a
/// depth of their own the default one, enforces the back-to-front order
/// unless `freeDepthOrder` lets layers move anywhere, and fills the scaled
/// depth ranges. Result 0, or 1 after a reported failure (an unreadable
/// row or frame, an empty 3D image) with the offending row selected.
int PrepareLayers(platform::Platform& platform, platform::Owner owner,
                  image::FormatPlugins& plugins, std::vector<image::RasterImage>& rows,
                  bool freeDepthOrder);

}  // namespace vexa::depth3d
