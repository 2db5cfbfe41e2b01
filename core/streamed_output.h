// SPDX-License-Identifier: GPL-3.0-or-later
// The streaming members end to end: the record composed first (it goes out
// with the file's header), the output TIFF opened, the rows interlaced
// straight into it and the file closed only when every row is in.
#pragma once

#include <functional>
#include <string>

#include "base/replacement_file.h"
#include "core/interlacer.h"
#include "image/output_tiff.h"

namespace vexa::core {

/// Reports a failure of an output file: "Unable to create output image %s!"
/// with the file's name and libtiff's or the system's cause.
void ReportOutputFailure(platform::Platform& platform, platform::Owner owner,
                         const image::OutputTiff& output);

/// The rows of an open OutputTiff as a row sink: red first, as the file
/// stores them; a row the file refuses is reported (ReportOutputFailure).
class TiffRowSink : public RowSink {
 public:
  TiffRowSink(image::OutputTiff& output, platform::Platform& platform, platform::Owner owner);
  image::RasterImage& Row() override { return output_.image(); }
  bool RowRedFirst() const override { return true; }
  int WriteRow() override;

 private:
  image::OutputTiff& output_;
  platform::Platform& platform_;
  platform::Owner owner_;
};

/// Interlaces `job` row by row into a TIFF at `path` (empty: the save dialog
/// asks), or into the channel files of `path` when the job makes colour
/// separations. On success `writtenPath` names the file (the name the channel
/// files are made from). With `scratch` the finished picture does not take
/// that name: it is handed to `scratch` without a name of its own, as the step
/// before a resampling that will write `writtenPath` (never with separations:
/// those jobs are resampled in memory). Failures are reported once ("Unable to
/// create output image %s!" with the cause for the file, the interlacer's own
/// messages for inputs and aborts) and leave no file behind. 0 or 1.
int InterlaceToFile(const InterlaceJob& job, const std::string& path, std::string& writtenPath,
                    ReplacementFile* scratch = nullptr);

/// The file half of every streamed output: opens the TIFF at `path` (empty:
/// the save dialog asks) with `format`, lets `fill` write every row into a
/// sink whose rows go straight into the file (red first, as TIFF stores
/// them), and closes it only when all rows are in. The file stays unnamed
/// until then; with `scratch` it is handed over without a name of its own.
/// On 0 `writtenPath` names the file. A failure of the file is reported
/// ("Unable to create output image %s!" with the cause); `fill` reports its
/// own. Nothing half-written is left. 0 or 1.
int StreamRowsToFile(platform::Platform& platform, platform::Owner owner, const std::string& path,
                     const image::OutputFormat& format,
                     const std::function<int(RowSink& sink)>& fill, std::string& writtenPath,
                     ReplacementFile* scratch = nullptr);

}  // namespace vexa::core
