// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/job_3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/pixel_math.h"
#include "core/input_preparation.h"
#include "core/job_record.h"
#include "core/streamed_output.h"
#include "depth3d/direct_member.h"
#include "depth3d/list_rows.h"
#include "depth3d/prepare_layers.h"
#include "depth3d/view_engine.h"
#include "depth3d/view_files.h"
#include "image/output_tiff.h"
#include "image/process_record.h"
#include "platform/messages.h"

namespace vexa::depth3d {
namespace {

using image::RasterImage;

// Message numbers for platform::ShowMessage. Every refusal in this file uses kSizeErrorCaption as
// its caption, and the texts quoted with %s or %g take the extra argument passed beside them.
constexpr int kSizeErrorCaption = 21;    // "Image Size Error!"
constexpr int kNoLineScreen = 265;       // "... the line screen must be greater than zero!"
constexpr int kNoSize = 266;             // "... the output width and height must be ..."
constexpr int kBelowOneLenticule = 267;  // "... smaller than one lenticule ..."
constexpr int kTooLarge = 268;           // "... would be too large ...: %s pixels!"
constexpr int kBadResamplePpi = 269;     // "The resample resolution must be ..., not %g!"
constexpr int kCannotResampleAt = 270;   // "... cannot be resampled at %g pixels per unit ..."

// These are the mode values under which a layer reads a companion file: transparency 1 reads the
// mask and depth 2 reads the depth map, matching the modes FindLayerCompanions settles.
constexpr std::uint32_t kMaskTransparency = 1;
constexpr std::uint32_t kDepthMapDepth = 2;

// A picture keeps its mask only in mask transparency and its depth map only in depth-map depth. An
// alpha, key-colour or fixed-depth layer therefore drops the companion found beside it.
void ReleaseCompanions(RasterImage& picture) {
  if (picture.depthMode != kDepthMapDepth) picture.depthImage.reset();
  if (picture.transparencyMode != kMaskTransparency) picture.maskImage.reset();
}

// Separator rows split the list into 3D images, so the count is separators plus one. For example,
// two separators give 3 images, and an empty list still counts as 1.
std::int32_t ImagesOf(const std::vector<RasterImage>& rows) {
  return 1 +
         static_cast<std::int32_t>(std::count_if(
             rows.begin(), rows.end(), [](const RasterImage& row) { return IsSeparator(row); }));
}

}  // namespace

// An object row's companions belong to its frames, so each frame is released by its own modes.
// Separators hold no picture and are passed over.
void ReleaseUnusedCompanions(std::vector<RasterImage>& rows) {
  for (RasterImage& row : rows) {
    if (IsSeparator(row)) continue;
    if (IsObject(row)) {
      for (RasterImage& frame : row.children) ReleaseCompanions(frame);
    } else {
      ReleaseCompanions(row);
    }
  }
}

// Returns 1 so Settle can hand the result straight back as its failure code.
int Job3D::Refuse(int text, int caption) {
  platform::ShowMessage(r_.platform, r_.owner, text, caption, platform::kErrorOk);
  return 1;
}

// Everything before the engines: layers, setup, geometry, companions, crop.
int Job3D::Settle(const core::JobGeometry& analysis) {
  // This is a reference. Settle writes verticalInterlace and boost back into the request's
  // settings, and a later quiet run reads them from there.
  core::ProcessSettings& s = r_.settings;
  if (PrepareLayers(r_.platform, r_.owner, r_.plugins, r_.rows, s.freeDepthOrder != 0) != 0)
    return 1;
  // Resetting g_ first means no field of an earlier run survives the new analysis.
  g_ = Geometry3D{};
  g_.job = analysis;
  Setup3D setup(s, r_.rows, analysis);
  if (!dialogs3D_.ConfirmSetup3D(setup)) return 1;
  setup.Store(s, g_.job);
  baseName_ = setup.baseName();

  // The negated test also rejects NaN, since NaN > 0 is false, and isfinite rejects infinity.
  if (!(s.lineScreen > 0) || !std::isfinite(s.lineScreen))
    return Refuse(kNoLineScreen, kSizeErrorCaption);
  if (!(s.outputWidth > 0) || !(s.outputHeight > 0)) return Refuse(kNoSize, kSizeErrorCaption);
  // The resample resolution is checked only when resampling is asked for. Its bad value is shown
  // in the message.
  if (s.resampleOutput && (!(s.resamplePpi > 0) || !std::isfinite(s.resamplePpi))) {
    platform::ShowMessage(r_.platform, r_.owner, kBadResamplePpi, kSizeErrorCaption,
                          platform::kErrorOk, s.resamplePpi);
    return 1;
  }

  s.verticalInterlace = 1;
  const std::int32_t images = ImagesOf(r_.rows);
  // The enhancement offer counts views, not list rows, as the images that
  // share a lenticule.
  s.boost = core::ChooseEnhancement(s, r_.rows, std::max(s.viewCount, 1), images - 1, r_.dialogs);
  // Each Fit3D value is handled. Every failure shows one message and returns 1.
  switch (Derive3DGeometry(s, images, s.boost, g_)) {
    case Fit3D::kFits:
      break;
    case Fit3D::kTooLarge: {
      char size[96];
      // The reported size is the output size at the file's density b × ppu. For example, 10 × 8
      // units at boost 2 and ppu 300 prints "6000 x 4800".
      const double perUnit = s.boost * g_.job.pixelsPerUnit;
      std::snprintf(size, sizeof size, "%.0f x %.0f", s.outputWidth * perUnit,
                    s.outputHeight * perUnit);
      platform::ShowMessage(r_.platform, r_.owner, kTooLarge, kSizeErrorCaption, platform::kErrorOk,
                            std::string(size));
      return 1;
    }
    case Fit3D::kBelowOneLenticule:
      // When resampling is on and the content still has at least one pixel each way, the
      // resolution is what fails. So the resolution is reported rather than the size.
      if (s.resampleOutput && g_.job.contentWidth >= 1 && g_.job.contentHeight >= 1) {
        platform::ShowMessage(r_.platform, r_.owner, kCannotResampleAt, kSizeErrorCaption,
                              platform::kErrorOk, s.resamplePpi);
        return 1;
      }
      return Refuse(kBelowOneLenticule, kSizeErrorCaption);
  }
  // Companions are dropped after the geometry is settled and before the inputs are placed, so
  // placement sees only the companions the modes read.
  ReleaseUnusedCompanions(r_.rows);
  return core::PlaceInputs(r_.rows, s, g_.job, r_.plugins, r_.dialogs);
}

Job3DOutcome Job3D::Run(const core::JobGeometry& analysis, bool quiet) {
  // A quiet run skips Settle and runs on the g_, baseName_ and settings left by the previous run
  // of this object.
  if (!quiet && Settle(analysis) != 0) return Job3DOutcome::kStopped;
  core::ProcessSettings& s = r_.settings;
  if (s.generateViewFiles) {
    const ViewFilesJob files{r_.platform, r_.plugins, r_.owner, r_.rows, g_, s, baseName_};
    bool allOpen = KeepAllInputsOpen(g_, r_.rows, r_.plugins);
    // An explicit engine choice overrides the memory comparison: memory forces one input at a
    // time, and stream keeps every input open.
    if (r_.engine == core::EngineChoice::kMemory) allOpen = false;
    if (r_.engine == core::EngineChoice::kStream) allOpen = true;
    return WriteViewFiles(files, allOpen) == 0 ? Job3DOutcome::kViewFilesWritten
                                               : Job3DOutcome::kStopped;
  }
  return Interlace();
}

Job3DOutcome Job3D::Interlace() {
  core::ProcessSettings& s = r_.settings;
  core::JobGeometry& g = g_.job;
  // The marks' margins are measured at the output's own density, b × ppu,
  // resampled or not: a 3D output is composed at its final resolution.
  core::ProcessSettings marks = s;
  // The copy leaves s untouched, so the saved record still says the output is resampled.
  marks.resampleOutput = 0;
  marks.boost = g_.boost;
  // The width is checked again after margins are added, since the margins can push a fitting
  // content beyond the picture limit.
  if (core::DeriveMargins(marks, g) != core::GeometryFit::kFits ||
      g.OutputWidth() > image::kMaxPictureSide) {
    platform::ShowMessage(r_.platform, r_.owner, kTooLarge, kSizeErrorCaption, platform::kErrorOk,
                          std::to_string(g.contentWidth) + " x " + std::to_string(g.contentHeight));
    return Job3DOutcome::kStopped;
  }

  // Colour separations are split from the whole picture when it is saved.
  bool allOpen = !s.colourSeparations && KeepAllInputsOpen(g_, r_.rows, r_.plugins);
  if (r_.engine == core::EngineChoice::kMemory) allOpen = false;
  // Streaming cannot override colour separations. The note is sent only when a callback is set.
  if (r_.engine == core::EngineChoice::kStream) {
    if (!s.colourSeparations) {
      allOpen = true;
    } else if (r_.note) {
      r_.note("this job is made in memory: colour separations are saved from the whole picture");
    }
  }

  // One plan serves both engines, so the memory and streamed outputs place views alike.
  const ViewPlan plan = g_.Plan(s.invertOpticalFocus != 0);
  const ViewEngineJob engine{.platform = r_.platform,
                             .plugins = r_.plugins,
                             .owner = r_.owner,
                             .rows = r_.rows,
                             .plan = plan,
                             .outputWidth = g.OutputWidth(),
                             .outputHeight = g.OutputHeight(),
                             .bitsPerPixel = g.bitsPerPixel,
                             .marginLeft = g.marginLeft,
                             .marginTop = g.marginTop,
                             .contentHeight = g.contentHeight,
                             .alignmentMarks = s.alignmentMarks != 0,
                             .markDutyPercent = s.markDutyPercent,
                             .commonWidth = g.cropToCommon ? g.commonWidth : 0,
                             .commonHeight = g.cropToCommon ? g.commonHeight : 0};

  const image::RecordVariant variant =
      s.resampleOutput ? image::RecordVariant::kFinal3DResampled : image::RecordVariant::kFinal3D;
  core::InMemorySave save;
  // S × n × b. For example, 2 images, 4 views and boost 2 give 16.
  save.request.multiplier = g_.images * g_.views * g_.boost;
  save.request.record = image::ComposeRecord(core::JobRecord(s, g, variant, g_.views));
  save.request.separations = s.colourSeparations != 0;
  save.how.compression = !s.noCompression;
  save.how.invertSeparations = s.invertSeparations != 0;
  save.how.metricUnits = s.metricUnits != 0;
  save.how.lineScreen = s.lineScreen;
  // A resampled output holds b × R pixels per unit; its record keeps R.
  save.how.resampleOutput = s.resampleOutput != 0;
  save.how.resamplePpi = g_.FileDensity();

  // Clearing the result first means a stopped run leaves nothing from an earlier one.
  r_.result = core::JobResult{};
  if (!allOpen) {
    if (InterlaceViewsInMemory(engine, r_.result.picture) != 0) return Job3DOutcome::kStopped;
    // The in-memory path passes 0 here, where the streamed path passes 1.
    if (core::FinishJob(r_, g, g_.views, 0, save) != 0) return Job3DOutcome::kStopped;
    return Job3DOutcome::kInterlaced;
  }

  image::OutputFormat format;
  format.bits = g.bitsPerPixel;
  format.width = g.OutputWidth();
  format.height = g.OutputHeight();
  // A metric job's density is per centimetre. Multiplying by kCmPerInch gives the per-inch
  // resolution the file records.
  format.xResolution = format.yResolution = g_.FileDensity() * (s.metricUnits ? kCmPerInch : 1.0);
  format.record = save.request.record;
  format.compression = !s.noCompression;
  std::string written;
  // The lambda holds engine by reference. This is sound because engine lives until Interlace
  // returns, which is after streaming ends.
  if (core::StreamRowsToFile(
          r_.platform, r_.owner, r_.outputName, format,
          [&engine](core::RowSink& sink) { return InterlaceViewsStreaming(engine, sink); },
          written) != 0) {
    return Job3DOutcome::kStopped;
  }
  // The result records the name StreamRowsToFile reports as written, not r_.outputName.
  r_.result.fileName = written;
  r_.result.files = {written};
  if (core::FinishJob(r_, g, g_.views, 1, save) != 0) return Job3DOutcome::kStopped;
  return Job3DOutcome::kInterlaced;
}

}  // namespace vexa::depth3d
