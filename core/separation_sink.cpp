// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/separation_sink.h"

#include <optional>

#include "core/job_driver.h"
#include "image/save_picture.h"
#include "platform/messages.h"

namespace vexa::core {
namespace {

constexpr int kCannotCreateOutput = 154;  // "Unable to create output image %s!"
constexpr int kErrorCaption = 152;        // "ERROR!"

}  // namespace

SeparationSink::SeparationSink(const InterlaceJob& job) : job_(job) {}

int SeparationSink::Open(const std::string& name) {
  const ProcessSettings& s = job_.settings;
  const JobGeometry& g = job_.geometry;
  // The record and resolution of the same picture saved from memory, so the
  // two families write the same files.
  image::SavePictureRequest save;
  image::SaveSettings how;
  DescribeInMemorySave(s, g, g.imageCount, save, how);
  const bool cmyk = g.IsCmyk();
  // Film for the press is exposed where there is ink: CMYK channels go out
  // inverted unless the option keeps the stored values.
  invert_ = cmyk && !how.invertSeparations;

  image::OutputFormat format;
  format.bits = 8;
  format.width = g.OutputWidth();
  format.height = g.OutputHeight();
  format.xResolution = format.yResolution = image::PictureResolution(save.multiplier, how);
  format.record = save.record;
  format.compression = how.compression;

  if (row_.Create(format.width, 1, g.bitsPerPixel) != 0) {
    platform::ShowMessage(
        job_.platform, job_.owner, kCannotCreateOutput, kErrorCaption, platform::kErrorOk,
        name + " (out of memory for a row of " + std::to_string(format.width) + ")");
    return 1;
  }
  row_.Lock();
  names_ = image::SeparationNames(name, cmyk);
  channels_.clear();
  for (const std::string& channelName : names_) {
    channels_.push_back(std::make_unique<image::OutputTiff>());
    if (channels_.back()->Open(channelName, format) != 0) return Report(*channels_.back());
  }
  return 0;
}

int SeparationSink::WriteRow() {
  const std::int32_t width = job_.geometry.OutputWidth();
  for (std::size_t channel = 0; channel < channels_.size(); ++channel) {
    image::OutputTiff& out = *channels_[channel];
    const unsigned shift = static_cast<unsigned>(channel * 8);
    for (std::int32_t x = 0; x < width; ++x) {
      const image::PackedColour value = (row_.PixelAt(x, 0) >> shift) & 0xFF;
      out.SetPixel(x, invert_ ? 255 - value : value);
    }
    if (out.WriteRow() != 0) return Report(out);
  }
  return 0;
}

int SeparationSink::Close() {
  for (auto& channel : channels_) {
    if (channel->Close() != 0) return Report(*channel);
  }
  channels_.clear();
  row_.Release();
  return 0;
}

int SeparationSink::Report(const image::OutputTiff& output) {
  std::string what = output.fileName();
  if (!output.lastError().empty()) what += " (" + output.lastError() + ")";
  platform::ShowMessage(job_.platform, job_.owner, kCannotCreateOutput, kErrorCaption,
                        platform::kErrorOk, what);
  return 1;
}

int InterlaceSeparationsToFiles(const InterlaceJob& job, const std::string& path,
                                std::string& writtenPath) {
  std::string name = path;
  if (name.empty()) {
    std::optional<std::string> chosen =
        image::AskPictureName(job.platform, job.owner, true, job.geometry.IsCmyk());
    if (!chosen) return 1;  // cancelled: nothing to report
    name = *chosen;
  }
  SeparationSink sink(job);
  if (sink.Open(name) != 0) return 1;
  // A failure or an abort destroys the sink's writers, which remove their
  // temporary files: no channel file is left half-written.
  if (InterlaceStreaming(job, sink) != 0) return 1;
  if (sink.Close() != 0) return 1;
  writtenPath = name;
  return 0;
}

}  // namespace vexa::core
