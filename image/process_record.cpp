// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/process_record.h"

#include <tiffio.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/regular_file.h"
#include "image/raster_image.h"

namespace vexa::image {
namespace {

constexpr double kCmPerInch = 2.54;
constexpr double kInchPerCm = 0.39370078740157477;

// snprintf into a string of the exact length; the record is one short line,
// but a unit word is caller text and may be long.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, args);
  }
  va_end(args);
  return text;
}

bool IsResampled(RecordVariant v) {
  return v == RecordVariant::kFinalResampled || v == RecordVariant::kFinalNoBoostResampled ||
         v == RecordVariant::kFinalResampledDirect || v == RecordVariant::kFinal3DResampled;
}

// libtiff reports through handlers; without one it writes to stderr. Each
// handle gets its own sink so nothing process-wide is touched.
int KeepMessage(TIFF*, void* userData, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  auto* sink = static_cast<std::string*>(userData);
  *sink = module && *module ? std::string(module) + ": " + text : std::string(text);
  return 1;  // handled: keep the global handler (stderr) out of it
}

int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

TiffHandle OpenForReading(const std::string& path, std::string& lastMessage) {
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepMessage, &lastMessage);
  // Warnings (unknown tags of other writers) are of no use to anybody here.
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreMessage, nullptr);
  // A named pipe would block the open for ever: only a regular file is
  // handed to the library, which owns the descriptor once it opened it.
  std::string why;
  UniqueFd fd = OpenRegularFile(path, &why);
  if (!fd) {
    lastMessage = "cannot open " + path + ": " + why;
    return nullptr;
  }
  TiffHandle tif(TIFFFdOpenExt(fd.get(), path.c_str(), "r", options.get()));
  if (tif) fd.Release();
  return tif;
}

// The first place where `key` occurs, then the number after it; 0 when the key
// is missing or no number follows. Out-of-range and non-finite numbers count
// as missing: a foreign record must not hand NaN or overflow to the callers.
int FindInt(const char* text, const char* key) {
  const char* at = std::strstr(text, key);
  if (!at) return 0;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(at + std::strlen(key), &end, 10);
  if (end == at + std::strlen(key) || errno == ERANGE || value > INT_MAX || value < INT_MIN) {
    return 0;
  }
  return static_cast<int>(value);
}

double FindDouble(const char* text, const char* key) {
  const char* at = std::strstr(text, key);
  if (!at) return 0;
  char* end = nullptr;
  double value = std::strtod(at + std::strlen(key), &end);
  if (end == at + std::strlen(key) || !std::isfinite(value)) return 0;
  return value;
}

double Finite(float value) {
  return std::isfinite(value) ? static_cast<double>(value) : 0.0;
}

}  // namespace

std::string ComposeRecord(const ProcessRecord& r) {
  const char* key = r.metricUnits ? "LPCM" : "LPI";
  const char* direction = r.verticalInterlace ? "VERT" : "HORZ";
  std::string unit = r.unitWord;
  if (unit.empty()) {
    unit = r.metricUnits ? "cm" : (r.variant == RecordVariant::kAdjusted ? "in" : "inch");
  }
  const char* u = unit.c_str();
  std::string text;
  switch (r.variant) {
    case RecordVariant::kFinalDirect:
    case RecordVariant::kFinalResampled:
      text = Format("FINAL: IMAGES=%d BOOST=%d %s=%g X=%g%s Y=%g%s LPI=%g %s SEP=%d", r.images,
                    r.boost, key, r.lineScreen, r.actualWidth, u, r.actualHeight, u, r.linesPerInch,
                    direction, r.separatorRatio);
      break;
    case RecordVariant::kFinalNoSeparators:
    case RecordVariant::kFinalResampledDirect:
      text =
          Format("FINAL: IMAGES=%d BOOST=%d %s=%g X=%g%s Y=%g%s LPI=%g %s SEP=0", r.images, r.boost,
                 key, r.lineScreen, r.actualWidth, u, r.actualHeight, u, r.linesPerInch, direction);
      break;
    case RecordVariant::kFinalNoBoost:
    case RecordVariant::kFinalNoBoostResampled:
      text = Format("FINAL: IMAGES=%d BOOST=1 %s=%g X=%g%s Y=%g%s LPI=%g %s SEP=0", r.images, key,
                    r.lineScreen, r.actualWidth, u, r.actualHeight, u, r.linesPerInch, direction);
      break;
    case RecordVariant::kFinal3D:
    case RecordVariant::kFinal3DResampled:
      text =
          Format("FINAL: IMAGES=%d BOOST=%d %s=%g X=%g%s Y=%g%s LPI=%g VERT SEP=0", r.images,
                 r.boost, key, r.lineScreen, r.actualWidth, u, r.actualHeight, u, r.linesPerInch);
      break;
    case RecordVariant::kView:
      text = Format("VIEW: IMAGES=%d BOOST=%d %s=%g X=%g%s Y=%g%s LPI=%g", r.images, r.boost, key,
                    r.lineScreen, r.actualWidth, u, r.actualHeight, u, r.linesPerInch);
      break;
    case RecordVariant::kAdjusted:
      text = Format("ADJ: IMAGES=%d BOOST=%d LPI=%g X=%g%s Y=%g%s", r.images, r.boost,
                    r.linesPerInch, r.actualWidth, u, r.actualHeight, u);
      break;
    case RecordVariant::kPreview:
      text = "PREVIEW FILE:";
      break;
  }
  if (IsResampled(r.variant) && r.resampleResolution) {
    text += Format(" RESAMPLE=%g", *r.resampleResolution);
  }
  return text;
}

int ReadRecord(const std::string& path, bool requireValues, bool metricUnits, RasterImage& image) {
  std::string lastMessage;
  std::uint32_t width = 0, height = 0;
  float xResolution = 0, yResolution = 0;
  std::string artist;
  {
    TiffHandle tif = OpenForReading(path, lastMessage);
    if (!tif) {
      image.failed = 1;
      return 1;
    }
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    if (!TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xResolution)) xResolution = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yResolution)) yResolution = 0;
    char* text = nullptr;
    if (!TIFFGetField(tif.get(), TIFFTAG_ARTIST, &text) || !text) return 1;
    artist = text;  // the tag's storage dies with the handle
  }

  const int images = FindInt(artist.c_str(), "IMAGES=");
  const int boost = FindInt(artist.c_str(), "BOOST=");
  const double lpi = FindDouble(artist.c_str(), "LPI=");
  const double xRes = Finite(xResolution);
  const double yRes = Finite(yResolution);

  if (xRes == 0 && yRes == 0) return 1;
  if (lpi == 0 && images == 0 && boost == 0 && requireValues) return 1;

  double lineScreen = lpi;
  if (lpi == 0) {
    // Without an LPI item the line screen is what the resolution implies; a
    // record that also lacks IMAGES or BOOST gives nothing to divide by, which
    // counts as a record without values.
    const double multiplier = static_cast<double>(boost) * static_cast<double>(images);
    if (multiplier == 0) {
      if (requireValues) return 1;
      lineScreen = 0;
    } else {
      lineScreen = xRes / multiplier;
    }
  }

  image.recordLineScreen = lineScreen;
  image.recordWidth = xRes != 0 ? width / xRes : 0;
  image.recordHeight = yRes != 0 ? height / yRes : 0;
  image.recordXResolution = xRes;
  image.recordYResolution = yRes;
  if (metricUnits) {
    image.recordWidth *= kCmPerInch;
    image.recordHeight *= kCmPerInch;
    image.recordLineScreen *= kInchPerCm;
  }
  return 0;
}

int ReadRecordText(const std::string& path, std::string& text) {
  text.clear();
  std::string lastMessage;
  TiffHandle tif = OpenForReading(path, lastMessage);
  if (!tif) return 1;
  char* artist = nullptr;
  if (TIFFGetField(tif.get(), TIFFTAG_ARTIST, &artist) && artist) text = artist;
  return 0;
}

}  // namespace vexa::image
