// SPDX-License-Identifier: GPL-3.0-or-later
// Where a picture lands on the page. Printing never scales to the paper: a
// picture is printed at its physical size so its strips fall under the
// lenticules, so the size in dots comes from the size in units and the
// printer's resolution alone, and only the position depends on the page.
#pragma once

#include <optional>

#include "core/process_settings.h"

namespace vexa::print {

/// Widths added for the alignment marks, in the settings' unit: the left and
/// right margins across, the top and bottom ones down; 0 without marks.
struct MarkMargins {
  double width = 0;
  double height = 0;
};

/// The mark margins `settings` ask for (alignmentMarks and the four indexes
/// into the margin table).
MarkMargins PrintMarkMargins(const core::ProcessSettings& settings);

/// A picture's place on the page, in dots from the top left corner of the
/// printable area; x or y is negative when the picture overhangs.
struct PagePlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// A printer's page as the placement needs it.
struct PageMetrics {
  int dpiX = 0;             ///< dots per inch across
  int dpiY = 0;             ///< dots per inch down
  int printableWidth = 0;   ///< dots
  int printableHeight = 0;  ///< dots
};

/// Size: floor((size + margin) × dpi + 0.4999) on each axis, the unit values
/// first converted to inches when `settings.metricUnits`. Position: the top
/// left corner when the picture is smaller than the printable area on an
/// axis, else centred, (printable − size) ÷ 2 truncated toward zero.
/// `width` and `height` are the picture's size in units, without the marks.
/// nullopt when a size is not finite, not positive or beyond 32-bit dots.
std::optional<PagePlacement> PlaceOnPage(double width, double height,
                                         const core::ProcessSettings& settings,
                                         const PageMetrics& page);

}  // namespace vexa::print
