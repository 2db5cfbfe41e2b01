// SPDX-License-Identifier: GPL-3.0-or-later
// The line screen test sent to a printer: the same eleven strips as the
// test file, drawn at the printer's own resolution. The patterns are tiny
// pictures of one pixel per sub-column, stretched so that every black-white
// pair (and every black-white-red triple) is exactly one lenticule wide at
// the strip's line screen.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "print/line_screen_test.h"
#include "print/print_outcome.h"

namespace vexa::print {

/// Layout of the "Printer Status" window ("Printing Image ....", Cancel only
/// closes it) shown while the test page is sent.
inline constexpr int kPrinterStatusLayoutId = 139;

/// Rows of each pattern source; the printer stretches them to the band.
inline constexpr int kSourceRows = 4;

/// The page's numbers for one printer.
struct TestPageGeometry {
  std::int64_t n = 0;      ///< half lenticules across the page at the highest line screen
  int doubletColumns = 0;  ///< n
  int tripletColumns = 0;  ///< floor(3n ÷ 2)
};

/// N = floor(2 × Lmax × f × P ÷ dpiX + 0.4999) for printable width P. nullopt
/// when N is below 1 or too large to allocate sources for.
std::optional<TestPageGeometry> ComputeTestPageGeometry(const LineScreenTest& test, int dpiX,
                                                        int printableWidth);

/// The width in dots of strip `s`'s bands: floor(N × dpiX ÷ (2 × f × L(s)) +
/// 0.4999). nullopt when not a positive 32-bit value.
std::optional<int> StripBandWidth(const LineScreenTest& test, const TestPageGeometry& geometry,
                                  int dpiX, int s);

/// Prints the test: the print dialog (Cancel ends here), the status window,
/// the row counts for the printer's vertical resolution, then for each strip
/// the label in three one-inch boxes (left, centre, right) and the stretched
/// bands. The page ended (the document aborted when that fails), the
/// status window closed. Numbers that make no page (no strip or band width
/// that is a positive 32-bit count, sources past a million columns): the
/// document is aborted and "Error creating file, out of memory!" / "Error!"
/// (41/40, as the file variant) shown. Changes no settings.
PrintOutcome PrintTestPage(platform::Platform& platform, platform::Owner owner,
                           LineScreenTest& test, bool barrierMode);

}  // namespace vexa::print
