// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_image.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "image/raster_image.h"
#include "platform/messages.h"
#include "print/print_placement.h"
#include "resources/text_services.h"

namespace vexa::print {
namespace {

// CMYK to RGB the simple way a desktop printer driver expects RGB: each ink
// takes away its complement, black takes away from all three.
std::uint8_t Channel(std::uint32_t ink, std::uint32_t black) {
  return static_cast<std::uint8_t>((255 - ink) * (255 - black) / 255);
}

// Writes the 24-bit rows (blue, green, red) of `picture` into `out`.
bool ConvertToRgb(const image::RasterImage& picture, std::size_t stride,
                  std::vector<std::uint8_t>& out) {
  try {
    out.assign(stride * static_cast<std::size_t>(picture.height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < picture.width; ++x) {
      const image::PackedColour c = picture.PixelAt(x, y);
      std::uint8_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      if (picture.isCmyk) {
        // Stored Y, M, C, K from the low byte up.
        const std::uint32_t k = c >> 24;
        r = Channel((c >> 16) & 0xFF, k);
        g = Channel((c >> 8) & 0xFF, k);
        b = Channel(c & 0xFF, k);
      }
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
  }
  return true;
}

}  // namespace

std::string PrintDocumentName(bool barrierMode) {
  return resources::LoadText(barrierMode ? kBarrierDocumentNameId : kDocumentNameId);
}

std::string PrintDocumentName(const core::ProcessSettings& working) {
  return PrintDocumentName((working.productMode & core::kModeBarrier) != 0);
}

bool DescribeForPrinting(const image::RasterImage& picture, PrintablePicture& out) {
  const image::PixelBlock& block = picture.block();
  if (!block || !picture.Locked() || picture.width <= 0 || picture.height <= 0) return false;
  platform::PrintPicture& d = out.description;
  d.width = picture.width;
  d.height = picture.height;
  d.bottomUp = false;
  d.palette.clear();
  const int bits = block.bitCount();
  if (!picture.isCmyk && (bits == 1 || bits == 4 || bits == 8 || bits == 24)) {
    d.bitsPerPixel = bits;
    d.stride = picture.rowStride();
    d.rows = picture.rows();
    if (bits <= 8) {
      for (int i = 0; i < (1 << bits); ++i) d.palette.push_back(picture.PaletteEntry(i));
    }
    return true;
  }
  d.bitsPerPixel = 24;
  d.stride = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
  if (!ConvertToRgb(picture, d.stride, out.converted)) return false;
  d.rows = out.converted.data();
  return true;
}

PrintOutcome PrintImage(platform::Platform& platform, platform::Owner owner,
                        image::RasterImage& picture, const core::ProcessSettings& working,
                        double width, double height) {
  // A zero line screen or size typed in Print File makes no page: say so
  // before a printer is asked for, and after it if its resolution is what
  // makes the numbers impossible.
  auto refuse = [&] {
    platform::ShowMessage(platform, owner, kNoPageTextId, kPrintErrorCaptionId, platform::kErrorOk,
                          width, height);
    return PrintOutcome::kImpossible;
  };
  if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) return refuse();
  std::unique_ptr<platform::PrintDocument> document =
      platform.StartPrint(owner, platform::PrintRequest{PrintDocumentName(working)});
  if (!document) return PrintOutcome::kCancelled;

  const PageMetrics page{document->DotsPerInchX(), document->DotsPerInchY(),
                         document->PrintableWidth(), document->PrintableHeight()};
  const std::optional<PagePlacement> placement = PlaceOnPage(width, height, working, page);
  if (!placement) {
    document->Abort();
    return refuse();
  }

  const bool wasLocked = picture.Locked();
  picture.Lock();
  PrintablePicture printable;
  if (DescribeForPrinting(picture, printable)) {
    document->DrawPicture(printable.description,
                          {placement->x, placement->y, placement->width, placement->height});
  }
  if (!wasLocked) picture.Unlock();

  if (!document->EndPage()) {
    document->Abort();
    return PrintOutcome::kAborted;
  }
  return document->EndDocument() ? PrintOutcome::kPrinted : PrintOutcome::kAborted;
}

}  // namespace vexa::print
