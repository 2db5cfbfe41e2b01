// SPDX-License-Identifier: GPL-3.0-or-later
// The composition preview without its windows: one 3D image of the list
// rendered at screen resolution as a stereo pair, the last view and the first,
// with the layer tests, shifts and composition of the view engines, then
// combined into a red/blue anaglyph or a row-interlaced picture for stereo
// displays, and saved on request. The choices the windows ask for (which 3D
// image, which view animation objects draw, which kind of picture) and the
// screen size come from the caller; the separations and views it passes have
// passed the setup's checks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/process_settings.h"
#include "depth3d/view_plan.h"
#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/platform.h"

namespace vexa::depth3d {

/// The progress window of the preview and the controls it drives.
inline constexpr int kPreviewProgressLayout = 131;
inline constexpr int kPreviewTotalBar = 1118;  ///< one step per layer of the 3D image
inline constexpr int kPreviewInputBar = 1005;  ///< rows through the current layer
inline constexpr int kPreviewText = 1011;      ///< the current layer's file name

enum class PreviewType { kAnaglyph = 1, kInterlaced = 2 };

/// The number of 3D images in the list: separator rows + 1.
std::int32_t ImageCountOf(const std::vector<image::RasterImage>& rows);
/// The rows [first, last) of 3D image `image` (0-based, held to the images).
std::pair<std::size_t, std::size_t> RowsOfImage(const std::vector<image::RasterImage>& rows,
                                                std::int32_t image);
/// Whether those rows hold an animation object (the preview then asks which
/// view the objects draw).
bool HasAnimationObject(const std::vector<image::RasterImage>& rows, std::int32_t image);
/// The "Select View" slider's position for a typed number: held to 1 .. n.
std::int32_t ViewSliderPosition(double typed, std::int32_t viewCount);

/// The preview's scale and sizes.
struct PreviewScale {
  double pixelsPerUnit = 0;  ///< ppu' = min(screen w ÷ output w, screen h ÷ output h)
  std::int32_t width = 0;    ///< W' = floor(ppu' × output width + 0.4999)
  std::int32_t height = 0;   ///< H'
  std::int32_t forward = 0;  ///< F' = floor(forward × ppu' × 0.5 ÷ n + 0.4999): one view step
  std::int32_t rear = 0;     ///< R' likewise
  std::int32_t margin = 0;   ///< m' = max(F', R')
};

/// The scale of a preview on a screen of `screenWidth` × `screenHeight`
/// pixels for an output of `outputWidth` × `outputHeight` units with
/// separations `forward` and `rear` over `viewCount` views (below 1 counts
/// as 1). Sizes that are no number or out of range come out as 0.
PreviewScale ScaleForScreen(double screenWidth, double screenHeight, double outputWidth,
                            double outputHeight, double forward, double rear,
                            std::int32_t viewCount);

/// The plan of the pair: two views of one 3D image over W' columns, widened
/// by m', where each picture shows its own view in every column. View 1 is
/// picture A (the last view: shift ((−R' − F') × d) ÷ 1000 + R'), view 0 is
/// picture B (the first view: ((F' + R') × d) ÷ 1000 − R').
ViewPlan PreviewPlan(const PreviewScale& scale);

/// One preview run.
struct PreviewJob {
  platform::Platform& platform;
  image::FormatPlugins& plugins;
  platform::Owner owner{};
  std::vector<image::RasterImage>& rows;  ///< the main list
  const core::ProcessSettings& settings;  ///< output size, separations, views, depth order
  std::int32_t image = 0;                 ///< the 3D image chosen (0-based)
  std::int32_t view = 0;                  ///< the view animation objects draw (0-based)
  PreviewType type = PreviewType::kAnaglyph;
  double screenWidth = 0, screenHeight = 0;  ///< pixels
};

/// Prepares the layers, composes the pair and combines it into `picture`
/// (24 bits, W' × H', top-down, unlocked): 0 when it holds the picture to
/// show; 1 after a reported failure (a preparation failure; no memory for
/// the pictures, "Could not allocate memory for the output image!" /
/// "Createtion Error!"; a layer that cannot be read, named, its row
/// selected) or a confirmed abort, heard after every layer, with `picture`
/// freed. Every layer's pixels are released either way.
int RenderCompositionPreview(const PreviewJob& job, image::RasterImage& picture);

/// Where the picture lies on a screen of `screenWidth` × `screenHeight`:
/// centred across, and centred down with its top row on an even screen row
/// plus `rowOffset` (0 or 1), so that its rows meet the lines of a
/// row-interlaced stereo display.
std::pair<int, int> PreviewOrigin(int screenWidth, int screenHeight, int pictureWidth,
                                  int pictureHeight, int rowOffset);

/// Saves the shown picture as a TIFF carrying the record "PREVIEW FILE:"
/// under `fileName` (empty asks with the save dialog), at `scale`'s pixels
/// per unit, compressed as the settings say, never as separations. The file
/// is written whole or not at all. 0 when written; 1 when the dialog was
/// cancelled, or after reporting the failure.
int SaveCompositionPreview(platform::Platform& platform, image::FormatPlugins& plugins,
                           platform::Owner owner, image::RasterImage& picture,
                           const core::ProcessSettings& settings, const PreviewScale& scale,
                           std::string fileName);

}  // namespace vexa::depth3d
