// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_file.h"

#include <utility>

#include "image/raster_image.h"
#include "print/print_result.h"

namespace vexa::print {

PrintOutcome PrintChosenFile(platform::Platform& platform, platform::Owner owner,
                             image::FormatPlugins& plugins, core::ProcessSettings& working,
                             core::JobResult& result, const PrintFileChoice& choice) {
  // Saved before anything changes so that the lines after the print can restore every value this
  // print alters, and the main window keeps its own state.
  const double outputWidth = working.outputWidth, outputHeight = working.outputHeight;
  const double actualWidth = result.geometry.actualWidth;
  const double actualHeight = result.geometry.actualHeight;
  const std::uint8_t alignmentMarks = working.alignmentMarks;
  const int count = result.count;
  const bool hadResult = count > 0;

  // The chained assignments give the print-at size to both the working output size and the
  // result's actual size; PrintResult passes the result's actual size on to PrintImage, so a 10 ×
  // 15 choice prints at 10 × 15 units plus any mark margins.
  working.outputWidth = result.geometry.actualWidth = choice.width;
  working.outputHeight = result.geometry.actualHeight = choice.height;
  if (!hadResult) working.alignmentMarks = 0;
  // PrintResult treats a count of zero or less as having no result and returns kNoResult without
  // printing, so a count of 1 lets the print go ahead.
  if (!hadResult) result.count = 1;

  // The disk file takes the output's place; the output itself waits aside
  // and comes back untouched.
  image::RasterImage outputPicture;
  std::string outputName;
  if (choice.diskFile) {
    outputPicture = std::move(result.picture);
    outputName = result.fileName;
    result.picture = image::RasterImage(outputPicture.fillColour);
    result.fileName = choice.fileName;
  }

  // An empty printFile is enough here, because the count is at least 1 by now and PrintResult
  // never takes its no-result branch.
  const PrintOutcome outcome = PrintResult(platform, owner, plugins, result, working, {});

  working.outputWidth = outputWidth;
  working.outputHeight = outputHeight;
  result.geometry.actualWidth = actualWidth;
  result.geometry.actualHeight = actualHeight;
  working.alignmentMarks = alignmentMarks;
  result.count = count;
  if (choice.diskFile) {
    result.picture = std::move(outputPicture);
    result.fileName = std::move(outputName);
  }
  // With no result, whatever this print read back into the picture is released so that it does not
  // stay behind.
  if (!hadResult) result.picture.Release();
  return outcome;
}

}  // namespace vexa::print
