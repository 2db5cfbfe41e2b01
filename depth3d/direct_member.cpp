// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/direct_member.h"

#include <algorithm>
#include <string>
#include <vector>

#include "depth3d/animation_object.h"
#include "depth3d/composition_row.h"
#include "depth3d/layer_sample.h"
#include "depth3d/list_rows.h"
#include "depth3d/view_marks.h"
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

void ReleasePicture(RasterImage& picture) {
  for (RasterImage* p : {&picture, picture.maskImage.get(), picture.depthImage.get()}) {
    if (!p) continue;
    p->Unlock();
    p->FreeBuffers();
  }
}

void ReleaseAll(const std::vector<OpenLayer>& layers) {
  for (const OpenLayer& layer : layers)
    for (RasterImage* picture : layer.pictures) ReleasePicture(*picture);
}

// The file among the picture and its companions whose reading failed.
std::string FailedName(const RasterImage& picture) {
  for (const RasterImage* p : {picture.maskImage.get(), picture.depthImage.get()})
    if (p && p->failed) return p->fileName;
  return picture.fileName;
}

// Opens the picture, mask and depth map for row reading. False, with all
// three released, when one of them cannot be opened.
bool OpenPicture(image::FormatPlugins& plugins, RasterImage& picture) {
  for (RasterImage* p : {&picture, picture.maskImage.get(), picture.depthImage.get()}) {
    if (!p) continue;
    if (p->OpenStream(plugins) != 0 || p->failed) {
      ReleasePicture(picture);
      return false;
    }
  }
  ShareLayerPlacement(picture);
  return true;
}

}  // namespace

int InterlaceViewsStreaming(const ViewEngineJob& job, core::RowSink& sink) {
  const ViewPlan& plan = job.plan;
  const std::int32_t viewCount = std::max(plan.viewCount, 1);
  const auto contentWidth = static_cast<std::int32_t>(plan.columns.size());
  RasterImage& out = sink.Row();
  CompositionRow scratch;
  DecidedRow decided;
  std::vector<PackedColour> line;
  if (!out.block() || out.width != job.outputWidth || job.marginLeft < 0 || job.marginTop < 0 ||
      job.contentHeight < 0 || job.marginLeft + contentWidth > job.outputWidth ||
      job.marginTop + job.contentHeight > job.outputHeight || !scratch.Allocate(contentWidth)) {
    platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                          platform::kErrorOk);
    return 1;
  }
  line.resize(static_cast<std::size_t>(contentWidth));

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
      if (!OpenPicture(job.plugins, picture)) {
        const std::string failedName = FailedName(picture);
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

  auto progress = job.platform.OpenProgress(job.owner, core::kStreamProgressLayout);
  progress->SetRange(core::kTotalBar, 0, job.contentHeight);
  job.platform.ClearAbort();

  const bool redFirst = sink.RowRedFirst();
  // The margins carry the mark stripes when marks are on (each column its
  // own value, the same in every row), else they stay blank.
  const std::vector<PackedColour> marks =
      job.alignmentMarks ? MarkColumns(plan, job.outputWidth, job.marginLeft, job.markDutyPercent)
                         : std::vector<PackedColour>(static_cast<std::size_t>(job.outputWidth), 0);
  auto writeRow = [&](const std::vector<PackedColour>* content) {
    for (std::int32_t x = 0; x < job.outputWidth; ++x) {
      const std::int32_t c = x - job.marginLeft;
      const PackedColour v = content && c >= 0 && c < contentWidth
                                 ? (*content)[static_cast<std::size_t>(c)]
                                 : marks[static_cast<std::size_t>(x)];
      out.SetPixel(x, 0, redFirst ? image::SwapBytes0And2(v) : v);
    }
    return sink.WriteRow() == 0;
  };
  auto fail = [&]() {
    ReleaseAll(layers);
    return 1;
  };

  for (std::int32_t y = 0; y < job.marginTop; ++y)
    if (!writeRow(nullptr)) return fail();

  // Which picture column each view's column reads is the same in every row:
  // worked out for each layer and view at its first row.
  struct ViewColumns {
    const RasterImage* builtFor = nullptr;
    LayerColumnMap map;
  };
  std::vector<std::vector<ViewColumns>> columnMaps(layers.size());
  for (auto& perView : columnMaps) perView.resize(static_cast<std::size_t>(viewCount));

  for (std::int32_t y = 0; y < job.contentHeight; ++y) {
    std::fill(line.begin(), line.end(), PackedColour{0});
    for (std::size_t l = 0; l < layers.size(); ++l) {
      const OpenLayer& layer = layers[l];
      for (RasterImage* picture : layer.pictures) {
        const std::int32_t row = InputRowOf(
            y, ExtentOf(*picture, job.commonWidth, job.commonHeight).height, job.contentHeight);
        if (picture->AdvanceToRow(row) != 0 || picture->failed ||
            (picture->maskImage && picture->maskImage->failed) ||
            (picture->depthImage && picture->depthImage->failed)) {
          platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                                platform::kErrorOk, FailedName(*picture));
          job.platform.SelectListRow(static_cast<int>(layer.listRow));
          return fail();
        }
      }
      // Every view of a plain layer, and neighbouring views that share an
      // animation frame, draw the same row: it is sampled once for them.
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
        ViewColumns& columns = columnMaps[l][static_cast<std::size_t>(view)];
        if (columns.builtFor != picture) {
          if (!columns.map.Build(plan, layer.image, view, drawn)) {
            platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                                  platform::kErrorOk);
            return fail();
          }
          columns.builtFor = picture;
        }
        DrawDecidedLayerRow(plan, layer.image, view, drawn, decided, columns.map, scratch, line);
      }
    }
    if (!writeRow(&line)) return fail();
    job.platform.Pump();
    progress->SetPosition(core::kTotalBar, y + 1);
    if (job.platform.AbortRequested() && platform::ConfirmAbort(job.platform, job.owner))
      return fail();
  }

  for (std::int32_t y = job.marginTop + job.contentHeight; y < job.outputHeight; ++y)
    if (!writeRow(nullptr)) return fail();

  progress->SetText(core::kProgressText, resources::LoadText(kSaving));
  ReleaseAll(layers);
  return 0;
}

}  // namespace vexa::depth3d
