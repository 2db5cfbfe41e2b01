// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_result.h"

#include "image/raster_image.h"
#include "platform/messages.h"
#include "print/print_image.h"

namespace vexa::print {

int ReadPictureBack(image::FormatPlugins& plugins, const std::string& path,
                    image::RasterImage& picture) {
  // Releasing first means every failure below returns with the picture emptied, as the header
  // promises.
  picture.Release();
  if (path.empty()) return 1;
  image::RasterImage source;
  source.fileName = path;
  // A file that opens but has a width or height below 1 counts as unreadable.
  if (source.OpenStream(plugins) != 0 || source.width < 1 || source.height < 1) return 1;
  // Deep pictures whatever the file's depth: the rows are read through the
  // stream's colour accessors, which resolve palettes already.
  if (picture.Create(source.width, source.height, source.isCmyk ? 32 : 24) != 0) {
    picture.Release();
    return 1;
  }
  picture.fileName = path;
  // The picture stays locked while SetPixel writes into it; a row that fails ends the read with
  // Release instead of Unlock.
  picture.Lock();
  for (std::int32_t y = 0; y < source.height; ++y) {
    if (source.AdvanceToRow(y) != 0) {
      picture.Release();
      return 1;
    }
    for (std::int32_t x = 0; x < source.width; ++x) picture.SetPixel(x, y, source.PixelInRow(x));
  }
  picture.Unlock();
  return 0;
}

PrintOutcome PrintResult(platform::Platform& platform, platform::Owner owner,
                         image::FormatPlugins& plugins, core::JobResult& result,
                         const core::ProcessSettings& working,
                         const std::function<void()>& printFile) {
  // printFile may be empty, in which case nothing runs and kNoResult is still returned.
  if (result.count <= 0) {
    if (printFile) printFile();
    return PrintOutcome::kNoResult;
  }
  // A result written straight to its file has no pixel block and must be read back before it can
  // be printed.
  if (!result.picture.block()) {
    const std::string path = result.fileName;
    // The failure is reported but printing goes on. With no pixels, DescribeForPrinting fails and
    // PrintImage prints an empty page.
    if (ReadPictureBack(plugins, path, result.picture) != 0) {
      platform::ShowMessage(platform, owner, kReadBackErrorId, kReadBackCaptionId,
                            platform::kErrorOk, path);
    }
    // The picture keeps its name even when nothing could be read.
    result.picture.fileName = path;
  }
  return PrintImage(platform, owner, result.picture, working, result.geometry.actualWidth,
                    result.geometry.actualHeight);
}

}  // namespace vexa::print
