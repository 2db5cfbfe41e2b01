// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/prepare_layers.h"

#include <algorithm>

#include "depth3d/layer_companions.h"
#include "depth3d/list_rows.h"
#include "image/file_type.h"
#include "platform/messages.h"

namespace vexa::depth3d {

namespace {

constexpr int kErrorCaption = 74;        // "ERROR!"
constexpr int kCannotProceed = 155;      // "Cannot Proceed, Error Processing File!\n\n%s"
constexpr int kDepthModified = 156;      // "Depth setting for file is invialid, ..."
constexpr int kCannotProceedAnim = 157;  // "Cannot Proceed, Error Processing ANIM File:\n\n%s"
constexpr int kFileErrorCaption = 165;   // "File Error!"
constexpr int kEmptyImage = 166;         // "Cannot have two file seperators without an image ..."

constexpr std::uint32_t kFixedDepth = 1;
constexpr std::uint32_t kDepthMap = 2;

using image::FileType;
using image::RasterImage;

// Depths a hand-edited project carries beyond the scale count as its ends.
std::int32_t ClampDepth(std::int32_t d) {
  return std::clamp(d, 0, 1000);
}

}  // namespace

std::int32_t LowerDepthLimit(const std::vector<RasterImage>& rows, std::size_t i) {
  for (std::size_t j = std::min(i, rows.size()); j-- > 0;) {
    if (IsSeparator(rows[j])) return 0;
    if (rows[j].depthMode == kFixedDepth && !IsObject(rows[j])) return ClampDepth(rows[j].depth);
  }
  return 0;
}

std::int32_t UpperDepthLimit(const std::vector<RasterImage>& rows, std::size_t i) {
  for (std::size_t j = i + 1; j < rows.size(); ++j) {
    if (IsSeparator(rows[j])) return 1000;
    if (rows[j].depthMode == kFixedDepth && !IsObject(rows[j])) return ClampDepth(rows[j].depth);
  }
  return 1000;
}

int PrepareLayers(platform::Platform& platform, platform::Owner owner,
                  image::FormatPlugins& plugins, std::vector<RasterImage>& rows,
                  bool freeDepthOrder) {
  const std::size_t n = rows.size();
  if (n == 0) return 0;  // no layers, nothing to ready (the job refuses an empty list itself)
  auto fail = [&](std::size_t row, int text, const std::string& name) {
    platform.SelectListRow(static_cast<int>(row));
    if (name.empty()) {
      platform::ShowMessage(platform, owner, text, kFileErrorCaption, platform::kErrorOk);
    } else {
      platform::ShowMessage(platform, owner, text, kFileErrorCaption, platform::kErrorOk, name);
    }
    return 1;
  };

  // Each 3D image is a stretch between separator rows.
  std::vector<std::size_t> boundaries;
  for (std::size_t i = 0; i < n; ++i) {
    if (IsSeparator(rows[i])) boundaries.push_back(i);
  }
  boundaries.push_back(n);

  for (std::size_t i = 0; i < n; ++i) {
    RasterImage& row = rows[i];
    if (IsSeparator(row)) continue;
    if (row.ReadHeader(plugins) != 0 || row.failed) return fail(i, kCannotProceed, row.fileName);
    if (!IsObject(row)) {
      FindLayerCompanions(platform, owner, plugins, row);
      continue;
    }
    // An object's picture changes from view to view: it takes the room its
    // neighbours leave and never bounds them.
    row.depthMode = kDepthMap;
    for (RasterImage& frame : row.children) {
      // A frame is a picture; a list entry's name in its place (a damaged
      // project) reads as a header without facts and would draw nothing.
      if (IsSeparator(frame) || IsObject(frame) || frame.ReadHeader(plugins) != 0 || frame.failed) {
        return fail(i, kCannotProceedAnim, frame.fileName);
      }
      FindLayerCompanions(platform, owner, plugins, frame);
    }
  }

  std::size_t start = 0;
  for (std::size_t boundary : boundaries) {
    if (boundary == start) {
      // A separator first in the list, two in a row, or one at the end: the
      // stretch's first position is that separator (the last row at the end).
      return fail(std::min(start, n - 1), kEmptyImage, {});
    }
    std::vector<std::size_t> fixed;
    for (std::size_t i = start; i < boundary; ++i) {
      if (rows[i].depthMode == kFixedDepth) fixed.push_back(i);
    }
    if (boundary - start == 1) {
      if (!rows[start].depthEdited) rows[start].depth = 500;
    } else if (fixed.size() == 1) {
      if (!rows[fixed[0]].depthEdited) rows[fixed[0]].depth = 500;
    } else if (fixed.size() >= 2) {
      const auto last = static_cast<std::int32_t>(fixed.size() - 1);
      for (std::size_t j = 0; j < fixed.size(); ++j) {
        RasterImage& row = rows[fixed[j]];
        if (!row.depthEdited) row.depth = 1000 * static_cast<std::int32_t>(j) / last;
      }
    }
    start = boundary + 1;
  }

  for (std::size_t i = 0; i < n; ++i) {
    RasterImage& row = rows[i];
    if (IsSeparator(row)) continue;
    const std::int32_t lower = LowerDepthLimit(rows, i);
    const std::int32_t upper = UpperDepthLimit(rows, i);
    if (IsObject(row)) {
      row.depthLow = lower;
      row.depthHigh = upper;
      row.depth = (lower + upper) / 2;
      for (RasterImage& frame : row.children) {
        if (!frame.depthEdited) frame.depth = row.depth;
      }
    } else if (row.depthMode == kDepthMap && !row.depthEdited) {
      row.depth = (lower + upper) / 2;
    }
  }

  if (!freeDepthOrder) {
    // Top to bottom, so a corrected row bounds the next one.
    for (std::size_t i = 0; i < n; ++i) {
      RasterImage& row = rows[i];
      if (IsSeparator(row) || IsObject(row)) continue;
      std::int32_t lo = (i == 0 || IsSeparator(rows[i - 1])) ? 0 : ClampDepth(rows[i - 1].depth);
      std::int32_t hi =
          (i + 1 == n || IsSeparator(rows[i + 1])) ? 1000 : ClampDepth(rows[i + 1].depth);
      if (row.depth >= lo && row.depth <= hi) continue;
      if (row.depthEdited) {
        platform::ShowMessage(platform, owner, kDepthModified, kErrorCaption, platform::kErrorOk,
                              row.fileName);
      }
      if (hi < lo) hi = lo;
      row.depth = (lo + hi) / 2;
      row.depthEdited = 0;
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    RasterImage& row = rows[i];
    const std::int32_t lower = LowerDepthLimit(rows, i);
    const std::int32_t upper = UpperDepthLimit(rows, i);
    if (!row.depthEdited) {
      row.scaledBack = lower;
      row.scaledForward = upper;
    }
    if (!IsObject(row)) continue;
    for (RasterImage& frame : row.children) {
      if (frame.depthEdited) continue;
      frame.scaledBack = lower;
      frame.scaledForward = upper;
    }
  }
  return 0;
}

}  // namespace vexa::depth3d
