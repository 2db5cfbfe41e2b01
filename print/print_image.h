// SPDX-License-Identifier: GPL-3.0-or-later
// PrintImage: one picture on one page at its physical size, through the
// platform's print dialog and document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "platform/platform.h"
#include "print/print_outcome.h"

namespace vexa::image {
class RasterImage;
}

namespace vexa::print {

/// Catalogue ids of the document names.
inline constexpr int kBarrierDocumentNameId = 36;  ///< "Slatra! Image"
inline constexpr int kDocumentNameId = 37;         ///< "Vexa! Image"
/// Catalogue id of the refusal of a size that makes no page (caption
/// kPrintErrorCaptionId, "Print Error!").
inline constexpr int kNoPageTextId = 263;

/// The name a print job gets in the queue: the barrier product's name in
/// barrier modes, else the lenticular one.
std::string PrintDocumentName(const core::ProcessSettings& working);
std::string PrintDocumentName(bool barrierMode);

/// A locked picture described for a printer. 1-, 4-, 8- and 24-bit RGB rows
/// are lent as they are; CMYK and other depths are converted to 24-bit RGB
/// rows held in `converted`, which the description then points into.
struct PrintablePicture {
  platform::PrintPicture description;
  std::vector<std::uint8_t> converted;
};

/// Describes `picture` (locked, top row first, as the program keeps its
/// pictures). False when it holds no pixels or the conversion buffer cannot
/// be had.
bool DescribeForPrinting(const image::RasterImage& picture, PrintablePicture& out);

/// Prints `picture` on one page: the print dialog (Cancel ends here), the
/// size and place of PlaceOnPage for `width` × `height` units plus the mark
/// margins of `working`, the whole picture stretched onto that rectangle,
/// then the page ended (the document aborted when that fails) and the
/// document ended. A picture without pixels prints an empty page. Sizes that
/// make no page (zero, not finite, or beyond the printer's arithmetic) are
/// reported with "Print Error!" and give kImpossible; no print dialog is shown
/// for a size that is not positive. Reads `working` only.
PrintOutcome PrintImage(platform::Platform& platform, platform::Owner owner,
                        image::RasterImage& picture, const core::ProcessSettings& working,
                        double width, double height);

}  // namespace vexa::print
