// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_test_page.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "base/pixel_math.h"
#include "platform/messages.h"
#include "print/print_image.h"

namespace vexa::print {
namespace {

// Far beyond any real page (a 1000-lpi test across 40 inches needs 80,000)
// yet small enough that the two sources stay a few megabytes.
constexpr std::int64_t kMaxSourceColumns = std::int64_t{1} << 20;
// Resolutions beyond this are not a printer's; the row arithmetic stays in int.
constexpr int kMaxDotsPerInch = 100000;

// CheckedPixelSize rounds and checks for a positive 32-bit count; this adds a caller's upper
// limit, past which nullopt is returned.
std::optional<std::int64_t> CheckedSize(double x, std::int64_t limit) {
  const std::optional<std::int32_t> size = vexa::CheckedPixelSize(x);
  if (!size || *size > limit) return std::nullopt;
  return *size;
}

// A 24-bit source of four identical rows, zero (black) where no colour is set.
struct Source {
  platform::PrintPicture picture;
  std::vector<std::uint8_t> pixels;

  bool Make(int columns) {
    picture.width = columns;
    picture.height = kSourceRows;
    picture.bitsPerPixel = 24;
    // Each row is padded to a multiple of 4 bytes, so 5 columns take 15 bytes rounded up to 16.
    picture.stride = (static_cast<std::size_t>(columns) * 3 + 3) / 4 * 4;
    try {
      // A failed allocation returns false, and the caller then refuses the page.
      pixels.assign(picture.stride * kSourceRows, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    picture.rows = pixels.data();
    return true;
  }
  // Pixels are written blue, green, red, and the same column is set in all four rows.
  void Set(int x, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int y = 0; y < kSourceRows; ++y) {
      std::uint8_t* p = pixels.data() + static_cast<std::size_t>(y) * picture.stride + 3 * x;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
};

// The document is aborted before the message is shown, so nothing of it reaches the printer.
PrintOutcome Refuse(platform::Platform& platform, platform::Owner owner,
                    platform::PrintDocument& document) {
  document.Abort();
  platform::ShowMessage(platform, owner, kCreateFileErrorId, kCreateFileCaptionId,
                        platform::kErrorOk);
  return PrintOutcome::kImpossible;
}

}  // namespace

// n is two columns per line at the densest strip across the printable width. For example, 4800
// dots at 600 dpi is 8 inches; at 100 lpi with a factor of 1, n is 1600 and the triplet source has
// 2400 columns.
std::optional<TestPageGeometry> ComputeTestPageGeometry(const LineScreenTest& test, int dpiX,
                                                        int printableWidth) {
  // A non-positive resolution, width or divisor gives nullopt, which refuses the page.
  if (dpiX < 1 || printableWidth < 1 || test.accuracyDivisor < 1) return std::nullopt;
  const double pageInches = static_cast<double>(printableWidth) / dpiX;
  const double highest = StripLineScreen(test, kStripCount - 1);
  const auto n =
      CheckedSize(2 * highest * LinesPerInchFactor(test) * pageInches, kMaxSourceColumns);
  if (!n) return std::nullopt;
  TestPageGeometry g;
  g.n = *n;
  g.doubletColumns = static_cast<int>(*n);
  g.tripletColumns = static_cast<int>(3 * *n / 2);
  return g;
}

std::optional<int> StripBandWidth(const LineScreenTest& test, const TestPageGeometry& geometry,
                                  int dpiX, int s) {
  const double lineScreen = StripLineScreen(test, s);
  // Each two-column cycle spans dpiX ÷ (factor × line screen) dots. With n 1600, 600 dpi, a factor
  // of 1 and 80 lpi, the band is 1600 × 600 ÷ 160 = 6000 dots.
  const auto width = CheckedSize(
      static_cast<double>(geometry.n) * dpiX / (2 * LinesPerInchFactor(test) * lineScreen),
      std::numeric_limits<std::int32_t>::max());
  if (!width) return std::nullopt;
  return static_cast<int>(*width);
}

PrintOutcome PrintTestPage(platform::Platform& platform, platform::Owner owner,
                           LineScreenTest& test, bool barrierMode) {
  std::unique_ptr<platform::PrintDocument> document =
      platform.StartPrint(owner, platform::PrintRequest{PrintDocumentName(barrierMode)});
  if (!document) return PrintOutcome::kCancelled;
  std::unique_ptr<platform::ProgressWindow> status =
      platform.OpenProgress(owner, kPrinterStatusLayoutId);

  const int dpiX = document->DotsPerInchX();
  const int dpiY = document->DotsPerInchY();
  const int printable = document->PrintableWidth();
  // Bounding the resolution keeps the int row and box arithmetic below from overflowing.
  if (dpiX < 1 || dpiY < 1 || dpiX > kMaxDotsPerInch || dpiY > kMaxDotsPerInch) {
    status.reset();
    return Refuse(platform, owner, *document);
  }
  // This runs before the strip loop, which reads the test's stripRows, labelRows, doubletRows and
  // tripletRows.
  ComputeStripRows(dpiY, test);
  const std::optional<TestPageGeometry> geometry = ComputeTestPageGeometry(test, dpiX, printable);
  std::vector<int> bandWidths;
  // The loop stops at the first band that fails, and the size check below then refuses the page.
  for (int s = 0; geometry && s < kStripCount; ++s) {
    const std::optional<int> width = StripBandWidth(test, *geometry, dpiX, s);
    if (!width) break;
    bandWidths.push_back(*width);
  }
  Source doublet, triplet;
  if (!geometry || bandWidths.size() != kStripCount || !doublet.Make(geometry->doubletColumns) ||
      !triplet.Make(geometry->tripletColumns)) {
    status.reset();
    return Refuse(platform, owner, *document);
  }

  // Pairs of columns black and white, triples black, white and red, from
  // the left edge; an odd last column stays black as the sources start.
  const std::uint8_t thirdGreenBlue = test.whiteInsteadOfRed ? 255 : 0;
  // For each pair starting at even i, doublet column i+1 is white. Triplet j = 3i/2 + 2 makes j−1
  // white and j red, or white when whiteInsteadOfRed is set. For example, i = 2 whitens doublet
  // column 3 and triplet columns 4 and 5. Stopping at n − 1 leaves an odd last column black.
  for (std::int64_t i = 0; i < geometry->n - 1; i += 2) {
    const int x = static_cast<int>(i);
    const int j = static_cast<int>(3 * i / 2 + 2);
    doublet.Set(x + 1, 255, 255, 255);
    triplet.Set(j - 1, 255, 255, 255);
    triplet.Set(j, 255, thirdGreenBlue, thirdGreenBlue);
  }

  // Text is one sixth of an inch tall. Each label box is one inch wide, placed at the left edge,
  // the centre and the right edge.
  const int textHeight = dpiY / 6;
  const int centreBox = printable / 2 - dpiX / 2;
  const int rightBox = printable - dpiX;
  for (int s = 0; s < kStripCount; ++s) {
    // Each strip takes stripRows dots down: the label, then the doublet band, then the triplet
    // band.
    const int top = s * test.stripRows;
    const std::string label = StripLabel(StripLineScreen(test, s));
    const int labelTop = top + test.labelRows / 6;
    const auto labelBox = [&](int x) {
      document->DrawText(label, {x, labelTop, dpiX, test.labelRows}, textHeight);
    };
    labelBox(0);
    if (test.doubletRows > 0) {
      document->DrawPicture(doublet.picture,
                            {0, top + test.labelRows, bandWidths[s], test.doubletRows});
    }
    labelBox(centreBox);
    if (test.tripletRows > 0) {
      document->DrawPicture(triplet.picture, {0, top + test.labelRows + test.doubletRows,
                                              bandWidths[s], test.tripletRows});
    }
    labelBox(rightBox);
    // Lets the status window paint, and its Cancel put it away.
    platform.Pump();
  }

  // A failed EndPage aborts the document; a failed EndDocument only reports kAborted.
  PrintOutcome outcome = PrintOutcome::kPrinted;
  if (!document->EndPage()) {
    document->Abort();
    outcome = PrintOutcome::kAborted;
  } else if (!document->EndDocument()) {
    outcome = PrintOutcome::kAborted;
  }
  // The document is released before the status window closes.
  document.reset();
  status.reset();
  return outcome;
}

}  // namespace vexa::print
