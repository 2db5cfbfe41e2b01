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

class TiffRowSink : public RowSink {
 public:
  TiffRowSink(image::OutputTiff& output, const InterlaceJob& job) : output_(output), job_(job) {
    output_.TakeRowsRedFirst();
  }
  image::RasterImage& Row() override { return output_.image(); }
  bool RowRedFirst() const override { return true; }
  int WriteRow() override {
    if (output_.WriteRow() == 0) return 0;
    Report(job_, output_);
    return 1;
  }

  static void Report(const InterlaceJob& job, const image::OutputTiff& output) {
    std::string what = output.fileName();
    if (!output.lastError().empty()) what += " (" + output.lastError() + ")";
    platform::ShowMessage(job.platform, job.owner, kCannotCreateOutput, kErrorCaption,
                          platform::kErrorOk, what);
  }

 private:
  image::OutputTiff& output_;
  const InterlaceJob& job_;
};

}  // namespace

int InterlaceToFile(const InterlaceJob& job, const std::string& path, std::string& writtenPath,
                    ReplacementFile* scratch) {
  const ProcessSettings& s = job.settings;
  if (s.colourSeparations) return InterlaceSeparationsToFiles(job, path, writtenPath);
  const JobGeometry& g = job.geometry;
  const InterlaceMember member = ChooseMember(s, s.boost);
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

  image::OutputTiff output;
  if (output.Open(job.platform, job.owner, path, format) != 0) {
    if (output.failed()) TiffRowSink::Report(job, output);
    return 1;
  }
  TiffRowSink sink(output, job);
  if (InterlaceStreaming(job, sink) != 0) return 1;  // the writer removes its temporary file
  if ((scratch ? output.CloseInto(*scratch) : output.Close()) != 0) {
    TiffRowSink::Report(job, output);
    return 1;
  }
  writtenPath = output.fileName();
  return 0;
}

}  // namespace vexa::core
