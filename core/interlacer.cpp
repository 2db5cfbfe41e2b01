// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/interlacer.h"

#include <cstring>
#include <memory>

#include "core/mark_pattern.h"
#include "base/pixel_math.h"
#include "platform/messages.h"

namespace vexa::core {
namespace {

using image::PackedColour;
using image::RasterImage;

constexpr int kNoOutputMemory = 151;    // "Could not allocate memory for the output image!"
constexpr int kErrorCaption = 152;      // "ERROR!"
constexpr int kErrorProcessing = 153;   // "Error processing file: %s!"
constexpr int kWritingSeparators = 161;
constexpr int kWritingAlignment = 159;
constexpr int kSaving = 160;

PackedColour SeparatorColour(const ProcessSettings& s, const JobGeometry& g) {
  return g.IsCmyk() ? s.separatorColourCmyk : s.separatorColourRgb;
}

// The memory row of top-down source row `y` in a bottom-up picture, as the
// streamed reader translates it.
std::int32_t MemoryRowOf(const RasterImage& input, std::int32_t y) {
  return (input.placementOn ? input.placedHeight : input.height) - 1 - y;
}

// Per-input sampling tables, computed once per input instead of per pixel.
struct InputSampling {
  std::int32_t sourceWidth = 0, sourceHeight = 0;
  std::vector<std::int32_t> acrossSource;  ///< per owned strip: source column (vertical) or row
  std::vector<std::int32_t> alongSource;   ///< per content row (vertical) or column: source index
};

InputSampling SamplingFor(const InterlaceJob& job, const StripPlan& plan, std::size_t i) {
  const JobGeometry& g = job.geometry;
  const bool vertical = job.settings.verticalInterlace;
  InputSampling s;
  SourceExtent(job.inputs[i], g, s.sourceWidth, s.sourceHeight);
  const std::int32_t acrossExtent = vertical ? s.sourceWidth : s.sourceHeight;
  const std::int32_t acrossScale = vertical ? g.scaleWidth : g.scaleHeight;
  for (std::int32_t c : plan.stripsOf[i]) {
    s.acrossSource.push_back(
        ScaleIndex(plan.strips[static_cast<std::size_t>(c)].across, acrossExtent, acrossScale));
  }
  const std::int32_t alongCount = vertical ? g.contentHeight : g.contentWidth;
  const std::int32_t alongExtent = vertical ? s.sourceHeight : s.sourceWidth;
  const std::int32_t alongScale = vertical ? g.scaleHeight : g.scaleWidth;
  s.alongSource.resize(static_cast<std::size_t>(std::max(alongCount, 0)));
  for (std::int32_t a = 0; a < alongCount; ++a) {
    s.alongSource[static_cast<std::size_t>(a)] = ScaleIndex(a, alongExtent, alongScale);
  }
  return s;
}

// Whether pixels of `input` may be copied into `output` byte for byte: the
// same depth, 24-bit RGB or 32-bit CMYK (RGB with alpha and palettes need the
// accessors to become the output's colours).
bool SameLayout(const RasterImage& input, const RasterImage& output) {
  const int bits = output.block().bitCount();
  return input.block().bitCount() == bits && (bits == 24 || (bits == 32 && input.isCmyk));
}

// Copies pixel k of `from` at fromOffsets[k] to `to` at toOffsets[k],
// exchanging bytes 0 and 2 when `RedFirst` (a streamed row as its file stores
// it). The pixel size is a constant so every copy is a plain load and store
// rather than a call.
template <std::size_t Bytes, bool RedFirst>
void GatherPixels(std::uint8_t* to, const std::uint8_t* from, const std::vector<std::size_t>& toOffsets,
                  const std::vector<std::size_t>& fromOffsets) {
  for (std::size_t k = 0; k < toOffsets.size(); ++k) {
    if constexpr (RedFirst) {
      // Byte by byte: a swap through a small array would store single bytes
      // and load them back as one word, which the processor cannot forward.
      const std::uint8_t* f = from + fromOffsets[k];
      std::uint8_t* t = to + toOffsets[k];
      const std::uint8_t b0 = f[0], b1 = f[1], b2 = f[2];
      if constexpr (Bytes == 4) t[3] = f[3];
      t[0] = b2;
      t[1] = b1;
      t[2] = b0;
    } else {
      std::memcpy(to + toOffsets[k], from + fromOffsets[k], Bytes);
    }
  }
}

void GatherPixels(std::size_t pixelBytes, bool redFirst, std::uint8_t* to, const std::uint8_t* from,
                  const std::vector<std::size_t>& toOffsets,
                  const std::vector<std::size_t>& fromOffsets) {
  if (pixelBytes == 3) {
    if (redFirst) GatherPixels<3, true>(to, from, toOffsets, fromOffsets);
    else GatherPixels<3, false>(to, from, toOffsets, fromOffsets);
  } else if (redFirst) {
    GatherPixels<4, true>(to, from, toOffsets, fromOffsets);
  } else {
    GatherPixels<4, false>(to, from, toOffsets, fromOffsets);
  }
}

// Content rows (vertical interlace) whose every input samples the same source
// row as the row above. An enlarged picture repeats most of its rows; the
// image passes write each distinct row once and the repeats are copied whole
// afterwards, which is the same picture for a fraction of the scattered writes.
std::vector<bool> RowsRepeatingAbove(const std::vector<InputSampling>& samplings,
                                     std::int32_t contentHeight) {
  std::vector<bool> repeats(static_cast<std::size_t>(std::max(contentHeight, 0)), false);
  for (std::size_t y = 1; y < repeats.size(); ++y) {
    bool same = true;
    for (const InputSampling& sampling : samplings) {
      if (sampling.alongSource[y] != sampling.alongSource[y - 1]) {
        same = false;
        break;
      }
    }
    repeats[y] = same;
  }
  return repeats;
}

void ReleaseInputs(std::vector<RasterImage>& inputs, std::size_t count) {
  for (std::size_t i = 0; i < count && i < inputs.size(); ++i) {
    inputs[i].Unlock();
    inputs[i].FreeBuffers();
  }
}

}  // namespace

void SourceExtent(const RasterImage& input, const JobGeometry& g, std::int32_t& width,
                  std::int32_t& height) {
  if (input.placementOn) {
    width = input.placedWidth;
    height = input.placedHeight;
  } else if (g.cropToCommon) {
    width = g.commonWidth;
    height = g.commonHeight;
  } else {
    width = input.width;
    height = input.height;
  }
}

StripPlan PlanStrips(const ProcessSettings& s, const JobGeometry& g) {
  const bool vertical = s.verticalInterlace;
  return StripPlan::Build(ChooseMember(s, s.boost), g.imageCount, s.boost, s.useSeparators,
                          s.separatorRatio, s.invertOpticalFocus,
                          vertical ? g.contentWidth : g.contentHeight,
                          vertical ? g.scaleWidth : g.scaleHeight);
}

bool MustStayInMemory(const ProcessSettings& s) {
  if (s.verticalInterlace) return false;
  return (s.useSeparators && s.separatorBlend) || (s.invertOpticalFocus && s.boost > 1);
}

int InterlaceInMemory(const InterlaceJob& job, RasterImage& output) {
  const ProcessSettings& s = job.settings;
  const JobGeometry& g = job.geometry;
  const bool vertical = s.verticalInterlace;
  const StripPlan plan = PlanStrips(s, g);
  const std::size_t n = static_cast<std::size_t>(g.imageCount);
  const InterlaceMember member = ChooseMember(s, s.boost);

  if (output.Create(g.OutputWidth(), g.OutputHeight(), g.bitsPerPixel) != 0) {
    platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                          member == InterlaceMember::kEnhanced ? platform::kExclamationOk
                                                               : platform::kErrorOk);
    return 1;
  }
  output.Lock();
  auto fail = [&]() {
    output.Unlock();
    output.FreeBuffers();
    return 1;
  };

  auto progress = job.platform.OpenProgress(job.owner, kProgressLayout);
  progress->SetRange(kTotalBar, 0, g.imageCount);
  progress->SetRange(kInputBar, 0, static_cast<int>(plan.strips.size()));
  job.platform.ClearAbort();

  const std::size_t taking = std::min(n, job.inputs.size());
  std::vector<InputSampling> samplings;
  samplings.reserve(taking);
  for (std::size_t i = 0; i < taking; ++i) samplings.push_back(SamplingFor(job, plan, i));
  const std::vector<bool> repeatsAbove =
      vertical ? RowsRepeatingAbove(samplings, g.contentHeight) : std::vector<bool>();
  const std::size_t pixelBytes = static_cast<std::size_t>(output.block().bitCount() / 8);
  const std::size_t contentBytes = static_cast<std::size_t>(g.contentWidth) * pixelBytes;
  const std::size_t contentStart = static_cast<std::size_t>(g.marginLeft) * pixelBytes;
  auto outputRow = [&](std::int32_t contentRow) {
    return output.rows() + static_cast<std::size_t>(g.marginTop + contentRow) * output.rowStride();
  };

  // A vertical job's image owns one pixel in every N of a row, so writing its
  // strips straight into the picture would touch every cache line of the
  // picture once per image. Instead each distinct row k is staged in content
  // row k with each image's strips side by side in a block of their own; the
  // staged rows are dealt out into their strips once all images are in.
  std::vector<std::int32_t> stagingRowOf;  // per content row: the distinct row it shows
  std::vector<std::size_t> blockStart;     // per image: its block's offset in a staged row
  if (vertical) {
    std::int32_t k = -1;
    for (std::size_t y = 0; y < repeatsAbove.size(); ++y) {
      if (!repeatsAbove[y]) ++k;
      stagingRowOf.push_back(k);
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < taking; ++i) {
      blockStart.push_back(start);
      start += plan.stripsOf[i].size() * pixelBytes;
    }
  }

  for (std::size_t i = 0; i < taking; ++i) {
    RasterImage& input = job.inputs[i];
    progress->SetText(kProgressText, input.fileName);
    progress->SetPosition(kTotalBar, static_cast<int>(i));
    progress->SetPosition(kInputBar, 0);
    if (input.LoadPicture(job.plugins) != 0) {
      platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                            platform::kErrorOk, input.fileName);
      job.platform.SelectListRow(static_cast<int>(i));
      return fail();
    }
    input.Lock();
    const InputSampling& sampling = samplings[i];
    std::vector<std::int32_t> alongMemoryRow;
    if (vertical) {
      for (std::int32_t ys : sampling.alongSource) alongMemoryRow.push_back(MemoryRowOf(input, ys));
    }
    const auto& owned = plan.stripsOf[i];
    // Pixels of the same layout are copied as bytes; anything else (palette,
    // RGB with alpha, a placed picture) goes through the accessors.
    const bool rawCopy = !input.placementOn && SameLayout(input, output);
    // Byte offsets of the raw copy: within an output row and a source row.
    std::vector<std::size_t> toOffsets, fromOffsets;
    if (rawCopy && vertical) {
      for (std::size_t k = 0; k < owned.size(); ++k) {
        toOffsets.push_back(k * pixelBytes);  // within the image's block
        fromOffsets.push_back(static_cast<std::size_t>(sampling.acrossSource[k]) * pixelBytes);
      }
    } else if (rawCopy) {
      for (std::int32_t x = 0; x < g.contentWidth; ++x) {
        toOffsets.push_back(static_cast<std::size_t>(g.marginLeft + x) * pixelBytes);
        fromOffsets.push_back(
            static_cast<std::size_t>(sampling.alongSource[static_cast<std::size_t>(x)]) * pixelBytes);
      }
    }
    // Pixels that need the accessors become the output's bytes in one row of
    // the output's depth before they go into the image's block.
    RasterImage convert;
    if (vertical && !rawCopy && !owned.empty()) {
      if (convert.Create(static_cast<std::int32_t>(owned.size()), 1, g.bitsPerPixel) != 0) {
        platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                              platform::kErrorOk);
        input.Unlock();
        input.FreeBuffers();
        return fail();
      }
      convert.Lock();
    }
    auto aborted = [&]() {
      if (job.platform.AbortRequested() && platform::ConfirmAbort(job.platform, job.owner)) {
        input.Unlock();
        input.FreeBuffers();
        return true;
      }
      return false;
    };
    if (vertical) {
      // Row by row through the image's columns: walking down one column at a
      // time would touch a new cache line for every pixel of a large picture.
      // The window is pumped and the abort flag tested once per row instead
      // of once per column; the picture is the same.
      const std::int64_t strips = static_cast<std::int64_t>(plan.strips.size());
      for (std::int32_t y = 0; y < g.contentHeight; ++y) {
        if (repeatsAbove[static_cast<std::size_t>(y)]) continue;
        job.platform.Pump();
        progress->SetPosition(kInputBar, static_cast<int>(y * strips / g.contentHeight));
        const std::int32_t memoryRow = alongMemoryRow[static_cast<std::size_t>(y)];
        std::uint8_t* block =
            outputRow(stagingRowOf[static_cast<std::size_t>(y)]) + contentStart + blockStart[i];
        if (rawCopy) {
          const std::uint8_t* from = input.rows() + static_cast<std::size_t>(memoryRow) * input.rowStride();
          GatherPixels(pixelBytes, false, block, from, toOffsets, fromOffsets);
        } else if (!owned.empty()) {
          for (std::size_t k = 0; k < owned.size(); ++k) {
            convert.SetPixel(static_cast<int>(k), 0,
                             input.PixelAtPlaced(sampling.acrossSource[k], memoryRow));
          }
          std::memcpy(block, convert.rows(), owned.size() * pixelBytes);
        }
        if (aborted()) return fail();
      }
    } else {
      for (std::size_t k = 0; k < owned.size(); ++k) {
        const std::int32_t c = owned[k];
        job.platform.Pump();
        progress->SetPosition(kInputBar, c);
        const std::int32_t y = g.marginTop + c;
        const std::int32_t memoryRow = MemoryRowOf(input, sampling.acrossSource[k]);
        if (rawCopy) {
          const std::uint8_t* from = input.rows() + static_cast<std::size_t>(memoryRow) * input.rowStride();
          GatherPixels(pixelBytes, false, outputRow(c), from, toOffsets, fromOffsets);
        } else {
          for (std::int32_t x = 0; x < g.contentWidth; ++x) {
            output.SetPixel(g.marginLeft + x, y,
                            input.PixelAtPlaced(sampling.alongSource[static_cast<std::size_t>(x)], memoryRow));
          }
        }
        if (aborted()) return fail();
      }
    }
    input.Unlock();
    input.FreeBuffers();
  }

  if (vertical) {
    // Deal the staged rows out, bottom row first: distinct row k is staged in
    // content row k <= every row showing it, so no staged row is overwritten
    // before the last row that shows it is written. Separator strips stay
    // empty here; their pass fills them.
    std::vector<std::size_t> fromBlocks, toStrips;
    for (std::size_t i = 0; i < taking; ++i) {
      const auto& owned = plan.stripsOf[i];
      for (std::size_t k = 0; k < owned.size(); ++k) {
        fromBlocks.push_back(blockStart[i] + k * pixelBytes);
        toStrips.push_back(static_cast<std::size_t>(owned[k]) * pixelBytes);
      }
    }
    std::vector<std::uint8_t> dealt(contentBytes, 0);
    std::int32_t dealtRow = -1;
    for (std::int32_t y = g.contentHeight - 1; y >= 0; --y) {
      const std::int32_t k = stagingRowOf[static_cast<std::size_t>(y)];
      if (k != dealtRow) {
        GatherPixels(pixelBytes, false, dealt.data(), outputRow(k) + contentStart, toStrips, fromBlocks);
        dealtRow = k;
      }
      std::memcpy(outputRow(y) + contentStart, dealt.data(), contentBytes);
    }
  }

  if (plan.HasSeparators()) {
    progress->SetText(kProgressText, resources::LoadText(kWritingSeparators));
    const PackedColour colour = SeparatorColour(s, g);
    const std::int32_t along = vertical ? g.contentHeight : g.contentWidth;
    auto at = [&](std::int32_t strip, std::int32_t a) {
      return vertical ? output.PixelAt(g.marginLeft + strip, g.marginTop + a)
                      : output.PixelAt(g.marginLeft + a, g.marginTop + strip);
    };
    for (const StripPlan::SeparatorRun& run : plan.separatorRuns) {
      for (std::int32_t a = 0; a < along; ++a) {
        const PackedColour v =
            s.separatorBlend ? image::AverageBytes(at(run.before, a), at(run.after, a)) : colour;
        for (std::int32_t strip = run.first; strip < run.first + run.count; ++strip) {
          if (vertical) output.SetPixel(g.marginLeft + strip, g.marginTop + a, v);
          else output.SetPixel(g.marginLeft + a, g.marginTop + strip, v);
        }
      }
    }
  }

  if (s.alignmentMarks) {
    progress->SetText(kProgressText, resources::LoadText(kWritingAlignment));
    PaintMarks(output, g, vertical, g.imageCount, s.boost, s.markDutyPercent);
  }
  progress->SetText(kProgressText, resources::LoadText(kSaving));
  progress->SetPosition(kTotalBar, g.imageCount);
  output.Unlock();
  return 0;
}

int InterlaceStreaming(const InterlaceJob& job, RowSink& sink) {
  const ProcessSettings& s = job.settings;
  const JobGeometry& g = job.geometry;
  const bool vertical = s.verticalInterlace;
  const StripPlan plan = PlanStrips(s, g);
  const std::size_t n = std::min(static_cast<std::size_t>(g.imageCount), job.inputs.size());

  for (std::size_t i = 0; i < n; ++i) {
    if (job.inputs[i].OpenStream(job.plugins) != 0) {
      platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                            platform::kErrorOk, job.inputs[i].fileName);
      job.platform.SelectListRow(static_cast<int>(i));
      ReleaseInputs(job.inputs, i + 1);
      return 1;
    }
  }
  std::vector<InputSampling> sampling;
  for (std::size_t i = 0; i < n; ++i) sampling.push_back(SamplingFor(job, plan, i));
  const std::vector<bool> repeatsAbove =
      vertical ? RowsRepeatingAbove(sampling, g.contentHeight) : std::vector<bool>();
  // Byte offsets of the raw copies: per input, within the output row and the
  // source row (vertical: the input's strips; horizontal: every column, the
  // same output positions for every input, so those are kept once).
  const std::size_t pixelBytes = static_cast<std::size_t>(sink.Row().block().bitCount() / 8);
  std::vector<std::vector<std::size_t>> toOffsets(vertical ? n : 1), fromOffsets(n);
  if (!vertical) {
    for (std::int32_t x = 0; x < g.contentWidth; ++x) {
      toOffsets[0].push_back(static_cast<std::size_t>(g.marginLeft + x) * pixelBytes);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (vertical) {
      const auto& owned = plan.stripsOf[i];
      for (std::size_t k = 0; k < owned.size(); ++k) {
        toOffsets[i].push_back(static_cast<std::size_t>(g.marginLeft + owned[k]) * pixelBytes);
        fromOffsets[i].push_back(static_cast<std::size_t>(sampling[i].acrossSource[k]) * pixelBytes);
      }
    } else {
      for (std::int32_t x = 0; x < g.contentWidth; ++x) {
        fromOffsets[i].push_back(
            static_cast<std::size_t>(sampling[i].alongSource[static_cast<std::size_t>(x)]) * pixelBytes);
      }
    }
  }

  auto progress = job.platform.OpenProgress(job.owner, kStreamProgressLayout);
  progress->SetRange(kTotalBar, 0, g.contentHeight);
  job.platform.ClearAbort();

  RasterImage& row = sink.Row();
  const std::int32_t wt = g.OutputWidth();
  // Every value goes into the row in the sink's byte order; averages of two
  // row pixels need no care, as they work byte by byte.
  const bool rowRedFirst = sink.RowRedFirst();
  auto inRowOrder = [rowRedFirst](PackedColour v) { return rowRedFirst ? image::SwapBytes0And2(v) : v; };
  const PackedColour colour = inRowOrder(SeparatorColour(s, g));
  // Vertical bands are fixed per column; horizontal ones change per row.
  std::vector<PackedColour> columnMarks;
  if (s.alignmentMarks && vertical) {
    MarkPattern pattern(g.imageCount, s.boost, s.markDutyPercent, g.marginLeft);
    for (std::int32_t x = 0; x < wt; ++x) columnMarks.push_back(inRowOrder(pattern.Next()));
  }
  MarkPattern rowMarks(g.imageCount, s.boost, s.markDutyPercent, g.marginTop);

  auto fail = [&]() {
    ReleaseInputs(job.inputs, n);
    return 1;
  };
  auto writeMarginRows = [&](std::int32_t count) {
    for (std::int32_t r = 0; r < count; ++r) {
      const PackedColour rowValue = inRowOrder(rowMarks.Next());
      for (std::int32_t x = 0; x < wt; ++x) {
        row.SetPixel(x, 0, vertical ? columnMarks[static_cast<std::size_t>(x)] : rowValue);
      }
      if (sink.WriteRow() != 0) return false;
    }
    return true;
  };
  auto fillSideMargins = [&](PackedColour rowValue) {
    for (std::int32_t x = 0; x < wt; ++x) {
      if (x >= g.marginLeft && x < g.marginLeft + g.contentWidth) continue;
      row.SetPixel(x, 0, vertical ? columnMarks[static_cast<std::size_t>(x)] : rowValue);
    }
  };
  auto readFailed = [&](std::size_t i) {
    platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                          platform::kErrorOk, job.inputs[i].fileName);
    job.platform.SelectListRow(static_cast<int>(i));
    return fail();
  };

  if (s.alignmentMarks && !writeMarginRows(g.marginTop)) return fail();

  for (std::int32_t y = 0; y < g.contentHeight; ++y) {
    const PackedColour rowValue = s.alignmentMarks ? inRowOrder(rowMarks.Next()) : 0;
    if (vertical && repeatsAbove[static_cast<std::size_t>(y)]) {
      // Every input stays on its row and the marks run down the columns: the
      // row still holds exactly this picture.
    } else if (vertical) {
      for (std::size_t i = 0; i < n; ++i) {
        RasterImage& input = job.inputs[i];
        if (input.AdvanceToRow(sampling[i].alongSource[static_cast<std::size_t>(y)]) != 0) {
          return readFailed(i);
        }
        const auto& owned = plan.stripsOf[i];
        const std::uint8_t* from = input.StreamedRowData();
        if (from && SameLayout(input, row)) {
          GatherPixels(pixelBytes, input.StreamsRedFirst() != rowRedFirst, row.rows(), from,
                       toOffsets[i], fromOffsets[i]);
        } else {
          for (std::size_t k = 0; k < owned.size(); ++k) {
            row.SetPixel(g.marginLeft + owned[k], 0,
                         inRowOrder(input.PixelInRow(sampling[i].acrossSource[k])));
          }
        }
      }
      for (const StripPlan::SeparatorRun& run : plan.separatorRuns) {
        const PackedColour v =
            s.separatorBlend ? image::AverageBytes(row.PixelAt(g.marginLeft + run.before, 0),
                                                   row.PixelAt(g.marginLeft + run.after, 0))
                             : colour;
        for (std::int32_t c = run.first; c < run.first + run.count; ++c) {
          row.SetPixel(g.marginLeft + c, 0, v);
        }
      }
    } else {
      const StripPlan::Strip& strip = plan.strips[static_cast<std::size_t>(y)];
      if (strip.owner == StripPlan::kSeparator) {
        for (std::int32_t x = 0; x < g.contentWidth; ++x) row.SetPixel(g.marginLeft + x, 0, colour);
      } else {
        const std::size_t i = static_cast<std::size_t>(strip.owner);
        RasterImage& input = job.inputs[i];
        if (input.AdvanceToRow(ScaleIndex(strip.across, sampling[i].sourceHeight, g.scaleHeight)) != 0) {
          return readFailed(i);
        }
        const std::uint8_t* from = input.StreamedRowData();
        if (from && SameLayout(input, row)) {
          GatherPixels(pixelBytes, input.StreamsRedFirst() != rowRedFirst, row.rows(), from,
                       toOffsets[0], fromOffsets[i]);
        } else {
          for (std::int32_t x = 0; x < g.contentWidth; ++x) {
            row.SetPixel(g.marginLeft + x, 0,
                         inRowOrder(input.PixelInRow(sampling[i].alongSource[static_cast<std::size_t>(x)])));
          }
        }
      }
    }
    if (s.alignmentMarks) fillSideMargins(rowValue);
    if (sink.WriteRow() != 0) return fail();
    job.platform.Pump();
    progress->SetPosition(kTotalBar, y);
    if (job.platform.AbortRequested() && platform::ConfirmAbort(job.platform, job.owner)) {
      return fail();
    }
  }

  if (s.alignmentMarks && !writeMarginRows(g.marginBottom)) return fail();
  progress->SetText(kProgressText, resources::LoadText(kSaving));
  ReleaseInputs(job.inputs, n);
  return 0;
}

}  // namespace vexa::core
