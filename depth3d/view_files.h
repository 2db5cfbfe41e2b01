// SPDX-License-Identifier: GPL-3.0-or-later
// View files: every view of every 3D image written as a picture of its own,
// at the content size without margins, for the 2D interlacer or another
// program to take up. Each view is composed by the job's own engines over a
// plan in which that one view owns every column, so a view file holds
// exactly the pixels the view gives the interlaced output; the engines
// compose all those plans at once, reading each input once for them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "depth3d/geometry_3d.h"
#include "depth3d/view_plan.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::depth3d {

/// The progress window of view files written with every input open, and
/// the controls this family drives.
inline constexpr int kViewFilesProgressLayout = 160;
inline constexpr int kViewFilesTotalBar = 1118;  ///< one step per view file
inline constexpr int kViewFilesViewText = 1004;  ///< "VIEW %d"
inline constexpr int kViewFilesViewBar = 1006;   ///< the view within its 3D image

/// "%s%03d.tif": the base name and the file's number k × n + i.
std::string ViewFileName(const std::string& baseName, std::int32_t number);

/// `plan` (shifts, margin, widening) with every column given to view `view`
/// of 3D image `image`, each showing its own position: the plan of one view
/// file.
ViewPlan SingleViewPlan(const ViewPlan& plan, std::int32_t image, std::int32_t view);

struct ViewFilesJob {
  platform::Platform& platform;
  image::FormatPlugins& plugins;
  platform::Owner owner{};
  std::vector<image::RasterImage>& rows;  ///< the prepared list
  const Geometry3D& geometry;             ///< content size = the view size
  const core::ProcessSettings& settings;  ///< record, compression, units, focus
  std::string baseName;
  /// What the views may take in memory when they are written one input at
  /// a time (HoldAllViews); beyond it they are composed one by one.
  std::uint64_t memoryBudget = DefaultViewMemory();
};

/// Writes the S × n view files after the base name, each with the record
/// "VIEW: ..." (IMAGES = the list's rows) at b × ppu pixels per unit, each
/// whole or not at all. Each input, mask and depth map is read once for
/// every file, unless memory forbids it:
///  - `allInputsOpen`: one pass with every input of the list open; each
///    content row is composed for every view and written into that view's
///    file as it is made (S × n rows in memory besides the inputs' rows).
///    Progress window 160: the total bar counts the content rows, then the
///    files as they are named ("VIEW %d" and the view bar show which);
///  - otherwise one input at a time: every view held in memory while each
///    input is drawn into all the views that show it, then the files are
///    written, when the views fit `memoryBudget` (HoldAllViews); else view
///    by view, each input read again for every view.
/// Where every view is made at once, every file stays unnamed until all
/// are complete: a failure or an abort while they are made leaves no file
/// of this run (files of an earlier run keep their names and contents), and
/// the files are then named in number order, a failure there keeping the
/// ones named before it. View by view, each file is named when it is
/// complete, so the files before a failure or an abort stay whole. Never is
/// a file left half-written. 0 when every file is written; 1 after a
/// reported failure or a confirmed abort.
int WriteViewFiles(const ViewFilesJob& job, bool allInputsOpen);

}  // namespace vexa::depth3d
