// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/view_files.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <sys/resource.h>

#include "base/pixel_math.h"
#include "core/job_record.h"
#include "core/streamed_output.h"
#include "depth3d/direct_member.h"
#include "depth3d/view_engine.h"
#include "image/output_tiff.h"
#include "image/packed_colour.h"
#include "image/process_record.h"

namespace vexa::depth3d {
namespace {

using image::RasterImage;

// Copies a view composed in memory (top-down) into the file's rows.
int CopyRows(RasterImage& picture, core::RowSink& sink) {
  RasterImage& row = sink.Row();
  const bool redFirst = sink.RowRedFirst();
  picture.Lock();
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const image::PackedColour v = picture.PixelAt(x, y);
      row.SetPixel(x, 0, redFirst ? image::SwapBytes0And2(v) : v);
    }
    if (sink.WriteRow() != 0) {
      picture.Unlock();
      return 1;
    }
  }
  picture.Unlock();
  return 0;
}

}  // namespace

std::string ViewFileName(const std::string& baseName, std::int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return baseName + digits + ".tif";
}

ViewPlan SingleViewPlan(const ViewPlan& plan, std::int32_t image, std::int32_t view) {
  // Everything but the owners of the columns stays the job's own.
  ViewPlan one = plan;
  const auto width = static_cast<std::int32_t>(plan.columns.size());
  one.columnsOf.assign(plan.columnsOf.size(), {});
  std::vector<std::int32_t>& owned = one.columnsOf[static_cast<std::size_t>(one.Slot(image, view))];
  owned.reserve(plan.columns.size());
  for (std::int32_t c = 0; c < width; ++c) {
    one.columns[static_cast<std::size_t>(c)] = {image, view, 0, c};
    owned.push_back(c);
  }
  return one;
}

namespace {

// Every file of a run made at once keeps a descriptor until all are named,
// beside the inputs kept open: a soft limit set for ordinary programs
// (often 1024) is raised by what the run adds, as far as the hard limit
// allows. Beyond that, opening a file fails with the system's reason.
void AllowOpenFiles(std::uint64_t extra) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const rlim_t wanted = limit.rlim_cur + static_cast<rlim_t>(extra);
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

// Every view file of the job open at once: each written under no name until
// all of them are complete, then named one after the other.
class OpenViewFiles {
 public:
  // Opens the files in number order. False after the failure was reported;
  // the ones already open are dropped with this object.
  bool Open(const ViewFilesJob& job, const image::OutputFormat& format, std::int32_t count) {
    // A picture with its mask and depth map per list row or frame at most.
    std::uint64_t inputs = 0;
    for (const RasterImage& row : job.rows) inputs += 3 * (1 + row.children.size());
    AllowOpenFiles(static_cast<std::uint64_t>(count) + inputs);
    for (std::int32_t number = 0; number < count; ++number) {
      auto& file = files_.emplace_back(std::make_unique<image::OutputTiff>());
      if (file->Open(job.platform, job.owner, ViewFileName(job.baseName, number), format) != 0) {
        if (file->failed()) core::ReportOutputFailure(job.platform, job.owner, *file);
        return false;
      }
      sinks_.push_back(std::make_unique<core::TiffRowSink>(*file, job.platform, job.owner));
    }
    return true;
  }
  core::RowSink& Sink(std::size_t number) { return *sinks_[number]; }

  // Names every file, in number order; `naming(number)` is told before
  // each. A file that cannot be finished is reported and stops the naming:
  // the files named before it stay whole, it and the later ones are
  // dropped. 0 or 1.
  int Finish(const ViewFilesJob& job, const std::function<void(std::int32_t)>& naming) {
    for (std::size_t number = 0; number < files_.size(); ++number) {
      naming(static_cast<std::int32_t>(number));
      if (files_[number]->Close() != 0) {
        core::ReportOutputFailure(job.platform, job.owner, *files_[number]);
        return 1;
      }
    }
    return 0;
  }

 private:
  std::vector<std::unique_ptr<image::OutputTiff>> files_;
  std::vector<std::unique_ptr<core::TiffRowSink>> sinks_;
};

}  // namespace

int WriteViewFiles(const ViewFilesJob& job, bool allInputsOpen) {
  const Geometry3D& g = job.geometry;
  const core::ProcessSettings& s = job.settings;
  const ViewPlan plan = g.Plan(s.invertOpticalFocus != 0);

  image::OutputFormat format;
  format.bits = g.job.bitsPerPixel;
  format.width = g.job.contentWidth;
  format.height = g.job.contentHeight;
  // Each view covers the output's size at the output's own density.
  const double ppi = g.FileDensity() * (s.metricUnits ? kCmPerInch : 1.0);
  format.xResolution = format.yResolution = ppi;
  format.record = image::ComposeRecord(
      core::JobRecord(s, g.job, image::RecordVariant::kView, static_cast<int>(job.rows.size())));
  format.compression = !s.noCompression;

  // The plan of view file k × n + i at index k × n + i.
  std::vector<ViewPlan> plans;
  for (std::int32_t k = 0; k < g.images; ++k)
    for (std::int32_t i = 0; i < g.views; ++i) plans.push_back(SingleViewPlan(plan, k, i));
  const auto count = static_cast<std::int32_t>(plans.size());
  const ViewEngineJob engine{.platform = job.platform,
                             .plugins = job.plugins,
                             .owner = job.owner,
                             .rows = job.rows,
                             .plan = plan,
                             .outputWidth = g.job.contentWidth,
                             .outputHeight = g.job.contentHeight,
                             .bitsPerPixel = g.job.bitsPerPixel,
                             .contentHeight = g.job.contentHeight,
                             .commonWidth = g.job.cropToCommon ? g.job.commonWidth : 0,
                             .commonHeight = g.job.cropToCommon ? g.job.commonHeight : 0};

  if (allInputsOpen) {
    // One pass: every input open, each content row composed for every view
    // and written into every file as it is made. The total bar counts the
    // content rows, then the files as they are named.
    auto progress = job.platform.OpenProgress(job.owner, kViewFilesProgressLayout);
    progress->SetRange(kViewFilesTotalBar, 0, g.job.contentHeight + count);
    progress->SetRange(kViewFilesViewBar, 0, g.views);
    OpenViewFiles files;
    if (!files.Open(job, format, count)) return 1;
    std::vector<StreamedPicture> pictures;
    for (std::int32_t t = 0; t < count; ++t)
      pictures.push_back({plans[static_cast<std::size_t>(t)], files.Sink(t)});
    if (InterlaceViewsStreaming(engine, pictures, [&](std::int32_t rowsDone) {
          progress->SetPosition(kViewFilesTotalBar, rowsDone);
        }) != 0)
      return 1;  // reported; every file is dropped unnamed
    const int named = files.Finish(job, [&](std::int32_t number) {
      progress->SetText(kViewFilesViewText, "VIEW " + std::to_string(number % g.views));
      progress->SetPosition(kViewFilesViewBar, number % g.views);
      progress->SetPosition(kViewFilesTotalBar, g.job.contentHeight + number);
    });
    if (named == 0) progress->SetPosition(kViewFilesTotalBar, g.job.contentHeight + count);
    return named;
  }

  if (HoldAllViews(g, job.rows, job.plugins, job.memoryBudget)) {
    // Every view held at once: each input is loaded once and drawn into
    // all the views that show it; the files are then written from them.
    std::vector<RasterImage> views(plans.size());
    if (InterlaceViewsInMemory(engine, plans, views) != 0) return 1;  // reported
    OpenViewFiles files;
    if (!files.Open(job, format, count)) return 1;
    for (std::int32_t t = 0; t < count; ++t) {
      RasterImage& view = views[static_cast<std::size_t>(t)];
      if (CopyRows(view, files.Sink(t)) != 0) return 1;
      view.FreeBuffers();
    }
    return files.Finish(job, [](std::int32_t) {});
  }

  // Too little memory for every view: one view at a time, each input read
  // again for every view. Each file is named as soon as it is complete.
  for (std::int32_t t = 0; t < count; ++t) {
    const ViewEngineJob one{.platform = job.platform,
                            .plugins = job.plugins,
                            .owner = job.owner,
                            .rows = job.rows,
                            .plan = plans[static_cast<std::size_t>(t)],
                            .outputWidth = engine.outputWidth,
                            .outputHeight = engine.outputHeight,
                            .bitsPerPixel = engine.bitsPerPixel,
                            .contentHeight = engine.contentHeight,
                            .commonWidth = engine.commonWidth,
                            .commonHeight = engine.commonHeight};
    RasterImage view;
    if (InterlaceViewsInMemory(one, view) != 0) return 1;  // reported
    std::string written;
    if (core::StreamRowsToFile(
            job.platform, job.owner, ViewFileName(job.baseName, t), format,
            [&view](core::RowSink& sink) { return CopyRows(view, sink); }, written) != 0)
      return 1;
  }
  return 0;
}

}  // namespace vexa::depth3d
