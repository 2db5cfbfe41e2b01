// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/process_job.h"

#include <utility>
#include <vector>

#include "depth3d/view_files.h"
#include "platform/messages.h"

namespace vexa::depth3d {
namespace {

constexpr int kErrorCaption = 152;       // "ERROR!"
constexpr int kCannotProceedFile = 155;  // "Cannot Proceed, Error Processing File!\n\n%s"

// Keeps `kept` (a copy of what `place` holds, or what was moved out of it)
// and puts it back into `place` when the scope ends, however it ends.
template <class T>
class PutBack {
 public:
  PutBack(T& place, T kept) : place_(place), kept_(std::move(kept)) {}
  ~PutBack() { place_ = std::move(kept_); }
  PutBack(const PutBack&) = delete;
  PutBack& operator=(const PutBack&) = delete;

 private:
  T& place_;
  T kept_;
};

}  // namespace

int ProcessJob(core::JobRequest& r, Dialogs3D& dialogs3D) {
  core::JobGeometry analysis;
  if (core::StartJob(r, analysis) != 0) return 1;
  if (!(r.settings.productMode & core::kMode3D)) return core::Process2D(r, analysis);
  return Process3D(r, analysis, dialogs3D);
}

int Process3D(core::JobRequest& r, const core::JobGeometry& analysis, Dialogs3D& dialogs3D) {
  core::ProcessSettings& s = r.settings;
  // The 2D separators have no place between views; the person's choice
  // comes back after the job.
  const std::uint8_t separators = s.useSeparators;
  s.useSeparators = 0;
  Job3D job(r, dialogs3D);
  Job3DOutcome outcome = job.Run(analysis, false);
  int result = outcome == Job3DOutcome::kInterlaced ? 0 : 1;
  if (outcome == Job3DOutcome::kViewFilesWritten) {
    if (!s.colourSeparations) {
      result = InterlaceViewFiles(r, job.geometry(), job.baseName());
    } else {
      // Separations are made from the interlaced picture itself: the same
      // setup once more, composed directly.
      s.generateViewFiles = 0;
      outcome = job.Run(analysis, true);
      s.generateViewFiles = 1;
      result = outcome == Job3DOutcome::kInterlaced ? 0 : 1;
    }
  }
  s.useSeparators = separators;
  return result;
}

int InterlaceViewFiles(core::JobRequest& r, const Geometry3D& geometry,
                       const std::string& baseName) {
  // The rows and every setting come back as they were, whatever the 2D job
  // does with them.
  PutBack<core::ProcessSettings> settings(r.settings, r.settings);
  PutBack<std::vector<image::RasterImage>> rows(r.rows, std::move(r.rows));
  const std::int32_t count = geometry.images * geometry.views;
  std::vector<image::RasterImage> views(static_cast<std::size_t>(count));
  for (std::int32_t v = 0; v < count; ++v) {
    image::RasterImage& row = views[static_cast<std::size_t>(v)];
    row.fileName = ViewFileName(baseName, v);
    if (row.ReadHeader(r.plugins) != 0 || row.failed) {
      platform::ShowMessage(r.platform, r.owner, kCannotProceedFile, kErrorCaption,
                            platform::kErrorOk, core::WithOpenFailure(row.fileName));
      return 1;
    }
  }
  r.rows = std::move(views);

  core::JobGeometry g = geometry.job;
  g.cropToCommon = g.distortImages = g.distortToSelected = g.quickCrop = false;
  g.aspectsDiffer = g.sizesDiffer = false;
  g.commonWidth = r.rows.front().width;
  g.commonHeight = r.rows.front().height;
  if (core::DeriveGeometry(r.settings, count, geometry.boost, g) != core::GeometryFit::kFits)
    return 1;
  return core::Dispatch2D(r, g);
}

}  // namespace vexa::depth3d
