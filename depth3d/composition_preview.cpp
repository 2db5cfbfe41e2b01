// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/composition_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/pixel_math.h"
#include "depth3d/animation_object.h"
#include "depth3d/composition_row.h"
#include "depth3d/layer_sample.h"
#include "depth3d/list_rows.h"
#include "depth3d/prepare_layers.h"
#include "depth3d/layer_pictures.h"
#include "image/process_record.h"
#include "image/save_picture.h"
#include "platform/messages.h"

namespace vexa::depth3d {
namespace {

using image::PackedColour;
using image::RasterImage;

constexpr int kNoOutputMemory = 151;      // "Could not allocate memory for the output image!"
constexpr int kErrorCaption = 152;        // "ERROR!"
constexpr int kErrorProcessing = 153;     // "Error processing file: %s!"
constexpr int kCreationCaption = 168;     // "Createtion Error!"
constexpr int kCannotCreate = 24;         // "Unable to create output image %s!"
constexpr int kCannotCreateCaption = 25;  // "Creation Error!"

PackedColour Grey(PackedColour c) {
  // The integer mean of the three low bytes, for example 0x102030 gives (48 + 32 + 16) ÷ 3 = 32,
  // so the result always fits in one byte.
  return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3;
}

// A = the last view, B = the first. The anaglyph puts the grey of A in red
// and that of B in green and blue; the interlaced picture takes its odd rows
// from B.
void Combine(PreviewType type, RasterImage& a, const RasterImage& b) {
  for (int y = 0; y < a.height; ++y) {
    // `b` must be at least as large as `a`, since it is read at every pixel of `a`.
    if (type == PreviewType::kInterlaced) {
      if (y % 2 == 0) continue;
      for (int x = 0; x < a.width; ++x) a.SetPixel(x, y, b.PixelAt(x, y));
      continue;
    }
    for (int x = 0; x < a.width; ++x) {
      const PackedColour left = Grey(a.PixelAt(x, y));
      const PackedColour right = Grey(b.PixelAt(x, y));
      // Example: a grey of 100 from A and 40 from B gives 100 | 40 << 8 | 40 << 16.
      a.SetPixel(x, y, left | right << 8 | right << 16);
    }
  }
}

}  // namespace

std::int32_t ImageCountOf(const std::vector<RasterImage>& rows) {
  // An empty list, or one with no separators, counts as one image.
  return 1 + static_cast<std::int32_t>(std::count_if(
                 rows.begin(), rows.end(), [](const RasterImage& r) { return IsSeparator(r); }));
}

std::pair<std::size_t, std::size_t> RowsOfImage(const std::vector<RasterImage>& rows,
                                                std::int32_t image) {
  // Example with rows [L, S, L, L] and image 1: the separator at index 1 closes image 0, so
  // `first` becomes 2. No separator follows, so the result is {2, 4}. Image 0 gives {0, 1}, and
  // image 5 is held to 1.
  const std::int32_t wanted = std::clamp(image, 0, ImageCountOf(rows) - 1);
  std::int32_t k = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!IsSeparator(rows[i])) continue;
    if (k == wanted) return {first, i};
    ++k;
    first = i + 1;
  }
  // The last image has no separator after it and runs to the end of the list.
  return {first, rows.size()};
}

bool HasAnimationObject(const std::vector<RasterImage>& rows, std::int32_t image) {
  const auto [first, last] = RowsOfImage(rows, image);
  for (std::size_t i = first; i < last; ++i)
    if (IsObject(rows[i])) return true;
  return false;
}

std::int32_t ViewSliderPosition(double typed, std::int32_t viewCount) {
  const double high = std::max(viewCount, 1);
  // NaN goes to 1. Any other value is held to 1 .. max(viewCount, 1) and then truncated: 3.7 with
  // 5 views gives 3, and any value with 0 views gives 1.
  if (std::isnan(typed)) return 1;
  return static_cast<std::int32_t>(std::clamp(typed, 1.0, high));
}

PreviewScale ScaleForScreen(double screenWidth, double screenHeight, double outputWidth,
                            double outputHeight, double forward, double rear,
                            std::int32_t viewCount) {
  PreviewScale s;
  // The tighter axis sets the scale. A zero output size gives an infinite or NaN ratio, which
  // returns the all-zero scale.
  const double ppu = std::min(screenWidth / outputWidth, screenHeight / outputHeight);
  if (!std::isfinite(ppu) || ppu <= 0) return s;
  const auto width = CheckedPixelSize(ppu * outputWidth);
  const auto height = CheckedPixelSize(ppu * outputHeight);
  if (!width || !height) return s;
  const double n = std::max(viewCount, 1);
  s.pixelsPerUnit = ppu;
  s.width = *width;
  s.height = *height;
  // Each separation is halved and split over the views: forward 10 units at 50 pixels per unit
  // over 5 views gives 10 × 50 × 0.5 ÷ 5 = 50.
  s.forward = SaturatedPixelSize(forward * ppu * 0.5 / n);
  s.rear = SaturatedPixelSize(rear * ppu * 0.5 / n);
  // Including 0 keeps the margin from going negative when both separations are.
  s.margin = std::max({s.forward, s.rear, 0});
  return s;
}

ViewPlan PreviewPlan(const PreviewScale& scale) {
  ViewPlanInput input;
  // One image seen from two views, with the content as wide as the scaled picture.
  input.imageCount = 1;
  input.viewCount = 2;
  input.contentWidth = scale.width;
  input.scaleWidth = scale.width;
  input.forward = scale.forward;
  input.rear = scale.rear;
  ViewPlan plan = ViewPlan::Build(input);
  // Each picture of the pair is one view over its whole width, not a slot
  // of an interlaced output: both views own every column.
  std::vector<std::int32_t> all(static_cast<std::size_t>(std::max(scale.width, 0)));
  for (std::size_t c = 0; c < all.size(); ++c) all[c] = static_cast<std::int32_t>(c);
  plan.columnsOf.assign(2, all);
  return plan;
}

int RenderCompositionPreview(const PreviewJob& job, RasterImage& picture) {
  picture.Unlock();
  // Any earlier picture is unlocked and freed first, so it never outlives the start of a new run,
  // even when preparation fails.
  picture.FreeBuffers();
  // A preparation failure returns 1 here without a message of its own.
  if (PrepareLayers(job.platform, job.owner, job.plugins, job.rows,
                    job.settings.freeDepthOrder != 0) != 0)
    return 1;

  const PreviewScale scale = ScaleForScreen(
      job.screenWidth, job.screenHeight, job.settings.outputWidth, job.settings.outputHeight,
      job.settings.forwardSeparation, job.settings.rearSeparation, job.settings.viewCount);
  RasterImage& a = picture;
  RasterImage b;
  CompositionRow scratch;
  // One failure among the picture sizes, A, B and the row scratch leads to the same report, with A
  // freed.
  if (scale.width < 1 || scale.height < 1 || a.Create(scale.width, scale.height, 24) != 0 ||
      b.Create(scale.width, scale.height, 24) != 0 || !scratch.Allocate(scale.width)) {
    a.FreeBuffers();
    // The flag Create may have set is cleared, so the picture does not carry it past this report.
    a.failed = 0;
    platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kCreationCaption,
                          platform::kErrorOk);
    return 1;
  }
  a.Lock();
  b.Lock();
  const ViewPlan plan = PreviewPlan(scale);
  // Releases the given layer's pictures and unlocks and frees A. B is local to this run and is not
  // handled here.
  auto giveUp = [&](RasterImage* layer) {
    if (layer) ReleaseLayerPictures(*layer);
    a.Unlock();
    a.FreeBuffers();
    return 1;
  };

  const auto [first, last] = RowsOfImage(job.rows, job.image);
  const std::int32_t viewCount = std::max(job.settings.viewCount, 1);
  auto progress = job.platform.OpenProgress(job.owner, kPreviewProgressLayout);
  // The total bar takes one step per layer of the chosen image.
  progress->SetRange(kPreviewTotalBar, 0, static_cast<int>(last - first));
  progress->SetRange(kPreviewInputBar, 0, scale.height);
  job.platform.ClearAbort();

  std::vector<PackedColour> line(static_cast<std::size_t>(scale.width));
  // Copies the target's row into `line`, draws the layer's row for `view` over it, and writes it
  // back. Each row therefore composes over what the earlier rows of the image drew.
  auto drawInto = [&](RasterImage& target, std::int32_t view, std::int32_t y,
                      const ViewLayer& layer) {
    for (std::int32_t x = 0; x < scale.width; ++x)
      line[static_cast<std::size_t>(x)] = target.PixelAt(x, y);
    DrawStreamedLayerRow(plan, 0, view, layer, scratch, line);
    for (std::int32_t x = 0; x < scale.width; ++x)
      target.SetPixel(x, y, line[static_cast<std::size_t>(x)]);
  };

  for (std::size_t i = first; i < last; ++i) {
    progress->SetPosition(kPreviewTotalBar, static_cast<int>(i - first));
    RasterImage& row = job.rows[i];
    // An animation object draws the frame of the chosen view; one without
    // frames draws nothing.
    RasterImage* layer =
        IsObject(row) ? const_cast<RasterImage*>(ViewForLayer(row, job.view, viewCount)) : &row;
    if (layer) {
      progress->SetText(kPreviewText, layer->fileName);
      progress->SetPosition(kPreviewInputBar, 0);
      // A layer that cannot be opened skips the row loop and goes straight to the failure report.
      bool readable = OpenLayerForRows(job.plugins, *layer);
      const LayerSampler sampler(*layer);
      // As the engines draw it: stretched from its placed size when a
      // placement applies, else from its own.
      const ViewLayer drawn = ViewLayerOf(sampler, *layer, i == first, 0, 0);
      for (std::int32_t y = 0; readable && y < scale.height; ++y) {
        // Each picture row maps to an input row of the drawn height. Either a failed advance or a
        // failed row ends the loop.
        if (layer->AdvanceToRow(InputRowOf(y, drawn.height, scale.height)) != 0 ||
            LayerRowFailed(*layer)) {
          readable = false;
          break;
        }
        // Both pictures draw from the same input row, so each layer row is read once for the pair.
        drawInto(a, 1, y, drawn);  // the last view
        drawInto(b, 0, y, drawn);  // the first view
        progress->SetPosition(kPreviewInputBar, y + 1);
      }
      if (!readable) {
        // The file name is taken before giveUp releases the layer.
        const std::string name = FailedLayerFile(*layer);
        giveUp(layer);
        platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                              platform::kErrorOk, name);
        // Selects the failing layer's row in the list.
        job.platform.SelectListRow(static_cast<int>(i));
        return 1;
      }
      ReleaseLayerPictures(*layer);
    }
    job.platform.Pump();
    // An abort is heard only between layers, after the current one's pictures are released, so
    // giveUp has no layer to release.
    if (job.platform.AbortRequested() && platform::ConfirmAbort(job.platform, job.owner))
      return giveUp(nullptr);
  }
  progress->SetPosition(kPreviewTotalBar, static_cast<int>(last - first));

  // The pair is combined only once every layer has drawn into both pictures.
  Combine(job.type, a, b);
  a.Unlock();
  return 0;
}

std::pair<int, int> PreviewOrigin(int screenWidth, int screenHeight, int pictureWidth,
                                  int pictureHeight, int rowOffset) {
  // `x` goes negative when the picture is wider than the screen.
  const int x = (screenWidth - pictureWidth) / 2;
  int y = (screenHeight - pictureHeight) / 2;
  // Down to an even row, also above the screen's top when the picture is
  // taller than the screen.
  y -= ((y % 2) + 2) % 2;
  // Any nonzero `rowOffset` moves the top row onto the odd row below.
  return {x, y + (rowOffset != 0 ? 1 : 0)};
}

int SaveCompositionPreview(platform::Platform& platform, image::FormatPlugins& plugins,
                           platform::Owner owner, RasterImage& picture,
                           const core::ProcessSettings& settings, const PreviewScale& scale,
                           std::string fileName) {
  image::ProcessRecord record;
  record.variant = image::RecordVariant::kPreview;
  image::SavePictureRequest request;
  request.record = image::ComposeRecord(record);
  request.fileName = std::move(fileName);
  request.separations = false;
  // The preview prints at the output's size: ppu' pixels per unit.
  image::SaveSettings how;
  how.compression = settings.noCompression == 0;
  // Resampling to the preview's own pixels per unit makes the saved file print at the output's
  // size in the chosen units.
  how.resampleOutput = true;
  how.resamplePpi = scale.pixelsPerUnit;
  how.metricUnits = settings.metricUnits != 0;
  how.lineScreen = settings.lineScreen;
  // The asked name is kept because SavePicture may change `request.fileName`. It names the failure
  // when the request's name comes back empty.
  const std::string asked = request.fileName;
  if (image::SavePicture(plugins, owner, picture, request, how) == 0) return 0;
  // The picture's failed flag separates a failure from a save that wrote nothing without failing.
  if (!picture.failed) return 1;  // the save dialog was cancelled
  std::string what = request.fileName.empty() ? asked : request.fileName;
  if (!request.error.empty()) what += " (" + request.error + ")";
  platform::ShowMessage(platform, owner, kCannotCreate, kCannotCreateCaption, platform::kErrorOk,
                        what);
  // The flag is cleared after the report, so a later save starts without it.
  picture.failed = 0;
  return 1;
}

}  // namespace vexa::depth3d
