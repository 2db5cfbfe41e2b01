// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/resample_file.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "base/pixel_math.h"
#include "image/format_plugins.h"
#include "image/output_tiff.h"
#include "image/process_record.h"
#include "image/raster_image.h"
#include "platform/messages.h"

namespace vexa::image {
namespace {

// A positive 32-bit side, or 0 when there is none.
std::int32_t CheckedSide(double x) {
  return vexa::CheckedPixelSize(x).value_or(0);
}

}  // namespace

int LoadResampleSource(platform::Platform& platform, FormatPlugins& plugins, platform::Owner owner,
                       const std::string& path, ResampleSource& source) {
  RasterImage facts;
  facts.fileName = path;
  const bool readable =
      facts.ReadHeader(plugins) == 0 && !facts.failed && ReadRecord(path, false, false, facts) == 0;
  // Both sizes are divided by their resolution: a missing one cannot be resampled.
  if (!readable || !(facts.recordXResolution > 0) || !(facts.recordYResolution > 0)) {
    platform::ShowMessage(platform, owner, kResampleNoRecordId, kResampleErrorCaptionId,
                          platform::kErrorOk);
    return 1;
  }
  source.path = path;
  source.width = facts.width;
  source.height = facts.height;
  source.bitsPerPixel = static_cast<int>(facts.bitsPerPixel);
  source.isCmyk = facts.isCmyk != 0;
  source.xResolution = facts.recordXResolution;
  source.yResolution = facts.recordYResolution;
  return 0;
}

std::optional<ResampledSize> ResampledSizeFor(const ResampleSource& source, double ppi) {
  if (!(source.xResolution > 0) || !(source.yResolution > 0)) return std::nullopt;
  ResampledSize size;
  size.width = CheckedSide(source.width / source.xResolution * ppi);
  size.height = CheckedSide(source.height / source.yResolution * ppi);
  if (size.width < 1 || size.height < 1) return std::nullopt;
  return size;
}

int ResampleDepth(int inputBits) {
  if (inputBits <= 8) return 8;
  if (inputBits <= 24) return 24;
  return 32;
}

int ResampleFile(platform::Platform& platform, FormatPlugins& plugins, platform::Owner owner,
                 const ResampleSource& source, double ppi, bool compression) {
  const std::optional<ResampledSize> size = ResampledSizeFor(source, ppi);
  const int depth = ResampleDepth(source.bitsPerPixel);
  std::string record;
  ReadRecordText(source.path, record);

  OutputFormat format;
  format.bits = depth;
  // A size that makes no picture is left at 0 so the output refuses it and
  // the person hears about it under the name just chosen.
  format.width = size ? size->width : 0;
  format.height = size ? size->height : 0;
  format.xResolution = format.yResolution = ppi;
  format.record = record;
  format.compression = compression;
  format.rgbAlpha = depth == 32 && !source.isCmyk;

  OutputTiff output;
  // The name, and why it could not be written ("No space left on device").
  const auto createError = [&] {
    std::string what = output.fileName();
    if (!output.lastError().empty()) what += " (" + output.lastError() + ")";
    platform::ShowMessage(platform, owner, kResampleCreateErrorId, kResampleCreateCaptionId,
                          platform::kErrorOk, what);
    return 1;
  };
  if (output.OpenWithDialog(platform, owner, format) != 0) {
    return output.failed() ? createError() : 1;
  }
  const std::int32_t outWidth = format.width;
  const std::int32_t outHeight = format.height;

  std::unique_ptr<platform::ProgressWindow> progress =
      platform.OpenProgress(owner, kResampleProgressLayoutId);
  progress->SetRange(kResampleProgressBarId, 0, outHeight - 1);
  platform.ClearAbort();

  RasterImage input;
  input.fileName = source.path;
  // The output's depth was chosen from the header; a file that reads back
  // otherwise (changed on disk meanwhile) cannot fill it.
  if (input.OpenStream(plugins) != 0 || input.width < 1 || input.height < 1 ||
      ResampleDepth(static_cast<int>(input.bitsPerPixel)) != depth ||
      (depth == 32 && (input.isCmyk != 0) != source.isCmyk)) {
    progress.reset();
    platform::ShowMessage(platform, owner, kResampleOpenErrorId, kResampleOpenCaptionId,
                          platform::kErrorOk);
    return 1;
  }
  const std::int64_t inWidth = input.width;
  const std::int64_t inHeight = input.height;
  const bool rawDeep = depth == 32;
  // Deep rows are copied as stored; when they come in the file's byte order
  // the output row takes that order too.
  if (rawDeep && input.Streaming() && input.StreamsRedFirst()) output.TakeRowsRedFirst();

  for (std::int32_t y = 0; y < outHeight; ++y) {
    platform.Pump();
    if (platform.AbortRequested() && platform::ConfirmAbort(platform, owner)) {
      return 1;  // both images released here; the half-written output is removed
    }
    progress->SetPosition(kResampleProgressBarId, y);
    if (input.AdvanceToRow(vexa::ScaleIndex(y, inHeight, outHeight)) != 0) {
      progress.reset();
      platform::ShowMessage(platform, owner, kResampleOpenErrorId, kResampleOpenCaptionId,
                            platform::kErrorOk);
      return 1;
    }
    for (std::int32_t x = 0; x < outWidth; ++x) {
      const std::int32_t sx = vexa::ScaleIndex(x, inWidth, outWidth);
      if (rawDeep && input.Streaming()) {
        // Four bytes as stored: CMYK, or RGB with its alpha, which the
        // packed colour would drop.
        std::memcpy(output.image().rows() + 4 * static_cast<std::size_t>(x),
                    input.rows() + 4 * static_cast<std::size_t>(sx), 4);
      } else {
        output.SetPixel(x, input.PixelInRow(sx));
      }
    }
    if (output.WriteRow() != 0) {
      progress.reset();
      return createError();
    }
  }
  progress.reset();
  if (output.Close() != 0) return createError();
  return 0;
}

}  // namespace vexa::image
