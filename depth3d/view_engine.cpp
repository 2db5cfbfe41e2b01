// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/view_engine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "depth3d/animation_object.h"
#include "depth3d/composition_row.h"
#include "depth3d/layer_sample.h"
#include "depth3d/list_rows.h"
#include "depth3d/view_marks.h"
#include "image/file_type.h"
#include "depth3d/layer_pictures.h"
#include "platform/messages.h"
#include "resources/text_services.h"

namespace vexa::depth3d {
namespace {

using image::PackedColour;
using image::RasterImage;

constexpr int kNoOutputMemory = 151;    // "Could not allocate memory for the output image!"
constexpr int kErrorCaption = 152;      // "ERROR!"
constexpr int kErrorProcessing = 153;   // "Error processing file: %s!"
constexpr int kSaving = 160;            // "Saving..."
constexpr int kWritingAlignment = 159;  // "Writing alignment..."

// The mark bands: every column left and right of the content and every row
// above and below it, each column with its own stripe value.
void PaintMarkBands(const ViewEngineJob& job, const ViewPlan& plan, std::int32_t contentWidth,
                    RasterImage& output) {
  const std::vector<PackedColour> marks =
      MarkColumns(plan, job.outputWidth, job.marginLeft, job.markDutyPercent);
  for (std::int32_t y = 0; y < job.outputHeight; ++y) {
    const bool contentRow = y >= job.marginTop && y < job.marginTop + job.contentHeight;
    for (std::int32_t x = 0; x < job.outputWidth; ++x) {
      if (contentRow && x >= job.marginLeft && x < job.marginLeft + contentWidth) continue;
      output.SetPixel(x, y, marks[static_cast<std::size_t>(x)]);
    }
  }
}

}  // namespace

int InterlaceViewsInMemory(const ViewEngineJob& job, RasterImage& output) {
  return InterlaceViewsInMemory(job, std::span<const ViewPlan>(&job.plan, 1),
                                std::span<RasterImage>(&output, 1));
}

int InterlaceViewsInMemory(const ViewEngineJob& job, std::span<const ViewPlan> plans,
                           std::span<RasterImage> outputs) {
  const auto contentWidth =
      static_cast<std::int32_t>(plans.empty() ? 0 : plans.front().columns.size());
  CompositionRow scratch;
  auto freeOutputs = [&]() {
    for (RasterImage& output : outputs) {
      output.Unlock();
      output.FreeBuffers();
    }
  };
  bool fits = !plans.empty() && plans.size() == outputs.size() && job.marginLeft >= 0 &&
              job.marginTop >= 0 && job.marginLeft + contentWidth <= job.outputWidth &&
              job.marginTop + job.contentHeight <= job.outputHeight &&
              scratch.Allocate(contentWidth);
  for (std::size_t t = 0; fits && t < outputs.size(); ++t) {
    fits = static_cast<std::int32_t>(plans[t].columns.size()) == contentWidth &&
           outputs[t].Create(job.outputWidth, job.outputHeight, job.bitsPerPixel) == 0;
    if (fits) outputs[t].Lock();
  }
  if (!fits) {
    freeOutputs();
    platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                          platform::kErrorOk);
    return 1;
  }
  const std::int32_t viewCount = std::max(plans.front().viewCount, 1);

  auto progress = job.platform.OpenProgress(job.owner, kViewProgressLayout);
  progress->SetRange(kViewTotalBar, 0, static_cast<int>(job.rows.size()));
  progress->SetRange(kViewBar, 0, viewCount);
  progress->SetRange(kInputBar, 0, job.contentHeight);
  job.platform.ClearAbort();

  std::vector<PackedColour> line(static_cast<std::size_t>(contentWidth));
  auto fail = [&]() {
    freeOutputs();
    return 1;
  };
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
    // The views that draw one picture follow each other (a plain layer is
    // the same picture in every view, an object's frame number only grows
    // with the view), so each picture is read once and drawn into all of
    // them, in every output that shows them, before it is released.
    RasterImage* loaded = nullptr;
    for (std::int32_t view = 0; view < viewCount; ++view) {
      progress->SetText(kViewText, "VIEW " + std::to_string(view));
      progress->SetPosition(kViewBar, view);
      // An animation object without frames has nothing to draw.
      RasterImage* picture =
          object ? const_cast<RasterImage*>(ViewForLayer(row, view, viewCount)) : &row;
      if (!picture) continue;
      progress->SetText(kInputText, picture->fileName);
      progress->SetPosition(kInputBar, 0);
      if (picture != loaded) {
        if (loaded) ReleaseLayerPictures(*loaded);
        loaded = nullptr;
        std::string failedName;
        if (!LoadLayerWhole(job.plugins, *picture, failedName)) {
          platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                                platform::kErrorOk, failedName);
          job.platform.SelectListRow(static_cast<int>(i));
          return fail();
        }
        loaded = picture;
      }
      const LayerSampler sampler(*picture);
      const ViewLayer layer =
          ViewLayerOf(sampler, *picture, firstOfImage, job.commonWidth, job.commonHeight);
      for (std::int32_t y = 0; y < job.contentHeight; ++y) {
        const int outY = job.marginTop + y;
        // A picture held whole is read through the same row forms as one
        // read from a file, so both engine families read one pixel alike.
        picture->AdvanceToRow(InputRowOf(y, layer.height, job.contentHeight));
        for (std::size_t t = 0; t < outputs.size(); ++t) {
          if (!plans[t].Draws(image, view)) continue;
          RasterImage& output = outputs[t];
          for (std::int32_t c = 0; c < contentWidth; ++c)
            line[static_cast<std::size_t>(c)] = output.PixelAt(job.marginLeft + c, outY);
          DrawStreamedLayerRow(plans[t], image, view, layer, scratch, line);
          for (std::int32_t c = 0; c < contentWidth; ++c)
            output.SetPixel(job.marginLeft + c, outY, line[static_cast<std::size_t>(c)]);
        }
        progress->SetPosition(kInputBar, y + 1);
        job.platform.Pump();
        if (job.platform.AbortRequested() && platform::ConfirmAbort(job.platform, job.owner)) {
          ReleaseLayerPictures(*picture);
          return fail();
        }
      }
    }
    if (loaded) ReleaseLayerPictures(*loaded);
    firstOfImage = false;
  }

  if (job.alignmentMarks) {
    progress->SetText(kInputText, resources::LoadText(kWritingAlignment));
    for (std::size_t t = 0; t < outputs.size(); ++t)
      PaintMarkBands(job, plans[t], contentWidth, outputs[t]);
  }
  progress->SetPosition(kViewTotalBar, static_cast<int>(job.rows.size()));
  progress->SetText(kInputText, resources::LoadText(kSaving));
  for (RasterImage& output : outputs) output.Unlock();
  return 0;
}

}  // namespace vexa::depth3d
