// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/strip_plan.h"

#include <algorithm>

namespace vexa::core {

InterlaceMember ChooseMember(const ProcessSettings& s, std::int32_t boost) {
  if (s.useSeparators) {
    return boost == s.separatorRatio + 1 ? InterlaceMember::kSeparated
                                         : InterlaceMember::kSeparatedEnhanced;
  }
  return boost == 1 ? InterlaceMember::kBasic : InterlaceMember::kEnhanced;
}

StripPlan StripPlan::Build(InterlaceMember member, std::int32_t n, std::int32_t b,
                           bool useSeparators, std::int32_t separatorRatio,
                           bool invertOpticalFocus, std::int32_t stripCount,
                           std::int32_t scaleExtent) {
  StripPlan plan;
  n = std::max(n, 1);
  b = std::max(b, 1);
  stripCount = std::max(stripCount, 0);
  const std::int32_t s = std::max(separatorRatio, 1);
  // A boost too small to hold one separator per image leaves none.
  const std::int32_t q = useSeparators ? b / (s + 1) : 0;
  const std::int32_t m = q > 0 ? q * s : b;
  const std::int64_t lenticule = static_cast<std::int64_t>(n) * b;
  const std::int32_t lastAcross = std::max(scaleExtent - 1, 0);

  plan.strips.resize(static_cast<std::size_t>(stripCount));
  plan.stripsOf.assign(static_cast<std::size_t>(n), {});
  for (std::int32_t c = 0; c < stripCount; ++c) {
    const std::int64_t start = c / lenticule * lenticule;
    const std::int32_t within = static_cast<std::int32_t>(c - start);
    const std::int32_t image = within / b;
    const std::int32_t k = within % b;
    Strip& strip = plan.strips[static_cast<std::size_t>(c)];
    if (k >= m) {
      strip = {kSeparator, 0};
      continue;
    }
    std::int64_t t;
    if (member == InterlaceMember::kBasic) {
      t = c;
    } else {
      const std::int32_t kk = invertOpticalFocus ? m - 1 - k : k;
      t = start + static_cast<std::int64_t>(kk) * lenticule / m;
    }
    strip = {image, static_cast<std::int32_t>(std::min<std::int64_t>(t, lastAcross))};
    plan.stripsOf[static_cast<std::size_t>(image)].push_back(c);
  }
  if (q > 0) {
    // Every sub-strip past the image ones is a separator: q of them when the
    // boost is a multiple of s + 1, as the driver makes it, and all the rest
    // when a caller hands another boost.
    const std::int32_t run = b - m;
    for (std::int64_t g = m; g < stripCount; g += b) {
      const std::int32_t first = static_cast<std::int32_t>(g);
      const std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(run, stripCount - g));
      // The run that closes the content has no image strip after it; it
      // takes its one real neighbour on both sides rather than a pixel that
      // is not part of the picture.
      const std::int32_t after = first + run < stripCount ? first + run : first - 1;
      plan.separatorRuns.push_back({first, count, first - 1, after});
    }
  }
  return plan;
}

}  // namespace vexa::core
