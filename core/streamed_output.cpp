// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/streamed_output.h"

#include "core/job_record.h"
#include "core/separation_sink.h"
#include "image/output_tiff.h"
#include "platform/messages.h"

namespace vexa::core {
namespace {

constexpr int kCannotCreateOutput = 154;  // "Unable to create output image %s!"
constexpr int kErrorCaption = 152;        // "ERROR!"

}  // namespace

// The message argument is the file's name, with the output's recorded cause added in parentheses
// only when there is one: "a.tif" with cause "disk full" becomes "a.tif (disk full)".
void ReportOutputFailure(platform::Platform& platform, platform::Owner owner,
                         const image::OutputTiff& output) {
  std::string what = output.fileName();
  if (!output.lastError().empty()) what += " (" + output.lastError() + ")";
  platform::ShowMessage(platform, owner, kCannotCreateOutput, kErrorCaption, platform::kErrorOk,
                        what);
}

TiffRowSink::TiffRowSink(image::OutputTiff& output, platform::Platform& platform,
                         platform::Owner owner)
    : output_(output), platform_(platform), owner_(owner) {
  // The output is switched to red-first rows before any row is written, which is the order
  // RowRedFirst() promises the interlacer.
  output_.TakeRowsRedFirst();
}

int TiffRowSink::WriteRow() {
  // A zero result means the row went into the file. Any other result is reported here, once, and
  // turned into 1, so the filler only has to stop.
  if (output_.WriteRow() == 0) return 0;
  ReportOutputFailure(platform_, owner_, output_);
  return 1;
}

int InterlaceToFile(const InterlaceJob& job, const std::string& path, std::string& writtenPath,
                    ReplacementFile* scratch) {
  const ProcessSettings& s = job.settings;
  // Separation jobs go to their own writer, so `scratch` is never used for them.
  if (s.colourSeparations) return InterlaceSeparationsToFiles(job, path, writtenPath);
  const JobGeometry& g = job.geometry;
  const InterlaceMember member = ChooseMember(s, s.boost);
  // The record is composed before the file opens because it travels in `format.record` and is
  // written with the header.
  const image::ProcessRecord record =
      JobRecord(s, g, StreamingRecordVariant(s, member), g.imageCount);

  image::OutputFormat format;
  format.bits = g.bitsPerPixel;
  format.width = g.OutputWidth();
  format.height = g.OutputHeight();
  // The file's resolution is its true pixel density: N × boost pixels per lenticule.
  const image::Resolutions ppi =
      image::ResolveResolutions(-g.imageCount, -g.imageCount, s.resampleOutput, s.resamplePpi,
                                s.metricUnits, s.boost, s.lineScreen, s.lineScreenY);
  format.xResolution = ppi.x;
  format.yResolution = ppi.y;
  format.record = image::ComposeRecord(record);
  format.compression = !s.noCompression;

  // The lambda holds `job` by reference; it is only called inside StreamRowsToFile, while `job` is
  // still alive.
  return StreamRowsToFile(
      job.platform, job.owner, path, format,
      [&job](RowSink& sink) { return InterlaceStreaming(job, sink); }, writtenPath, scratch);
}

int StreamRowsToFile(platform::Platform& platform, platform::Owner owner, const std::string& path,
                     const image::OutputFormat& format,
                     const std::function<int(RowSink& sink)>& fill, std::string& writtenPath,
                     ReplacementFile* scratch) {
  image::OutputTiff output;
  if (output.Open(platform, owner, path, format) != 0) {
    // A nonzero Open without failed() set returns 1 without a message; only a failed output is
    // reported.
    if (output.failed()) ReportOutputFailure(platform, owner, output);
    return 1;
  }
  TiffRowSink sink(output, platform, owner);
  if (fill(sink) != 0) return 1;  // the writer removes its temporary file
  // With `scratch` the finished file is handed over by CloseInto instead of Close; a failure of
  // either is reported the same way.
  if ((scratch ? output.CloseInto(*scratch) : output.Close()) != 0) {
    ReportOutputFailure(platform, owner, output);
    return 1;
  }
  // `writtenPath` is set only on success. It comes from the output rather than from `path`,
  // because an empty `path` lets the save dialog choose the name.
  writtenPath = output.fileName();
  return 0;
}

}  // namespace vexa::core
