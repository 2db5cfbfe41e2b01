// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/direct_member.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "depth3d/animation_object.h"
#include "depth3d/composition_row.h"
#include "depth3d/layer_sample.h"
#include "depth3d/list_rows.h"
#include "depth3d/view_marks.h"
#include "depth3d/layer_pictures.h"
#include "image/file_type.h"
#include "image/packed_colour.h"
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

// One layer of the list as the rows are composed: the list row it belongs to
// (selected when one of its files fails), its 3D image, and its pictures, the
// frames of an animation object or the row itself.
struct OpenLayer {
  std::size_t listRow = 0;
  std::int32_t image = 0;
  bool first = false;
  bool object = false;
  std::vector<RasterImage*> pictures;
};

void ReleaseAll(const std::vector<OpenLayer>& layers) {
  for (const OpenLayer& layer : layers)
    for (RasterImage* picture : layer.pictures) ReleaseLayerPictures(*picture);
}

}  // namespace

int InterlaceViewsStreaming(const ViewEngineJob& job, std::span<const StreamedPicture> pictures,
                            const std::function<void(std::int32_t rowsDone)>& progress) {
  const auto contentWidth =
      static_cast<std::int32_t>(pictures.empty() ? 0 : pictures.front().plan.columns.size());
  CompositionRow scratch;
  DecidedRow decided;
  bool fits = !pictures.empty() && job.marginLeft >= 0 && job.marginTop >= 0 &&
              job.contentHeight >= 0 && job.marginLeft + contentWidth <= job.outputWidth &&
              job.marginTop + job.contentHeight <= job.outputHeight &&
              scratch.Allocate(contentWidth);
  for (const StreamedPicture& picture : pictures) {
    const RasterImage& out = picture.sink.Row();
    fits = fits && out.block() && out.width == job.outputWidth &&
           static_cast<std::int32_t>(picture.plan.columns.size()) == contentWidth;
  }
  if (!fits) {
    platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                          platform::kErrorOk);
    return 1;
  }
  // One content row per picture: each is composed by its own plan.
  std::vector<std::vector<PackedColour>> lines(pictures.size());
  for (std::vector<PackedColour>& line : lines) line.resize(static_cast<std::size_t>(contentWidth));

  // Every input is open before the first row: a file that cannot be read
  // stops the job before anything is written.
  std::vector<OpenLayer> layers;
  std::int32_t image = 0;
  bool firstOfImage = true;
  for (std::size_t i = 0; i < job.rows.size(); ++i) {
    RasterImage& row = job.rows[i];
    if (IsSeparator(row)) {
      ++image;
      firstOfImage = true;
      continue;
    }
    OpenLayer layer{i, image, firstOfImage, IsObject(row), {}};
    firstOfImage = false;
    if (layer.object) {
      for (RasterImage& frame : row.children) layer.pictures.push_back(&frame);
    } else {
      layer.pictures.push_back(&row);
    }
    for (std::size_t k = 0; k < layer.pictures.size(); ++k) {
      RasterImage& picture = *layer.pictures[k];
      if (!OpenLayerForRows(job.plugins, picture)) {
        const std::string failedName = FailedLayerFile(picture);
        layer.pictures.resize(k);
        ReleaseAll(layers);
        ReleaseAll({layer});
        platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                              platform::kErrorOk, failedName);
        job.platform.SelectListRow(static_cast<int>(i));
        return 1;
      }
    }
    layers.push_back(std::move(layer));
  }

  progress(0);
  job.platform.ClearAbort();

  // The margins carry the mark stripes when marks are on (each column its
  // own value, the same in every row), else they stay blank.
  std::vector<std::vector<PackedColour>> marks;
  for (const StreamedPicture& picture : pictures) {
    marks.push_back(
        job.alignmentMarks
            ? MarkColumns(picture.plan, job.outputWidth, job.marginLeft, job.markDutyPercent)
            : std::vector<PackedColour>(static_cast<std::size_t>(job.outputWidth), 0));
  }
  auto writeRow = [&](std::size_t p, const std::vector<PackedColour>* content) {
    core::RowSink& sink = pictures[p].sink;
    RasterImage& out = sink.Row();
    const bool redFirst = sink.RowRedFirst();
    for (std::int32_t x = 0; x < job.outputWidth; ++x) {
      const std::int32_t c = x - job.marginLeft;
      const PackedColour v = content && c >= 0 && c < contentWidth
                                 ? (*content)[static_cast<std::size_t>(c)]
                                 : marks[p][static_cast<std::size_t>(x)];
      out.SetPixel(x, 0, redFirst ? image::SwapBytes0And2(v) : v);
    }
    return sink.WriteRow() == 0;
  };
  auto writeMarginRows = [&](std::int32_t count) {
    for (std::int32_t y = 0; y < count; ++y)
      for (std::size_t p = 0; p < pictures.size(); ++p)
        if (!writeRow(p, nullptr)) return false;
    return true;
  };
  auto fail = [&]() {
    ReleaseAll(layers);
    return 1;
  };

  if (!writeMarginRows(job.marginTop)) return fail();

  // Which picture column each view's column reads is the same in every row:
  // worked out for each layer and view at its first row.
  struct ViewColumns {
    const RasterImage* builtFor = nullptr;
    LayerColumnMap map;
  };
  // One per picture being composed and view, for every layer.
  std::vector<std::vector<ViewColumns>> columnMaps(layers.size());
  for (auto& perView : columnMaps)
    perView.resize(pictures.size() *
                   static_cast<std::size_t>(std::max(pictures.front().plan.viewCount, 1)));

  for (std::int32_t y = 0; y < job.contentHeight; ++y) {
    for (std::vector<PackedColour>& line : lines) std::fill(line.begin(), line.end(), 0);
    for (std::size_t l = 0; l < layers.size(); ++l) {
      const OpenLayer& layer = layers[l];
      for (RasterImage* picture : layer.pictures) {
        const std::int32_t row = InputRowOf(
            y, ExtentOf(*picture, job.commonWidth, job.commonHeight).height, job.contentHeight);
        if (picture->AdvanceToRow(row) != 0 || LayerRowFailed(*picture)) {
          platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                                platform::kErrorOk, FailedLayerFile(*picture));
          job.platform.SelectListRow(static_cast<int>(layer.listRow));
          return fail();
        }
      }
      // Each picture's row is read once above and drawn here into every
      // view of every picture being composed that shows it; every view of a
      // plain layer, and neighbouring views that share an animation frame,
      // draw the same row, sampled once for them.
      const std::int32_t viewCount = std::max(pictures.front().plan.viewCount, 1);
      const RasterImage* decidedFor = nullptr;
      for (std::int32_t view = 0; view < viewCount; ++view) {
        const RasterImage* picture = layer.object
                                         ? ViewForLayer(job.rows[layer.listRow], view, viewCount)
                                         : layer.pictures.front();
        if (!picture) continue;  // an animation object without frames
        const LayerSampler sampler(*picture);
        const ViewLayer drawn =
            ViewLayerOf(sampler, *picture, layer.first, job.commonWidth, job.commonHeight);
        if (picture != decidedFor) {
          if (!decided.Decide(drawn)) {
            platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                                  platform::kErrorOk);
            return fail();
          }
          decidedFor = picture;
        }
        for (std::size_t p = 0; p < pictures.size(); ++p) {
          if (!pictures[p].plan.Draws(layer.image, view)) continue;
          ViewColumns& columns = columnMaps[l][p * static_cast<std::size_t>(viewCount) +
                                               static_cast<std::size_t>(view)];
          if (columns.builtFor != picture) {
            if (!columns.map.Build(pictures[p].plan, layer.image, view, drawn)) {
              platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                                    platform::kErrorOk);
              return fail();
            }
            columns.builtFor = picture;
          }
          DrawDecidedLayerRow(pictures[p].plan, layer.image, view, drawn, decided, columns.map,
                              scratch, lines[p]);
        }
      }
    }
    for (std::size_t p = 0; p < pictures.size(); ++p)
      if (!writeRow(p, &lines[p])) return fail();
    job.platform.Pump();
    progress(y + 1);
    if (job.platform.AbortRequested() && platform::ConfirmAbort(job.platform, job.owner))
      return fail();
  }

  if (!writeMarginRows(job.outputHeight - job.marginTop - job.contentHeight)) return fail();
  ReleaseAll(layers);
  return 0;
}

int InterlaceViewsStreaming(const ViewEngineJob& job, core::RowSink& sink) {
  std::unique_ptr<platform::ProgressWindow> window;
  const StreamedPicture picture{job.plan, sink};
  const int result = InterlaceViewsStreaming(
      job, std::span<const StreamedPicture>(&picture, 1), [&](std::int32_t rowsDone) {
        if (!window) {
          window = job.platform.OpenProgress(job.owner, core::kStreamProgressLayout);
          window->SetRange(core::kTotalBar, 0, job.contentHeight);
        } else {
          window->SetPosition(core::kTotalBar, rowsDone);
        }
      });
  if (result == 0 && window) window->SetText(core::kProgressText, resources::LoadText(kSaving));
  return result;
}

}  // namespace vexa::depth3d
