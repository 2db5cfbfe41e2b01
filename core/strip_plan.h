// SPDX-License-Identifier: GPL-3.0-or-later
// The strip plan of a job: for every strip of the content area (a column with
// vertical interlace, a row with horizontal) the image that owns it and the
// position across at which that image is sampled, or that it is a separator.
// Computed once per job; the in-memory and the streaming engines both read it,
// so they cannot disagree about a single strip.
#pragma once

#include <cstdint>
#include <vector>

#include "core/process_settings.h"

namespace vexa::core {

/// The interlacer members. They share the plan; the basic one samples every
/// strip at its own index, the others spread an image's samples evenly over
/// the lenticule.
enum class InterlaceMember { kBasic, kEnhanced, kSeparated, kSeparatedEnhanced };

/// The member for a job: with separators, separated when boost = s + 1, else
/// separated enhanced; without, basic when boost = 1, else enhanced.
InterlaceMember ChooseMember(const ProcessSettings& settings, std::int32_t boost);

struct StripPlan {
  static constexpr std::int32_t kSeparator = -1;

  struct Strip {
    std::int32_t owner;   ///< image index, or kSeparator
    std::int32_t across;  ///< sample position t in the scaled extent (image strips)
  };
  /// A run of separator strips and the image strips on either side of it,
  /// whose average fills a blended run. A run at the end of the content has
  /// no strip after it: both sides are then the strip before it.
  struct SeparatorRun {
    std::int32_t first;
    std::int32_t count;
    std::int32_t before;
    std::int32_t after;
  };

  std::vector<Strip> strips;                        ///< one per content strip
  std::vector<std::vector<std::int32_t>> stripsOf;  ///< per image, ascending strip indexes
  std::vector<SeparatorRun> separatorRuns;          ///< ascending
  bool HasSeparators() const { return !separatorRuns.empty(); }

  /// Deals `stripCount` strips to `imageCount` images, `boost` sub-strips per
  /// image and lenticule. With separators (ratio s ≥ 1), q = boost div (s + 1)
  /// of each image's sub-strips are separators and m = q × s carry the image.
  /// `scaleExtent` bounds the sample positions (the untrimmed extent across).
  static StripPlan Build(InterlaceMember member, std::int32_t imageCount, std::int32_t boost,
                         bool useSeparators, std::int32_t separatorRatio, bool invertOpticalFocus,
                         std::int32_t stripCount, std::int32_t scaleExtent);
};

}  // namespace vexa::core
