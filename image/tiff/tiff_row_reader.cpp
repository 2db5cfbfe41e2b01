// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/tiff/tiff_row_reader.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/regular_file.h"
#include "image/packed_colour.h"

namespace vexa::image {
namespace {

constexpr std::uint32_t kMaxSide = 65535;
// One decoded scanline as libtiff hands it over. A 65535-pixel RGBA row of
// 16-bit samples is half a megabyte; anything near this is a hostile header.
constexpr std::uint64_t kMaxRowBufferBytes = 64ull << 20;
// One band (a row of tiles, or one strip through the RGBA interface), all
// planes together.
constexpr std::uint64_t kMaxBandBytes = 1ull << 30;
// Largest single allocation libtiff may make on our behalf.
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t{1} << 30;

// libtiff reports through these per-handle callbacks; keeping the text here
// (instead of the process-wide handlers) leaves other libtiff users alone.
struct MessageSink {
  std::string firstError;
  int errors = 0;
  int warnings = 0;
};

int CaptureError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* sink = static_cast<MessageSink*>(user);
  if (sink->firstError.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    sink->firstError = module ? std::string(module) + ": " + text : std::string(text);
  }
  ++sink->errors;
  return 1;  // handled: the global handler would print to stderr
}

int CaptureWarning(TIFF*, void* user, const char*, const char*, va_list) {
  ++static_cast<MessageSink*>(user)->warnings;
  return 1;
}

// A TIFF in memory, read through libtiff's client procedures. One cursor per
// open handle.
struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  std::uint64_t position = 0;
};

tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size <= 0 || file->position >= file->bytes.size()) return 0;
  std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size),
                                                file->bytes.size() - file->position);
  std::memcpy(buffer, file->bytes.data() + file->position, count);
  file->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t MemoryWrite(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = file->position;
  if (whence == SEEK_END) base = file->bytes.size();
  // Offsets are unsigned; a backward seek arrives as a wrapped value.
  std::uint64_t target = base + offset;
  if (target > static_cast<std::uint64_t>(INT64_MAX)) return static_cast<toff_t>(-1);
  file->position = target;
  return target;
}

int MemoryClose(thandle_t) {
  return 0;
}

toff_t MemorySize(thandle_t handle) {
  return static_cast<MemoryFile*>(handle)->bytes.size();
}

int MemoryMap(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<MemoryFile*>(handle);
  // libtiff only reads through a mapping opened for reading.
  *base = const_cast<std::uint8_t*>(file->bytes.data());
  *size = file->bytes.size();
  return 1;
}

void MemoryUnmap(thandle_t, void*, toff_t) {}

struct TiffClose {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// How rows come out of libtiff.
enum class Route {
  kStrips,  // TIFFReadScanline, contiguous samples
  kPlanes,  // TIFFReadScanline, one handle per sample plane so each reads forward only
  kTiles,   // TIFFReadTile into a band of one row of tiles
  kRgba,    // TIFFRGBAImage for photometrics decoded only by libtiff's RGBA interface
};

// What one delivered pixel is made of.
enum class Kind {
  kIndexed,  // 1/4/8-bit index into palette(): palette and grey pictures
  kLookup,   // one sample looked up in a colour table: grey or palette with alpha, 16-bit palette
  kRgb,      // red, green, blue (+ alpha)
  kCmyk,     // cyan, magenta, yellow, black
};

unsigned SampleAt(const std::uint8_t* base, std::uint64_t index, int bits) {
  switch (bits) {
    case 8:
      return base[index];
    case 16: {
      std::uint16_t value;  // libtiff has already swapped it to host order
      std::memcpy(&value, base + 2 * index, 2);
      return value;
    }
    default: {
      std::uint64_t bit = index * static_cast<std::uint64_t>(bits);
      unsigned shift = 8 - bits - static_cast<unsigned>(bit & 7);
      return (base[bit >> 3] >> shift) & ((1u << bits) - 1);
    }
  }
}

std::uint8_t ScaleTo8(unsigned value, int bits) {
  if (bits == 8) return static_cast<std::uint8_t>(value);
  if (bits == 16) return static_cast<std::uint8_t>((value * 255u + 32767u) / 65535u);
  return static_cast<std::uint8_t>(value * 255u / ((1u << bits) - 1));
}

std::uint32_t Grey(std::uint8_t level) {
  return (level * 0x010101u);
}

std::uint64_t BitsToBytes(std::uint64_t bits) {
  return (bits + 7) / 8;
}

}  // namespace

struct TiffRowReader::State {
  MessageSink sink;
  std::string path;
  std::span<const std::uint8_t> memory;
  bool fromMemory = false;
  // Declared before the handles that read through them, so they outlive them.
  std::vector<std::unique_ptr<MemoryFile>> memoryFiles;
  std::vector<TiffHandle> handles;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitsPerSample = 0;
  int samplesPerPixel = 0;
  int channels = 0;  // samples used per pixel: colour samples plus alpha
  bool alpha = false;
  bool cmyk = false;
  int outBits = 0;
  bool separatePlanes = false;  // PlanarConfiguration 2 with more than one sample
  Route route = Route::kStrips;
  Kind kind = Kind::kIndexed;
  std::vector<std::uint32_t> palette;  // delivered palette (1/4/8-bit rows)
  std::vector<std::uint32_t> lookup;   // colour of every sample value (Kind::kLookup)

  std::vector<std::vector<std::uint8_t>> rowBuffers;  // per plane (kStrips, kPlanes)
  std::vector<std::uint32_t> nextRows;                // per handle: the row it reads next
  std::uint32_t rowsPerStrip = 0;
  std::vector<std::vector<std::uint8_t>> bands;  // per plane (kTiles)
  std::uint32_t tileWidth = 0;
  std::uint32_t tileLength = 0;
  std::uint64_t tileBytes = 0;
  std::uint64_t tileRowBytes = 0;
  std::uint32_t tilesAcross = 0;
  TIFFRGBAImage rgba{};
  bool rgbaStarted = false;
  std::vector<std::uint32_t> rgbaBand;
  std::uint32_t bandRows = 0;
  std::int64_t currentBand = -1;

  std::vector<std::uint16_t> samples;  // one unpacked row: channels values a pixel
  int lastRow = -1;
  bool broken = false;
  std::string error;

  ~State() {
    if (rgbaStarted) TIFFRGBAImageEnd(&rgba);
  }

  TIFF* tif() const { return handles.front().get(); }

  TiffHandle OpenHandle() {
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CaptureError, &sink);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), CaptureWarning, &sink);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibraryAllocation);
    // "m": no memory mapping. A mapped input counts its whole file towards the
    // process's memory, while the reader only ever needs one strip of it.
    if (!fromMemory) {
      // A named pipe would block the open for ever: only a regular file is
      // handed to the library, which owns the descriptor once it opened it.
      std::string why;
      UniqueFd fd = OpenRegularFile(path, &why);
      if (!fd) {
        if (sink.firstError.empty()) sink.firstError = "cannot open " + path + ": " + why;
        return nullptr;
      }
      TIFF* tif = TIFFFdOpenExt(fd.get(), path.c_str(), "rm", options.get());
      if (tif) fd.Release();
      return TiffHandle(tif);
    }
    auto file = std::make_unique<MemoryFile>(MemoryFile{memory});
    TIFF* tif = TIFFClientOpenExt("memory", "r", file.get(), MemoryRead, MemoryWrite, MemorySeek,
                                  MemoryClose, MemorySize, MemoryMap, MemoryUnmap, options.get());
    if (tif) memoryFiles.push_back(std::move(file));
    return TiffHandle(tif);
  }

  bool Fail(const std::string& reason) {
    error = reason;
    return false;
  }

  // The library's message when it gave one, else our own.
  bool FailWithLibrary(const std::string& reason) {
    return Fail(sink.firstError.empty() ? reason : reason + ": " + sink.firstError);
  }

  bool Describe();
  bool SetUpNative(std::uint16_t photometric, std::uint16_t planar);
  bool SetUpRgba();
  bool BuildColours(std::uint16_t photometric);
  // `into` defaults to the plane's own row buffer.
  bool ReadScanline(std::size_t plane, std::uint32_t row, std::uint8_t* into = nullptr);
  // 8-bit RGB or CMYK in strips without alpha: the file's row is already the
  // delivered row but for bytes 0 and 2 of every pixel.
  bool StoresPackedRows() const {
    return route == Route::kStrips && bitsPerSample == 8 && !alpha &&
           ((kind == Kind::kRgb && samplesPerPixel == 3) ||
            (kind == Kind::kCmyk && samplesPerPixel == 4));
  }
  bool redFirst = false;  // deliver such rows as the file stores them
  bool FetchNative(std::uint32_t row);
  bool FetchRgbaBand(std::uint32_t row);
  void ConvertNative(std::uint8_t* out) const;
  void ConvertRgba(std::uint32_t row, std::uint8_t* out) const;
};

bool TiffRowReader::State::Describe() {
  TIFF* t = tif();
  // A directory chain that loops or points outside the file marks a corrupt
  // file; libtiff only warns about it, so walking the chain is our check.
  int reportsBefore = sink.errors + sink.warnings;
  TIFFNumberOfDirectories(t);
  if (sink.errors + sink.warnings != reportsBefore) {
    return Fail("the chain of TIFF directories is broken (loop or unreadable directory)");
  }

  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height)) {
    return FailWithLibrary("no picture size");
  }
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return Fail("picture size " + std::to_string(width) + "x" + std::to_string(height) +
                " is outside 1..65535");
  }
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFIsCODECConfigured(compression)) {
    return Fail("compression " + std::to_string(compression) + " is not supported");
  }
  std::uint16_t photometric = 0;
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) {
    return Fail("no PhotometricInterpretation");
  }
  std::uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  bitsPerSample = bits;
  samplesPerPixel = samples;

  // JPEG-in-TIFF holds YCbCr; libjpeg converts it to RGB row by row, which
  // keeps these files on the one-row path.
  if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG &&
      planar == PLANARCONFIG_CONTIG && bits == 8 && samples == 3) {
    if (!TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) {
      return FailWithLibrary("cannot decode JPEG YCbCr as RGB");
    }
    photometric = PHOTOMETRIC_RGB;
  }
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_RGB:
      return SetUpNative(photometric, planar);
    case PHOTOMETRIC_SEPARATED: {
      std::uint16_t inkSet = INKSET_CMYK;
      TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inkSet);
      if (inkSet == INKSET_CMYK && samples >= 4) return SetUpNative(photometric, planar);
      return SetUpRgba();
    }
    default:
      return SetUpRgba();
  }
}

bool TiffRowReader::State::SetUpNative(std::uint16_t photometric, std::uint16_t planar) {
  TIFF* t = tif();
  const int bits = bitsPerSample;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
    return Fail(std::to_string(bits) + " bits per sample are not supported");
  }
  std::uint16_t format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) {
    return Fail("only unsigned integer samples are supported");
  }
  if (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) {
    return Fail("unknown PlanarConfiguration " + std::to_string(planar));
  }
  int colour = photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
  if (samplesPerPixel < colour) return Fail("too few samples per pixel for the photometric");

  std::uint16_t extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  if (samplesPerPixel > colour && colour != 4 && extraCount >= 1 && extraTypes) {
    // An unspecified extra sample after RGB is alpha in practice (libtiff
    // reads it so too).
    alpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA ||
            (extraTypes[0] == EXTRASAMPLE_UNSPECIFIED && colour == 3);
  }
  channels = colour + (alpha ? 1 : 0);
  cmyk = colour == 4;
  if (colour == 4) {
    kind = Kind::kCmyk;
    outBits = 32;
  } else if (colour == 3) {
    kind = Kind::kRgb;
    outBits = alpha ? 32 : 24;
  } else if (alpha || (photometric == PHOTOMETRIC_PALETTE && bits == 16)) {
    kind = Kind::kLookup;
    outBits = alpha ? 32 : 24;
  } else {
    kind = Kind::kIndexed;
    outBits = bits == 1 ? 1 : bits <= 4 ? 4 : 8;
  }
  if (colour == 1 && !BuildColours(photometric)) return false;

  separatePlanes = planar == PLANARCONFIG_SEPARATE && samplesPerPixel > 1;
  const int planeSamples = separatePlanes ? 1 : samplesPerPixel;
  const int planes = separatePlanes ? channels : 1;
  if (TIFFIsTiled(t)) {
    route = Route::kTiles;
    if (!TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth) ||
        !TIFFGetField(t, TIFFTAG_TILELENGTH, &tileLength) || tileWidth == 0 || tileLength == 0) {
      return Fail("bad tile size");
    }
    tileRowBytes = TIFFTileRowSize64(t);
    tileBytes = TIFFTileSize64(t);
    tilesAcross = (width + tileWidth - 1) / tileWidth;
    std::uint64_t needRow = BitsToBytes(std::uint64_t{tileWidth} * planeSamples * bits);
    if (tileRowBytes < needRow || tileBytes / tileLength < tileRowBytes) {
      return Fail("inconsistent tile layout");
    }
    if (tileBytes > kMaxBandBytes ||
        std::uint64_t{tilesAcross} * tileBytes * planes > kMaxBandBytes) {
      return Fail("tiles too large");
    }
    bands.assign(static_cast<std::size_t>(planes),
                 std::vector<std::uint8_t>(static_cast<std::size_t>(tilesAcross * tileBytes)));
  } else {
    route = separatePlanes ? Route::kPlanes : Route::kStrips;
    std::uint64_t lineBytes = TIFFScanlineSize64(t);
    std::uint64_t needLine = BitsToBytes(std::uint64_t{width} * planeSamples * bits);
    if (lineBytes < needLine) return FailWithLibrary("inconsistent scanline size");
    if (lineBytes > kMaxRowBufferBytes) return Fail("rows too large");
    rowBuffers.assign(static_cast<std::size_t>(planes),
                      std::vector<std::uint8_t>(static_cast<std::size_t>(lineBytes)));
    nextRows.assign(static_cast<std::size_t>(planes), 0);
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
    // Every plane gets its own handle: alternating planes on one handle would
    // restart the strip decoder for every row.
    for (int plane = 1; plane < planes; ++plane) {
      TiffHandle handle = OpenHandle();
      if (!handle)
        return FailWithLibrary("cannot reopen the file for plane " + std::to_string(plane));
      handles.push_back(std::move(handle));
    }
  }
  samples.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels));
  return true;
}

bool TiffRowReader::State::BuildColours(std::uint16_t photometric) {
  const int bits = bitsPerSample;
  const std::size_t entries = std::size_t{1} << bits;
  std::vector<std::uint32_t> colours(entries);
  if (photometric == PHOTOMETRIC_PALETTE) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif(), TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) {
      return Fail("palette picture without a ColorMap");
    }
    // Old writers stored 8-bit values in the 16-bit map; a map entirely
    // below 256 is taken as it stands.
    bool eightBit = true;
    for (std::size_t i = 0; i < entries && eightBit; ++i) {
      eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    }
    auto to8 = [eightBit](std::uint16_t v) -> std::uint32_t {
      return eightBit ? v : v * 255u / 65535u;
    };
    for (std::size_t i = 0; i < entries; ++i) {
      colours[i] = (to8(red[i]) << 16) | (to8(green[i]) << 8) | to8(blue[i]);
    }
  } else {
    const bool reversed = photometric == PHOTOMETRIC_MINISWHITE;
    for (std::size_t i = 0; i < entries; ++i) {
      std::uint8_t level = ScaleTo8(static_cast<unsigned>(i), bits);
      colours[i] = Grey(reversed ? 255 - level : level);
    }
  }
  if (kind == Kind::kLookup) {
    lookup = std::move(colours);
    return true;
  }
  palette.assign(std::size_t{1} << outBits, 0);
  if (bits == 16) {
    // A 16-bit grey value becomes its 8-bit level; the palette is the ramp.
    const bool reversed = photometric == PHOTOMETRIC_MINISWHITE;
    for (unsigned i = 0; i < 256; ++i)
      palette[i] = Grey(static_cast<std::uint8_t>(reversed ? 255 - i : i));
  } else {
    std::copy(colours.begin(), colours.end(), palette.begin());
  }
  return true;
}

bool TiffRowReader::State::SetUpRgba() {
  TIFF* t = tif();
  char message[1024] = "";
  if (!TIFFRGBAImageOK(t, message)) return Fail(message);
  if (!TIFFRGBAImageBegin(&rgba, t, 1, message)) return Fail(message);
  rgbaStarted = true;
  // Rows are delivered in stored order, as the native routes do: the
  // Orientation tag is not applied.
  rgba.req_orientation = ORIENTATION_TOPLEFT;
  rgba.orientation = ORIENTATION_TOPLEFT;
  route = Route::kRgba;
  alpha = rgba.alpha != 0;
  outBits = alpha ? 32 : 24;
  if (TIFFIsTiled(t)) {
    if (!TIFFGetField(t, TIFFTAG_TILELENGTH, &bandRows)) bandRows = 0;
  } else {
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &bandRows);
  }
  if (bandRows == 0) return Fail("bad strip or tile length");
  bandRows = std::min(bandRows, height);
  if (std::uint64_t{bandRows} * width * 4 > kMaxBandBytes) return Fail("strips too large");
  rgbaBand.resize(std::size_t{bandRows} * width);
  return true;
}

// Most codecs cannot skip rows inside a strip, so skipped rows are decoded
// and dropped; a row in a later strip starts that strip afresh.
bool TiffRowReader::State::ReadScanline(std::size_t plane, std::uint32_t row, std::uint8_t* into) {
  if (!into) into = rowBuffers[plane].data();
  std::uint32_t& next = nextRows[plane];
  std::uint32_t first = next;
  if (row / rowsPerStrip != next / rowsPerStrip) first = row - row % rowsPerStrip;
  for (std::uint32_t r = first; r <= row; ++r) {
    if (TIFFReadScanline(handles[plane].get(), into, r,
                         static_cast<std::uint16_t>(plane)) < 0) {
      return false;
    }
  }
  next = row + 1;
  return true;
}

bool TiffRowReader::State::FetchNative(std::uint32_t row) {
  const int bits = bitsPerSample;
  const std::size_t n = static_cast<std::size_t>(channels);
  switch (route) {
    case Route::kStrips: {
      if (!ReadScanline(0, row)) return false;
      const std::uint8_t* line = rowBuffers[0].data();
      for (std::uint32_t x = 0; x < width; ++x) {
        for (std::size_t c = 0; c < n; ++c) {
          samples[x * n + c] = static_cast<std::uint16_t>(
              SampleAt(line, std::uint64_t{x} * samplesPerPixel + c, bits));
        }
      }
      return true;
    }
    case Route::kPlanes:
      for (std::size_t c = 0; c < n; ++c) {
        if (!ReadScanline(c, row)) return false;
        const std::uint8_t* line = rowBuffers[c].data();
        for (std::uint32_t x = 0; x < width; ++x) {
          samples[x * n + c] = static_cast<std::uint16_t>(SampleAt(line, x, bits));
        }
      }
      return true;
    case Route::kTiles: {
      std::int64_t band = row / tileLength;
      if (band != currentBand) {
        currentBand = -1;
        for (std::size_t plane = 0; plane < bands.size(); ++plane) {
          for (std::uint32_t across = 0; across < tilesAcross; ++across) {
            std::uint8_t* tile = bands[plane].data() + across * tileBytes;
            if (TIFFReadTile(tif(), tile, across * tileWidth,
                             static_cast<std::uint32_t>(band) * tileLength, 0,
                             static_cast<std::uint16_t>(plane)) < 0) {
              return false;
            }
          }
        }
        currentBand = band;
      }
      const std::uint64_t rowOffset = (row % tileLength) * tileRowBytes;
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint64_t tileStart = (x / tileWidth) * tileBytes + rowOffset;
        const std::uint32_t column = x % tileWidth;
        for (std::size_t c = 0; c < n; ++c) {
          unsigned value = separatePlanes
                               ? SampleAt(bands[c].data() + tileStart, column, bits)
                               : SampleAt(bands[0].data() + tileStart,
                                          std::uint64_t{column} * samplesPerPixel + c, bits);
          samples[x * n + c] = static_cast<std::uint16_t>(value);
        }
      }
      return true;
    }
    case Route::kRgba:
      break;
  }
  return false;
}

void TiffRowReader::State::ConvertNative(std::uint8_t* out) const {
  const int bits = bitsPerSample;
  const std::size_t n = static_cast<std::size_t>(channels);
  const std::uint16_t* s = samples.data();
  switch (kind) {
    case Kind::kIndexed:
      if (outBits == 1) {
        std::memset(out, 0, BitsToBytes(width));
        for (std::uint32_t x = 0; x < width; ++x) {
          if (s[x]) out[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
        }
      } else if (outBits == 4) {
        std::memset(out, 0, BitsToBytes(std::uint64_t{width} * 4));
        for (std::uint32_t x = 0; x < width; ++x) {
          out[x >> 1] |= static_cast<std::uint8_t>((x & 1) ? s[x] : s[x] << 4);
        }
      } else {
        for (std::uint32_t x = 0; x < width; ++x) {
          out[x] = bits == 16 ? ScaleTo8(s[x], 16) : static_cast<std::uint8_t>(s[x]);
        }
      }
      return;
    case Kind::kLookup:
      for (std::uint32_t x = 0; x < width; ++x) {
        std::uint32_t colour = lookup[s[x * n]];
        *out++ = static_cast<std::uint8_t>(colour);
        *out++ = static_cast<std::uint8_t>(colour >> 8);
        *out++ = static_cast<std::uint8_t>(colour >> 16);
        if (alpha) *out++ = ScaleTo8(s[x * n + 1], bits);
      }
      return;
    case Kind::kRgb:
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint16_t* p = s + x * n;
        *out++ = ScaleTo8(p[2], bits);
        *out++ = ScaleTo8(p[1], bits);
        *out++ = ScaleTo8(p[0], bits);
        if (alpha) *out++ = ScaleTo8(p[3], bits);
      }
      return;
    case Kind::kCmyk:
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint16_t* p = s + x * n;
        *out++ = ScaleTo8(p[2], bits);  // yellow
        *out++ = ScaleTo8(p[1], bits);  // magenta
        *out++ = ScaleTo8(p[0], bits);  // cyan
        *out++ = ScaleTo8(p[3], bits);  // black
      }
      return;
  }
}

bool TiffRowReader::State::FetchRgbaBand(std::uint32_t row) {
  std::int64_t band = row / bandRows;
  if (band == currentBand) return true;
  currentBand = -1;
  std::uint32_t first = static_cast<std::uint32_t>(band) * bandRows;
  std::uint32_t rows = std::min(bandRows, height - first);
  rgba.row_offset = static_cast<int>(first);
  rgba.col_offset = 0;
  if (!TIFFRGBAImageGet(&rgba, rgbaBand.data(), width, rows)) return false;
  currentBand = band;
  return true;
}

void TiffRowReader::State::ConvertRgba(std::uint32_t row, std::uint8_t* out) const {
  const std::uint32_t* pixel = rgbaBand.data() + std::size_t{row % bandRows} * width;
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint32_t abgr = pixel[x];
    *out++ = static_cast<std::uint8_t>(TIFFGetB(abgr));
    *out++ = static_cast<std::uint8_t>(TIFFGetG(abgr));
    *out++ = static_cast<std::uint8_t>(TIFFGetR(abgr));
    if (alpha) *out++ = static_cast<std::uint8_t>(TIFFGetA(abgr));
  }
}

TiffRowReader::TiffRowReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
TiffRowReader::~TiffRowReader() = default;

std::unique_ptr<TiffRowReader> TiffRowReader::Open(const std::string& path, std::string& error) {
  auto state = std::make_unique<State>();
  state->path = path;
  return Finish(std::move(state), error);
}

std::unique_ptr<TiffRowReader> TiffRowReader::OpenMemory(std::span<const std::uint8_t> bytes,
                                                         std::string& error) {
  auto state = std::make_unique<State>();
  state->memory = bytes;
  state->fromMemory = true;
  return Finish(std::move(state), error);
}

std::unique_ptr<TiffRowReader> TiffRowReader::Finish(std::unique_ptr<State> state,
                                                     std::string& error) {
  error.clear();
  TiffHandle handle = state->OpenHandle();
  if (!handle) {
    error = state->sink.firstError.empty() ? "cannot open the TIFF file" : state->sink.firstError;
    return nullptr;
  }
  state->handles.push_back(std::move(handle));
  if (!state->Describe()) {
    error = state->error;
    return nullptr;
  }
  state->error.clear();
  return std::unique_ptr<TiffRowReader>(new TiffRowReader(std::move(state)));
}

int TiffRowReader::width() const {
  return static_cast<int>(state_->width);
}
int TiffRowReader::height() const {
  return static_cast<int>(state_->height);
}
int TiffRowReader::bitsPerPixel() const {
  return state_->outBits;
}
bool TiffRowReader::isCmyk() const {
  return state_->cmyk;
}
bool TiffRowReader::hasAlpha() const {
  return state_->alpha;
}
const std::vector<std::uint32_t>& TiffRowReader::palette() const {
  return state_->palette;
}
const std::string& TiffRowReader::error() const {
  return state_->error;
}

std::size_t TiffRowReader::rowBytes() const {
  return static_cast<std::size_t>(BitsToBytes(std::uint64_t{state_->width} * state_->outBits));
}

bool TiffRowReader::OfferRedFirstRows() {
  State& s = *state_;
  if (s.lastRow >= 0) return s.redFirst;  // rows already delivered keep their order
  // libtiff writes a whole scanline, which must not be longer than the
  // caller's row.
  s.redFirst = s.StoresPackedRows() &&
               s.rowBuffers.front().size() == std::size_t{s.width} * s.samplesPerPixel;
  return s.redFirst;
}

bool TiffRowReader::ReadRow(int row, std::uint8_t* out) {
  State& s = *state_;
  if (s.broken || row < 0 || static_cast<std::uint32_t>(row) >= s.height || row <= s.lastRow) {
    return false;
  }
  s.lastRow = row;
  const auto r = static_cast<std::uint32_t>(row);
  bool ok;
  if (s.route == Route::kRgba) {
    ok = s.FetchRgbaBand(r);
    if (ok) s.ConvertRgba(r, out);
  } else if (s.redFirst) {
    ok = s.ReadScanline(0, r, out);
  } else if (s.StoresPackedRows()) {
    // The common case, 8-bit RGB or CMYK in strips, goes straight from
    // libtiff's row to ours: only bytes 0 and 2 change places.
    ok = s.ReadScanline(0, r);
    if (ok) {
      const std::uint8_t* in = s.rowBuffers[0].data();
      // Loops of a fixed pixel size, so the compiler can move many pixels
      // per instruction: this runs for every row of every streamed input.
      if (s.samplesPerPixel == 3) {
        for (std::uint32_t x = 0; x < s.width; ++x, in += 3, out += 3) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
        }
      } else {
        static_assert(std::endian::native == std::endian::little,
                      "the swap below names bytes 0 and 2 of a little-endian word");
        for (std::uint32_t x = 0; x < s.width; ++x, in += 4, out += 4) {
          std::uint32_t v;
          std::memcpy(&v, in, 4);
          v = SwapBytes0And2(v);
          std::memcpy(out, &v, 4);
        }
      }
    }
  } else {
    ok = s.FetchNative(r);
    if (ok) s.ConvertNative(out);
  }
  if (!ok) {
    s.broken = true;
    s.FailWithLibrary("cannot read row " + std::to_string(row));
  }
  return ok;
}

}  // namespace vexa::image
