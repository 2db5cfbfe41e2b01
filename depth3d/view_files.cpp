// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/view_files.h"

#include <algorithm>
#include <cstdio>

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

  std::unique_ptr<platform::ProgressWindow> progress;
  if (allInputsOpen) {
    progress = job.platform.OpenProgress(job.owner, kViewFilesProgressLayout);
    progress->SetRange(kViewFilesTotalBar, 0, g.images * g.views);
    progress->SetRange(kViewFilesViewBar, 0, g.views);
  }
  for (std::int32_t k = 0; k < g.images; ++k) {
    for (std::int32_t i = 0; i < g.views; ++i) {
      const std::int32_t number = k * g.views + i;
      if (progress) {
        progress->SetPosition(kViewFilesTotalBar, number);
        progress->SetText(kViewFilesViewText, "VIEW " + std::to_string(i));
        progress->SetPosition(kViewFilesViewBar, i);
      }
      const ViewPlan one = SingleViewPlan(plan, k, i);
      const ViewEngineJob engine{.platform = job.platform,
                                 .plugins = job.plugins,
                                 .owner = job.owner,
                                 .rows = job.rows,
                                 .plan = one,
                                 .outputWidth = g.job.contentWidth,
                                 .outputHeight = g.job.contentHeight,
                                 .bitsPerPixel = g.job.bitsPerPixel,
                                 .contentHeight = g.job.contentHeight,
                                 .commonWidth = g.job.cropToCommon ? g.job.commonWidth : 0,
                                 .commonHeight = g.job.cropToCommon ? g.job.commonHeight : 0};
      std::string written;
      int failed = 0;
      if (allInputsOpen) {
        failed = core::StreamRowsToFile(
            job.platform, job.owner, ViewFileName(job.baseName, number), format,
            [&engine](core::RowSink& sink) { return InterlaceViewsStreaming(engine, sink); },
            written);
      } else {
        RasterImage view;
        if (InterlaceViewsInMemory(engine, view) != 0) return 1;  // reported
        failed = core::StreamRowsToFile(
            job.platform, job.owner, ViewFileName(job.baseName, number), format,
            [&view](core::RowSink& sink) { return CopyRows(view, sink); }, written);
      }
      if (failed) return 1;
    }
  }
  if (progress) progress->SetPosition(kViewFilesTotalBar, g.images * g.views);
  return 0;
}

}  // namespace vexa::depth3d
