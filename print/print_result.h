// SPDX-License-Identifier: GPL-3.0-or-later
// PrintResult: the main window's Print button and the automatic print after
// a job. The result of a job that wrote straight to its file holds no
// pixels; it is read back from that file before it is printed.
#pragma once

#include <functional>

#include "core/job_driver.h"
#include "core/process_settings.h"
#include "image/format_plugins.h"
#include "platform/platform.h"
#include "print/print_outcome.h"

namespace vexa::print {

/// Catalogue ids of the read-back failure: "Error processing file: %s!" / "ERROR!".
inline constexpr int kReadBackErrorId = 153;
inline constexpr int kReadBackCaptionId = 152;

/// Reads the TIFF (or other picture) at `path` whole into `picture`, top row
/// first as the program keeps its pictures, 24-bit RGB (32-bit for CMYK).
/// Result 0; 1 with `picture` emptied when the file cannot be read or memory
/// is short. Reports nothing.
int ReadPictureBack(image::FormatPlugins& plugins, const std::string& path,
                    image::RasterImage& picture);

/// With no result (count 0): runs `printFile` (the Print File dialog) and
/// returns kNoResult. Otherwise reads the output file back into the result's
/// picture when it holds no pixels (a failure is reported, message 153/152
/// with the file name, and the page is printed from whatever the picture
/// holds), then PrintImage at the result's actual size. The picture keeps the
/// pixels read back.
PrintOutcome PrintResult(platform::Platform& platform, platform::Owner owner,
                         image::FormatPlugins& plugins, core::JobResult& result,
                         const core::ProcessSettings& working,
                         const std::function<void()>& printFile);

}  // namespace vexa::print
