// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "base/pixel_math.h"
#include "core/job_record.h"
#include "image/output_tiff.h"
#include "image/row_reader.h"
#include "platform/messages.h"

namespace vexa::core {
namespace {

using image::PackedColour;
using image::RasterImage;

constexpr int kNoOutputMemory = 151;      // "Could not allocate memory for the output image!"
constexpr int kErrorCaption = 152;        // "ERROR!"
constexpr int kErrorProcessing = 153;     // "Error processing file: %s!"
constexpr int kCannotCreateOutput = 154;  // "Unable to create output image %s!"

// The largest physical-to-pixel product that still converts to an i32 size.
constexpr double kLargestSize = 2147483000.0;

// The kernel's cubes reach (4a)³ × 256 for a destination of a + 1 samples,
// past 64 bits from a ≈ 82 000 on; 128 bits keep the integer rule exact for
// every extent a picture can have.
__extension__ typedef __int128 Wide;

Wide PositiveCube(Wide u) {
  return u > 0 ? u * u * u : 0;
}

// 256 × the uniform cubic B-spline at t ÷ a, truncated.
std::int16_t SplineWeight(Wide t, Wide a) {
  const Wide sum = PositiveCube(t + 2 * a) - 4 * PositiveCube(t + a) + 6 * PositiveCube(t) -
                   4 * PositiveCube(t - a);
  return static_cast<std::int16_t>(kWeightUnit * sum / (6 * a * a * a));
}

template <class T>
bool TryResize(std::vector<T>& v, std::size_t n) {
  try {
    v.resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

void ReportNoMemory(const ResampleJob& job) {
  platform::ShowMessage(job.platform, job.owner, kNoOutputMemory, kErrorCaption,
                        platform::kErrorOk);
}

void ReportCannotRead(const ResampleJob& job, const std::string& path) {
  platform::ShowMessage(job.platform, job.owner, kErrorProcessing, kErrorCaption,
                        platform::kErrorOk, path);
}

void ReportCannotWrite(const ResampleJob& job, const std::string& name, const std::string& why) {
  std::string what = name;
  if (!why.empty()) what += " (" + why + ")";
  platform::ShowMessage(job.platform, job.owner, kCannotCreateOutput, kErrorCaption,
                        platform::kErrorOk, what);
}

// One physical length in pixels, or 0 when it cannot be a picture's side.
std::int32_t SideOf(double length, double perUnit) {
  const double x = length * perUnit;
  if (!std::isfinite(x) || x > kLargestSize) return 0;
  const std::int32_t side = PixelSize(x);
  return side >= 1 ? side : 0;
}

int DeepBits(const RasterImage& picture) {
  return picture.isCmyk ? 32 : 24;
}

// Everything one run of the two passes needs besides its source and sink:
// the two weight tables and the three one-line buffers.
struct TwoPasses {
  std::vector<PassTap> first, second;
  std::vector<PackedColour> source, middle, result;

  // Across extents: source → intermediate → final. False when memory is short.
  bool Prepare(std::int32_t sourceExtent, std::int32_t middleExtent, std::int32_t finalExtent) {
    first = BuildWeightTable(sourceExtent, middleExtent);
    second = BuildWeightTable(middleExtent, finalExtent);
    return !first.empty() && !second.empty() &&
           TryResize(source, static_cast<std::size_t>(sourceExtent)) &&
           TryResize(middle, static_cast<std::size_t>(middleExtent)) &&
           TryResize(result, static_cast<std::size_t>(finalExtent));
  }
  void Run() {
    ApplyPass(first, source, middle);
    ApplyPass(second, middle, result);
  }
};

// The job's picture object stays the one its holder keeps; only the pixels
// and the facts that describe them change. A job's output carries no other
// state than its name.
void InstallPixels(RasterImage& picture, RasterImage&& fresh) {
  const bool wasLocked = picture.Locked();
  fresh.Unlock();
  fresh.fileName = std::move(picture.fileName);
  fresh.fileType = picture.fileType;
  picture = std::move(fresh);
  if (wasLocked) picture.Lock();
}

// Shared by both in-memory members: vertical interlace filters along each
// row and repeats rows; horizontal filters down each column and repeats columns.
int ResampleInMemory(const ResampleJob& job, RasterImage& picture, bool vertical) {
  const ResampleSizes sizes = ComputeResampleSizes(job.settings, job.geometry);
  if (!sizes.valid || !picture.block() || picture.width < 1 || picture.height < 1) {
    ReportNoMemory(job);
    return 1;
  }
  const std::int32_t ws = picture.width, hs = picture.height;
  const std::int32_t wf = sizes.finalWidth, hf = sizes.finalHeight;

  RasterImage fresh(picture.fillColour);
  TwoPasses passes;
  const bool ready = fresh.Create(wf, hf, DeepBits(picture)) == 0 &&
                     (vertical ? passes.Prepare(ws, sizes.intermediateWidth, wf)
                               : passes.Prepare(hs, sizes.intermediateHeight, hf));
  if (!ready) {
    ReportNoMemory(job);
    return 1;
  }

  const bool wasLocked = picture.Locked();
  picture.Lock();
  fresh.Lock();
  const std::int32_t alongFinal = vertical ? hf : wf;
  const std::int32_t alongSource = vertical ? hs : ws;
  auto progress = job.platform.OpenProgress(job.owner, kResampleProgressLayout);
  if (progress) progress->SetRange(kResampleBar, 0, alongFinal);

  std::int32_t previous = -1;
  for (std::int32_t d = 0; d < alongFinal; ++d) {
    job.platform.Pump();
    if (progress) progress->SetPosition(kResampleBar, d);
    const std::int32_t s = ScaleIndex(d, alongSource, alongFinal);
    if (s == previous) {
      if (vertical)
        fresh.CopyRow(d, d - 1);
      else
        fresh.CopyColumn(d, d - 1);
      continue;
    }
    previous = s;
    if (vertical) {
      for (std::int32_t x = 0; x < ws; ++x)
        passes.source[static_cast<std::size_t>(x)] = picture.PixelAt(x, s);
      passes.Run();
      for (std::int32_t x = 0; x < wf; ++x)
        fresh.SetPixel(x, d, passes.result[static_cast<std::size_t>(x)]);
    } else {
      for (std::int32_t y = 0; y < hs; ++y)
        passes.source[static_cast<std::size_t>(y)] = picture.PixelAt(s, y);
      passes.Run();
      for (std::int32_t y = 0; y < hf; ++y)
        fresh.SetPixel(d, y, passes.result[static_cast<std::size_t>(y)]);
    }
  }
  if (!wasLocked) picture.Unlock();
  InstallPixels(picture, std::move(fresh));
  return 0;
}

// A TIFF read forward by rows, whatever its name: the streamed picture of a
// job has none of its own (it is reached through /proc), so the reader is
// chosen here rather than from an extension. Pixels come as packed colours
// through a one-row picture, by the same rules as every other read.
class TiffRows {
 public:
  bool Open(const std::string& path) {
    std::string error;
    reader_ = image::OpenRowReader(image::FileType::kTiff, path, error);
    if (!reader_ || reader_->width() < 1 || reader_->height() < 1) return false;
    std::vector<PackedColour> palette;
    for (std::uint32_t rgb : reader_->palette()) {
      palette.push_back(image::PackRgb(static_cast<std::uint8_t>(rgb >> 16),
                                       static_cast<std::uint8_t>(rgb >> 8),
                                       static_cast<std::uint8_t>(rgb)));
    }
    const int bits = reader_->bitsPerPixel();
    if (palette.empty() ? row_.Create(reader_->width(), 1, bits) != 0
                        : row_.Create(reader_->width(), 1, bits, palette) != 0) {
      return false;
    }
    row_.isCmyk = reader_->isCmyk();
    row_.Lock();
    return true;
  }
  std::int32_t width() const { return reader_->width(); }
  std::int32_t height() const { return reader_->height(); }
  bool isCmyk() const { return reader_->isCmyk(); }
  /// Reads top-down row `y`; rows go strictly forward.
  bool Read(std::int32_t y) { return reader_->ReadRow(y, row_.rows()); }
  PackedColour Pixel(std::int32_t x) const { return row_.PixelAt(x, 0); }

 private:
  std::unique_ptr<image::RowReader> reader_;
  RasterImage row_;
};

int DeepBits(const TiffRows& source) {
  return source.isCmyk() ? 32 : 24;
}

// Reads the TIFF at `path` whole into `picture`, top row first, as the
// program's own pictures are kept. Messages call it `name`.
int ReadBackTopDown(const ResampleJob& job, const std::string& path, const std::string& name,
                    RasterImage& picture) {
  TiffRows source;
  if (!source.Open(path)) {
    ReportCannotRead(job, name);
    return 1;
  }
  if (picture.Create(source.width(), source.height(), DeepBits(source)) != 0) {
    picture.FreeBuffers();
    ReportNoMemory(job);
    return 1;
  }
  picture.fileName = name;
  picture.Lock();
  for (std::int32_t y = 0; y < source.height(); ++y) {
    if (!source.Read(y)) {
      picture.FreeBuffers();
      ReportCannotRead(job, name);
      return 1;
    }
    for (std::int32_t x = 0; x < source.width(); ++x) picture.SetPixel(x, y, source.Pixel(x));
  }
  picture.Unlock();
  return 0;
}

// The streaming member; messages call the source `sourceName`.
int ResampleFile(const ResampleJob& job, const std::string& sourcePath,
                 const std::string& sourceName, const std::string& destination) {
  const ProcessSettings& s = job.settings;
  const JobGeometry& g = job.geometry;
  const ResampleSizes sizes = ComputeResampleSizes(s, g);
  if (!sizes.valid) {
    ReportNoMemory(job);
    return 1;
  }
  const std::int32_t wf = sizes.finalWidth, hf = sizes.finalHeight;

  TiffRows source;
  if (!source.Open(sourcePath)) {
    ReportCannotRead(job, sourceName);
    return 1;
  }
  const std::int32_t ws = source.width(), hs = source.height();
  // The writer's row is the one allocation the writer would report as a file
  // failure; a row that cannot exist is a matter of memory, so it is tried first.
  TwoPasses passes;
  if (!image::PixelBlock::Allocate(wf, 1, DeepBits(source)) ||
      !passes.Prepare(ws, sizes.intermediateWidth, wf)) {
    ReportNoMemory(job);
    return 1;
  }

  image::OutputFormat format;
  format.bits = DeepBits(source);
  format.width = wf;
  format.height = hf;
  const image::Resolutions ppi =
      image::ResolveResolutions(-g.imageCount, -g.imageCount, true, s.resamplePpi, s.metricUnits,
                                s.boost, s.lineScreen, s.lineScreenY);
  format.xResolution = ppi.x;
  format.yResolution = ppi.y;
  format.record = image::ComposeRecord(
      JobRecord(s, g, image::RecordVariant::kFinalResampledDirect, g.imageCount));
  format.compression = !s.noCompression;

  // The output takes the destination's name only when complete; until then,
  // and after any failure, whatever stood there before stays.
  image::OutputTiff output;
  if (output.Open(destination, format) != 0) {
    ReportCannotWrite(job, destination, output.lastError());
    return 1;
  }

  auto progress = job.platform.OpenProgress(job.owner, kResampleProgressLayout);
  if (progress) progress->SetRange(kResampleBar, 0, hf);
  std::int32_t previous = -1;
  for (std::int32_t y = 0; y < hf; ++y) {
    job.platform.Pump();
    if (progress) progress->SetPosition(kResampleBar, y);
    const std::int32_t row = ScaleIndex(y, hs, hf);
    if (row != previous) {
      // The output row still holds the previous final row when the source repeats.
      previous = row;
      if (!source.Read(row)) {
        ReportCannotRead(job, sourceName);
        return 1;  // the writer drops what it wrote
      }
      for (std::int32_t x = 0; x < ws; ++x)
        passes.source[static_cast<std::size_t>(x)] = source.Pixel(x);
      passes.Run();
      for (std::int32_t x = 0; x < wf; ++x)
        output.SetPixel(x, passes.result[static_cast<std::size_t>(x)]);
    }
    if (output.WriteRow() != 0) {
      ReportCannotWrite(job, destination, output.lastError());
      return 1;
    }
  }
  if (output.Close() != 0) {
    ReportCannotWrite(job, destination, output.lastError());
    return 1;
  }
  return 0;
}

}  // namespace

std::vector<PassTap> BuildWeightTable(std::int32_t source, std::int32_t destination) {
  std::vector<PassTap> table;
  if (source < 1 || destination < 1 || !TryResize(table, static_cast<std::size_t>(destination))) {
    return {};
  }
  if (destination == 1) {
    // No position to interpolate at (a = 0): take the first sample as it is.
    table[0].first = -1;
    table[0].weight = {0, kWeightUnit, 0, 0};
    return table;
  }
  const std::int64_t a = destination - 1;
  for (std::int64_t j = 0; j < destination; ++j) {
    const std::int64_t acc = j * (source - 1);
    const std::int64_t c = acc / a, r = acc % a;
    PassTap& tap = table[static_cast<std::size_t>(j)];
    tap.first = static_cast<std::int32_t>(c - 1);
    int sum = 0;
    for (int k = 0; k < 4; ++k) {
      tap.weight[static_cast<std::size_t>(k)] = SplineWeight(Wide{r} + (1 - k) * Wide{a}, Wide{a});
      sum += tap.weight[static_cast<std::size_t>(k)];
    }
    // Truncation loses up to 3/256, and every pass would darken the picture
    // (paper white 255 printing as 253). The largest tap (the first of equal
    // ones) takes the remainder so the four weights sum to exactly 256.
    std::size_t largest = 0;
    for (std::size_t k = 1; k < 4; ++k) {
      if (tap.weight[k] > tap.weight[largest]) largest = k;
    }
    tap.weight[largest] = static_cast<std::int16_t>(tap.weight[largest] + (kWeightUnit - sum));
  }
  return table;
}

void ApplyPass(std::span<const PassTap> table, std::span<const PackedColour> source,
               std::span<PackedColour> destination) {
  const std::int32_t last = static_cast<std::int32_t>(source.size()) - 1;
  for (std::size_t j = 0; j < destination.size(); ++j) {
    const PassTap& tap = table[j];
    // Two bytes per 32-bit lane pair: weights are ≥ 0 and sum to 256, so each
    // 16-bit lane stays ≤ 255 × 256 and no carry crosses into the next.
    std::uint32_t evenBytes = 0, oddBytes = 0;
    for (int k = 0; k < 4; ++k) {
      const std::int32_t at = std::clamp(tap.first + k, 0, last);
      const PackedColour v = source[static_cast<std::size_t>(at)];
      const auto w = static_cast<std::uint32_t>(tap.weight[static_cast<std::size_t>(k)]);
      evenBytes += (v & 0x00FF00FFu) * w;
      oddBytes += ((v >> 8) & 0x00FF00FFu) * w;
    }
    destination[j] = ((evenBytes >> 8) & 0x00FF00FFu) | (oddBytes & 0xFF00FF00u);
  }
}

ResampleSizes ComputeResampleSizes(const ProcessSettings& s, const JobGeometry& g) {
  double marksX = 0, marksY = 0;
  if (s.alignmentMarks) {
    marksX = MarkMarginSize(s.markLeft) + MarkMarginSize(s.markRight);
    marksY = MarkMarginSize(s.markTop) + MarkMarginSize(s.markBottom);
  }
  const double r = s.resamplePpi;
  const double ri = r * kIntermediateFactor;
  ResampleSizes sizes;
  sizes.finalWidth = SideOf(g.actualWidth + marksX, r);
  sizes.finalHeight = SideOf(g.actualHeight + marksY, r);
  sizes.intermediateWidth = SideOf(g.actualWidth + marksX, ri);
  sizes.intermediateHeight = SideOf(g.actualHeight + marksY, ri);
  sizes.valid = sizes.finalWidth > 0 && sizes.finalHeight > 0 && sizes.intermediateWidth > 0 &&
                sizes.intermediateHeight > 0;
  if (!sizes.valid) sizes = ResampleSizes{};
  return sizes;
}

int ResampleInMemoryVertical(const ResampleJob& job, RasterImage& picture) {
  return ResampleInMemory(job, picture, true);
}

int ResampleInMemoryHorizontal(const ResampleJob& job, RasterImage& picture) {
  return ResampleInMemory(job, picture, false);
}

int ResampleFileVertical(const ResampleJob& job, const std::string& source,
                         const std::string& destination) {
  return ResampleFile(job, source, source, destination);
}

ResampleOutcome ResampleAfterInMemoryJob(const ResampleJob& job, RasterImage& picture) {
  const int result = job.settings.verticalInterlace ? ResampleInMemoryVertical(job, picture)
                                                    : ResampleInMemoryHorizontal(job, picture);
  return result == 0 ? ResampleOutcome::kResampled : ResampleOutcome::kKeptUnresampled;
}

StreamedResampleResult ResampleAfterStreamingJob(const ResampleJob& job, RasterImage& picture,
                                                 const std::string& streamed,
                                                 const std::string& destination) {
  StreamedResampleResult result;
  if (job.settings.verticalInterlace) {
    if (ResampleFile(job, streamed, destination, destination) == 0) {
      result.outcome = ResampleOutcome::kResampled;
    }
    return result;
  }
  if (ReadBackTopDown(job, streamed, destination, picture) != 0) return result;
  if (ResampleInMemoryHorizontal(job, picture) != 0) {
    picture.FreeBuffers();
    return result;
  }
  result.outcome = ResampleOutcome::kResampled;
  result.finishMode = 2;
  return result;
}

}  // namespace vexa::core
