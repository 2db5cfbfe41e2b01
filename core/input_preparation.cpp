// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/input_preparation.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/pixel_math.h"
#include "platform/messages.h"
#include "resources/text_services.h"

namespace vexa::core {

using image::FileType;
using image::RasterImage;

namespace {

constexpr int kNoBoost = 92;      // "No Boost"
constexpr int kEnhanceEntry = 93; // "Enhance=%d%c  (%d times the size w=%d h=%d)"
constexpr int kErrorProcessing = 153;
constexpr int kErrorCaption = 152;

bool IsPicture(const RasterImage& row) {
  return row.fileType != FileType::kSeparatorEntry && !row.fileName.empty();
}

// Calls `visit` for every picture taking part: rows, and the frames of 3D objects.
template <class Rows, class Visit>
void ForEachPicture(Rows& rows, Visit&& visit) {
  for (auto& row : rows) {
    if (row.fileType == FileType::kSeparatorEntry || row.fileName.empty()) continue;
    if (row.fileType == FileType::kObjectEntry) {
      for (auto& frame : row.children) visit(frame);
    } else {
      visit(row);
    }
  }
}

void ClearPlacement(RasterImage& image) {
  image.placementOn = 0;
  if (image.maskImage) image.maskImage->placementOn = 0;
  if (image.depthImage) image.depthImage->placementOn = 0;
  for (RasterImage& frame : image.children) ClearPlacement(frame);
}

void CopyPlacement(const RasterImage& from, RasterImage& to) {
  to.placementOn = from.placementOn;
  to.placedWidth = from.placedWidth;
  to.placedHeight = from.placedHeight;
  to.offsetX = from.offsetX;
  to.offsetY = from.offsetY;
  to.rowOffset = from.rowOffset;
}

}  // namespace

bool InputSizesDiffer(const std::vector<RasterImage>& rows) {
  bool first = true, differ = false;
  std::int32_t w = 0, h = 0;
  ForEachPicture(rows, [&](const RasterImage& image) {
    if (first) {
      w = image.width;
      h = image.height;
      first = false;
    } else if (image.width != w || image.height != h) {
      differ = true;
    }
  });
  return differ;
}

int CheckAspects(std::vector<RasterImage>& rows, int selectedRow, bool cmykJob, JobDialogs& dialogs,
                 JobGeometry& g) {
  g.cropToCommon = g.distortImages = g.distortToSelected = g.quickCrop = false;
  g.aspectsDiffer = g.sizesDiffer = false;
  int pictures = 0;
  std::int32_t reference = 0;
  g.commonWidth = g.commonHeight = 0;
  ForEachPicture(rows, [&](RasterImage& image) {
    image.placedWidth = image.width;
    image.placedHeight = image.height;
    if (pictures++ == 0) {
      reference = image.aspectPermille;
      g.commonWidth = image.width;
      g.commonHeight = image.height;
    } else {
      if (image.aspectPermille != reference) g.aspectsDiffer = true;
      g.commonWidth = std::min(g.commonWidth, image.width);
      g.commonHeight = std::min(g.commonHeight, image.height);
    }
  });
  // Two flags: differing aspects need a choice; sizes that differ with one
  // aspect only change which Process Setup row is shown.
  if (!g.aspectsDiffer) {
    g.sizesDiffer = InputSizesDiffer(rows);
    return 0;
  }
  if (pictures < 2) return 0;

  const bool selectedIsPicture = selectedRow >= 0 && selectedRow < static_cast<int>(rows.size()) &&
                                 rows[static_cast<std::size_t>(selectedRow)].fileType != FileType::kSeparatorEntry &&
                                 rows[static_cast<std::size_t>(selectedRow)].fileType != FileType::kObjectEntry;
  auto mode = dialogs.ChooseAspect(AspectOffer{!cmykJob, selectedIsPicture});
  if (!mode) return 1;
  switch (*mode) {
    case AspectMode::kQuickCrop: g.quickCrop = true; break;
    case AspectMode::kDistortImages: g.distortImages = true; break;
    case AspectMode::kCropToCommon: g.cropToCommon = true; break;
    case AspectMode::kDistortToSelected: {
      if (!selectedIsPicture) return 1;  // only offered for a selected picture
      g.distortToSelected = true;
      const RasterImage& selected = rows[static_cast<std::size_t>(selectedRow)];
      g.commonWidth = selected.width;
      g.commonHeight = selected.height;
      break;
    }
  }
  return 0;
}

void ApplyCropOption(RasterImage& input, int option, double r, bool tall) {
  const std::int32_t w = input.placedWidth, h = input.placedHeight;
  input.offsetX = input.offsetY = input.rowOffset = 0;
  // Fit options enlarge the short side (the margin reads as the fill colour);
  // crop options shrink the long side.
  const bool changeHeight = tall ? option >= 4 : option <= 3;
  if (changeHeight) {
    const std::int32_t h2 = SaturatedPixelSize(w / r);
    input.placedHeight = h2;
    // The spare rows (a fit's are negative: margin rows) lie above and below
    // the placed frame. rowOffset counts those above, for readers that go by
    // top-down rows; offsetY those below, for readers of the bottom-up memory
    // rows. Only while the two add up to the spare do both kinds of reader
    // show the same rows. A centred placement puts the half truncated toward
    // zero above, as a centred column placement puts it on the left.
    const std::int32_t spare = h - h2;
    std::int32_t above = 0;  // options 1 (fit, picture first) and 6 (crop, keep last part)
    if (option == 2 || option == 5) above = spare / 2;
    if (option == 3 || option == 4) above = spare;
    input.rowOffset = above;
    input.offsetY = spare - above;
  } else {
    const std::int32_t w2 = SaturatedPixelSize(h * r);
    input.placedWidth = w2;
    const std::int32_t spare = w - w2;
    const int position = tall ? option : option - 3;  // 1 first, 2 centred, 3 last
    if (position == 2) input.offsetX = spare / 2;
    if (position == 3) input.offsetX = spare;
  }
}

int ChooseCrop(RasterImage& input, double r, image::PackedColour separatorColour,
               image::FormatPlugins& plugins, JobDialogs& dialogs) {
  input.placedWidth = input.width;
  input.placedHeight = input.height;
  input.offsetX = input.offsetY = input.rowOffset = 0;
  input.placementOn = 0;
  if (!input.fromProject) {
    input.fromProject = 1;
    input.fillColour = separatorColour;
  }
  if (input.width <= 0) return 0;
  // In 64 bits: an output of extreme aspect gives sizes far beyond any picture.
  const std::int64_t d = std::int64_t{SaturatedPixelSize(input.height * r)} - input.width;
  if (std::abs(d) * 100 / input.width < 1) return 0;

  if (input.LoadPicture(plugins) != 0) {
    platform::ShowMessage(plugins.platform(), platform::Owner{}, kErrorProcessing, kErrorCaption,
                          platform::kErrorOk, input.fileName);
    return 1;
  }
  input.Lock();
  input.placementOn = 1;
  CropOffer offer{input, r, d > 0, input.fillColour};
  auto option = dialogs.ChooseCrop(offer);
  input.fillColour = offer.fill;
  if (option) ApplyCropOption(input, *option, r, d > 0);
  input.Unlock();
  input.FreeBuffers();
  if (input.maskImage) CopyPlacement(input, *input.maskImage);
  if (input.depthImage) CopyPlacement(input, *input.depthImage);
  return option ? 0 : 1;
}

int PlaceInputs(std::vector<RasterImage>& rows, const ProcessSettings& s, const JobGeometry& g,
                image::FormatPlugins& plugins, JobDialogs& dialogs) {
  for (RasterImage& row : rows) ClearPlacement(row);
  if (!g.quickCrop || g.contentHeight <= 0) return 0;
  const double r = static_cast<double>(g.contentWidth) / g.contentHeight;
  const image::PackedColour colour = g.IsCmyk() ? s.separatorColourCmyk : s.separatorColourRgb;
  for (RasterImage& row : rows) {
    if (!IsPicture(row)) continue;
    if (row.fileType == FileType::kObjectEntry) {
      for (RasterImage& frame : row.children) {
        if (ChooseCrop(frame, r, colour, plugins, dialogs) != 0) return 1;
      }
    } else if (ChooseCrop(row, r, colour, plugins, dialogs) != 0) {
      return 1;
    }
  }
  return 0;
}

namespace {

// The offer shows sizes a person typed: absurd ones stay absurd, never wrap.
std::int32_t SaturatedProduct(std::int32_t a, std::int32_t b) {
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      product, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t ChooseEnhancement(ProcessSettings& s, const std::vector<RasterImage>& rows,
                               std::int32_t n, std::int32_t separatorRows, JobDialogs& dialogs) {
  if (s.separatorRatio < 1) s.separatorRatio = 1;
  const bool separators = s.useSeparators != 0;
  const std::int32_t sep = separators ? s.separatorRatio : 1;
  const std::int32_t groups = separatorRows + 1;
  const double l = s.lineScreen, l2 = s.lineScreenY, wo = s.outputWidth, ho = s.outputHeight;
  std::int32_t w0, h0;
  if (s.verticalInterlace) {
    w0 = SaturatedPixelSize(groups * sep * l * wo);
    h0 = SaturatedPixelSize(groups * n * sep * l2 * ho);
  } else {
    w0 = SaturatedPixelSize(n * sep * l * wo);
    h0 = SaturatedPixelSize(sep * l2 * ho);
  }
  // A zero line screen or size must not divide anything below.
  w0 = std::max(w0, 1);
  h0 = std::max(h0, 1);
  std::int32_t wmax = 0, hmax = 0;
  ForEachPicture(rows, [&](const RasterImage& image) {
    wmax = std::max(wmax, image.width);
    hmax = std::max(hmax, image.height);
  });
  const std::int32_t noBoost = separators ? sep + 1 : 1;
  if (wmax <= w0 && hmax <= h0) return noBoost;

  std::int32_t w1 = SaturatedPixelSize(groups * n * l * wo);
  std::int32_t h1 = SaturatedPixelSize(groups * n * l2 * ho);
  if (separators) {
    w1 = SaturatedProduct(w1, sep + 1);
    h1 = SaturatedProduct(h1, sep + 1);
  }
  const std::int64_t levelW = (static_cast<std::int64_t>(wmax) * 100 / w0 + 99) / 100;
  const std::int64_t levelH = (static_cast<std::int64_t>(hmax) * 100 / h0 + 99) / 100;
  // Levels beyond what a 32k-pixel output could hold are never useful.
  const std::int32_t maxLevel = static_cast<std::int32_t>(std::min<std::int64_t>(std::max(levelW, levelH), 64));
  const std::int32_t starLimit = s.verticalInterlace ? hmax / h0 : wmax / w0;

  EnhancementOffer offer;
  offer.invertOpticalFocus = s.invertOpticalFocus != 0;
  offer.entries.push_back(resources::LoadText(kNoBoost));
  for (std::int32_t k = 2; k <= maxLevel; ++k) {
    offer.entries.push_back(resources::FormatText(kEnhanceEntry, k, k <= starLimit ? '*' : ' ',
                                                  k * k, SaturatedProduct(w1, k),
                                                  SaturatedProduct(h1, k)));
  }
  EnhancementAnswer answer = dialogs.ChooseEnhancement(offer);
  s.invertOpticalFocus = answer.invertOpticalFocus;
  const std::int32_t level = std::max(answer.level, 1);
  return separators ? level * (sep + 1) : level;
}

}  // namespace vexa::core
