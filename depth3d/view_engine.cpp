// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/view_engine.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "depth3d/animation_object.h"
#include "depth3d/composition_row.h"
#include "depth3d/layer_sample.h"
#include "depth3d/list_rows.h"
#include "image/file_type.h"
#include "platform/messages.h"
#include "resources/text_services.h"

namespace vexa::depth3d {
namespace {

using image::PackedColour;
using image::RasterImage;

constexpr int kNoOutputMemory = 151;   // "Could not allocate memory for the output image!"
constexpr int kErrorCaption = 152;     // "ERROR!"
constexpr int kErrorProcessing = 153;  // "Error processing file: %s!"
constexpr int kSaving = 160;           // "Saving..."
constexpr std::uint32_t kDepthMap = 2;

// A picture read through a plug-in lies bottom-up, while the plan's rows
// count from the top. Turning the picture over once per view lets the
// sampler's rows be the top-down rows the plan's row scaling gives, exact to
// the pixel, instead of mirroring a truncated scaling.
void TurnOver(RasterImage& picture) {
  const std::size_t stride = picture.rowStride();
  std::vector<std::uint8_t> held(stride);
  for (int top = 0, bottom = picture.height - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = picture.rows() + static_cast<std::size_t>(top) * stride;
    std::uint8_t* b = picture.rows() + static_cast<std::size_t>(bottom) * stride;
    std::memcpy(held.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, held.data(), stride);
  }
}

void ReleasePixels(RasterImage& picture) {
  for (RasterImage* p : {&picture, picture.maskImage.get(), picture.depthImage.get()}) {
    if (!p) continue;
    p->Unlock();
    p->FreeBuffers();
  }
}

// Loads the picture with its mask and depth map, locked and top-down. On
// failure the file that could not be read is named in `failedName`, and
// nothing stays loaded.
bool LoadLayer(image::FormatPlugins& plugins, RasterImage& picture, std::string& failedName) {
  for (RasterImage* p : {&picture, picture.maskImage.get(), picture.depthImage.get()}) {
    if (!p) continue;
    if (p->LoadPicture(plugins) != 0 || p->failed) {
      failedName = p->fileName;
      ReleasePixels(picture);
      return false;
    }
    p->Lock();
    TurnOver(*p);
  }
  ShareLayerPlacement(picture);
  return true;
}

}  // namespace

int InterlaceViewsInMemory(const ViewEngineJob& job, RasterImage& output) {
  const ViewPlan& plan = job.plan;
  const std::int32_t viewCount = std::max(plan.viewCount, 1);
  const auto contentWidth = static_cast<std::int32_t>(plan.columns.size());
  CompositionRow scratch;
  if (output.Create(job.outputWidth, job.outputHeight, job.bitsPerPixel) != 0 ||
      job.marginLeft < 0 || job.marginTop < 0 || job.marginLeft + contentWidth > job.outputWidth ||
      job.marginTop + job.contentHeight > job.outputHeight || !scratch.Allocate(contentWidth)) {
    output.FreeBuffers();
    platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                          platform::kErrorOk);
    return 1;
  }
  output.Lock();

  auto progress = job.platform.OpenProgress(job.owner, kViewProgressLayout);
  progress->SetRange(kViewTotalBar, 0, static_cast<int>(job.rows.size()));
  progress->SetRange(kViewBar, 0, viewCount);
  progress->SetRange(kInputBar, 0, job.contentHeight);
  job.platform.ClearAbort();

  std::vector<PackedColour> line(static_cast<std::size_t>(contentWidth));
  std::int32_t image = 0;
  bool firstOfImage = true;
  for (std::size_t i = 0; i < job.rows.size(); ++i) {
    RasterImage& row = job.rows[i];
    progress->SetPosition(kViewTotalBar, static_cast<int>(i));
    if (IsSeparator(row)) {
      ++image;
      firstOfImage = true;
      continue;
    }
    const bool object = IsObject(row);
    for (std::int32_t view = 0; view < viewCount; ++view) {
      progress->SetText(kViewText, "VIEW " + std::to_string(view));
      progress->SetPosition(kViewBar, view);
      // An animation object without frames has nothing to draw.
      RasterImage* picture =
          object ? const_cast<RasterImage*>(ViewForLayer(row, view, viewCount)) : &row;
      if (!picture) continue;
      progress->SetText(kInputText, picture->fileName);
      progress->SetPosition(kInputBar, 0);
      std::string failedName;
      if (!LoadLayer(job.plugins, *picture, failedName)) {
        platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                              platform::kErrorOk, failedName);
        job.platform.SelectListRow(static_cast<int>(i));
        output.Unlock();
        output.FreeBuffers();
        return 1;
      }
      const LayerSampler sampler(*picture);
      const ViewLayer layer{&sampler,
                            std::max(picture->width, 1),
                            std::max(picture->height, 1),
                            picture->depthMode == kDepthMap,
                            picture->depth,
                            picture->zeroLock != 0,
                            firstOfImage};
      for (std::int32_t y = 0; y < job.contentHeight; ++y) {
        const int outY = job.marginTop + y;
        for (std::int32_t c = 0; c < contentWidth; ++c)
          line[static_cast<std::size_t>(c)] = output.PixelAt(job.marginLeft + c, outY);
        DrawLayerRow(plan, image, view, y, job.contentHeight, layer, scratch, line);
        for (std::int32_t c = 0; c < contentWidth; ++c)
          output.SetPixel(job.marginLeft + c, outY, line[static_cast<std::size_t>(c)]);
        progress->SetPosition(kInputBar, y + 1);
        job.platform.Pump();
        if (job.platform.AbortRequested() && platform::ConfirmAbort(job.platform, job.owner)) {
          ReleasePixels(*picture);
          output.Unlock();
          output.FreeBuffers();
          return 1;
        }
      }
      ReleasePixels(*picture);
    }
    firstOfImage = false;
  }

  progress->SetPosition(kViewTotalBar, static_cast<int>(job.rows.size()));
  progress->SetText(kInputText, resources::LoadText(kSaving));
  output.Unlock();
  return 0;
}

}  // namespace vexa::depth3d
