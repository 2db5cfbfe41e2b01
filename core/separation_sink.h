// SPDX-License-Identifier: GPL-3.0-or-later
// Colour separations of a streamed job: every row the interlacer builds is
// split at once into one 8-bit grey TIFF per channel, so a picture too large
// for memory still leaves as the channel files a print shop asked for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/interlacer.h"
#include "image/output_tiff.h"
#include "image/raster_image.h"

namespace vexa::core {

/// A row sink that writes the channel files of `name`: "-r" "-g" "-b" for
/// RGB jobs, "-y" "-m" "-c" "-k" for CMYK ones. Each file holds exactly what
/// saving the same picture from memory with separations writes: the same
/// record, resolution, compression and samples (CMYK inverted unless the
/// settings keep the stored values).
class SeparationSink : public RowSink {
 public:
  explicit SeparationSink(const InterlaceJob& job);

  /// Opens every channel file of `name` (written beside it and renamed into
  /// place only by Close). 0, or 1 after reporting "Unable to create output
  /// image %s!" with the channel file and the cause.
  int Open(const std::string& name);

  image::RasterImage& Row() override { return row_; }
  int WriteRow() override;

  /// Finishes the channel files one after another. 0, or 1 after reporting.
  int Close();

  /// The channel files, in channel order.
  const std::vector<std::string>& names() const { return names_; }

 private:
  int Report(const image::OutputTiff& output);

  const InterlaceJob& job_;
  image::RasterImage row_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<image::OutputTiff>> channels_;
  bool invert_ = false;
};

/// Streams `job` into its channel files. `path` empty: the save dialog asks,
/// and asks again when a channel file exists and the person does not want it
/// replaced. On 0 `writtenPath` holds the chosen name (the channel files'
/// names follow from it, image::SeparationNames). Failures are reported once
/// and leave no channel file half-written. 0 or 1.
int InterlaceSeparationsToFiles(const InterlaceJob& job, const std::string& path,
                                std::string& writtenPath);

}  // namespace vexa::core
