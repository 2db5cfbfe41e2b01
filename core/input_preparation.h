// SPDX-License-Identifier: GPL-3.0-or-later
// Making the inputs fit one output frame before a job: the aspect check, the
// placement of each input by the crop choice, and the enhancement level.
#pragma once

#include <cstdint>
#include <vector>

#include "core/job_dialogs.h"
#include "core/job_geometry.h"
#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"

namespace vexa::core {

/// Compares the inputs' aspect ratios (headers read). When they differ the
/// aspect choice is asked; the chosen mode and the common size go into
/// `geometry`. 0 to go on, 1 when the person cancelled. `selectedRow` is the
/// list row selected (-1 for none); `cmykJob` disables the quick crop.
int CheckAspects(std::vector<image::RasterImage>& rows, int selectedRow, bool cmykJob,
                 JobDialogs& dialogs, JobGeometry& geometry);

/// Whether any two inputs differ in size (aspect alike or not).
bool InputSizesDiffer(const std::vector<image::RasterImage>& rows);

/// Places one input for an output of aspect `ratio` (width ÷ height): nothing
/// when its aspect is within 1 %, else the crop choice. 0, or 1 when the
/// person cancelled or the picture could not be read (reported).
int ChooseCrop(image::RasterImage& input, double ratio, image::PackedColour separatorColour,
               image::FormatPlugins& plugins, JobDialogs& dialogs);

/// Applies crop thumbnail `option` (1 to 6) to a placed input of size W × H.
void ApplyCropOption(image::RasterImage& input, int option, double ratio, bool tall);

/// Clears every placement, then with the quick crop places every input for
/// the content's aspect. 0, or 1 when the job must stop.
int PlaceInputs(std::vector<image::RasterImage>& rows, const ProcessSettings& settings,
                const JobGeometry& geometry, image::FormatPlugins& plugins, JobDialogs& dialogs);

/// The enhancement level the inputs allow, asked when they carry more pixels
/// than the output needs; returns BOOST (× (s + 1) with separators).
/// `separatorRows` counts the list's 3D image separators (0 in 2D jobs).
std::int32_t ChooseEnhancement(ProcessSettings& settings, const std::vector<image::RasterImage>& rows,
                               std::int32_t imageCount, std::int32_t separatorRows,
                               JobDialogs& dialogs);

}  // namespace vexa::core
