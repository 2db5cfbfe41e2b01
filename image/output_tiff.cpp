// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/output_tiff.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

namespace vexa::image {
namespace {

constexpr double kCmPerInch = 2.54;

int KeepMessage(TIFF*, void* userData, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  auto* sink = static_cast<std::string*>(userData);
  *sink = module && *module ? std::string(module) + ": " + text : std::string(text);
  return 1;  // handled: libtiff's default handler would print to stderr
}

int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// The folder of `path` as a prefix to put a file name after ("" for the
// current folder), so the temporary file lands on the destination's file
// system and the final rename cannot cross devices.
std::string FolderPrefix(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Creates a new file beside `destination` that nobody else can be using.
int CreateTemporary(const std::string& destination, std::string& name) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::string folder = FolderPrefix(destination);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char unique[32];
    std::snprintf(unique, sizeof unique, ".vexa-%012llx.tmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    name = folder + unique;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename itself durable; a folder that cannot be synced (some file
// systems refuse) leaves the file written, so this is best effort.
void SyncFolder(const std::string& path) {
  std::string folder = FolderPrefix(path);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

double Resolve(double argument, bool resampleOutput, double resamplePpi, bool metricUnits,
               int boost, double lineScreen) {
  if (!(argument < 0)) return argument;  // NaN stays too
  const double unit = metricUnits ? kCmPerInch : 1.0;
  if (resampleOutput) return resamplePpi * unit;
  return -argument * boost * lineScreen * unit;
}

}  // namespace

std::string SoftwareText() {
  char text[64];
  std::snprintf(text, sizeof text, "%s %s", kSoftwareName, kSoftwareVersion);
  return text;
}

Resolutions ResolveResolutions(double xArgument, double yArgument, bool resampleOutput,
                               double resamplePpi, bool metricUnits, int boost, double lineScreen,
                               double lineScreenY) {
  return {Resolve(xArgument, resampleOutput, resamplePpi, metricUnits, boost, lineScreen),
          Resolve(yArgument, resampleOutput, resamplePpi, metricUnits, boost, lineScreenY)};
}

std::uint32_t RowsPerStrip(std::int64_t width, int bits) {
  const std::int64_t rowBytes = ((width * bits + 15) / 8) & ~std::int64_t{1};
  if (rowBytes <= 0) return 8;
  const std::int64_t rows = (8192 / rowBytes + 7) & ~std::int64_t{7};
  return static_cast<std::uint32_t>(std::max<std::int64_t>(rows, 8));
}

OutputTiff::OutputTiff() = default;

OutputTiff::~OutputTiff() {
  Abandon();
}

void OutputTiff::Abandon() {
  if (tif_) {
    TIFFClose(tif_);
    tif_ = nullptr;
  }
  if (!temporaryName_.empty()) {
    ::unlink(temporaryName_.c_str());
    temporaryName_.clear();
  }
  image_.FreeBuffers();
  scanline_.clear();
  scanline_.shrink_to_fit();
}

int OutputTiff::Fail(std::string message) {
  lastError_ = std::move(message);
  image_.failed = 1;
  return 1;
}

int OutputTiff::Open(platform::Platform& platform, platform::Owner owner, const std::string& name,
                     const OutputFormat& format) {
  if (!name.empty()) return Open(name, format);
  return OpenWithDialog(platform, owner, format);
}

int OutputTiff::OpenWithDialog(platform::Platform& platform, platform::Owner owner,
                               const OutputFormat& format) {
  // Whatever was open before is given up, even when the dialog is cancelled.
  Abandon();
  image_.Release();
  image_.fileName.clear();
  lastError_.clear();
  platform::FileRequest request;
  request.filterId = kTiffSaveFilterId;
  request.defaultExtension = "tif";
  request.confirmOverwrite = true;
  std::optional<std::string> chosen = platform.AskSaveFileName(owner, request);
  if (!chosen || chosen->empty()) return 1;
  return Open(*chosen, format);
}

int OutputTiff::Open(const std::string& name, const OutputFormat& format) {
  Abandon();
  image_.Release();
  lastError_.clear();
  libtiffMessage_.clear();
  image_.fileName = name;
  image_.currentRow = 0;

  const int bits = format.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    return Fail("cannot write " + std::to_string(bits) + "-bit pictures");
  }
  if (format.width <= 0 || format.height <= 0) {
    return Fail("cannot write a picture of " + std::to_string(format.width) + " x " +
                std::to_string(format.height) + " pixels");
  }
  if (name.empty()) return Fail("no file name");

  // One row of pixels, and libtiff's copy of it with room to spare.
  int created = format.palette.empty() ? image_.Create(format.width, 1, bits)
                                       : image_.Create(format.width, 1, bits, format.palette);
  if (created != 0) return Fail("out of memory for a row of " + std::to_string(format.width));
  image_.height = format.height;
  image_.currentRow = 0;
  if (bits == 32 && format.rgbAlpha) {
    image_.isCmyk = 0;
    image_.hasExtraChannel = 1;
  }
  image_.Lock();
  scanline_.assign(image_.rowStride() + 1024, 0);

  int fd = CreateTemporary(name, temporaryName_);
  if (fd < 0) {
    std::string error = SystemError("cannot create a file beside " + name);
    temporaryName_.clear();
    return Fail(error);
  }
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (options) {
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepMessage, &libtiffMessage_);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreMessage, nullptr);
  }
  // libtiff names the file in its messages: the destination means something to a person.
  tif_ = TIFFFdOpenExt(fd, name.c_str(), "w", options.get());
  if (!tif_) {
    ::close(fd);  // libtiff owns the descriptor only once the open succeeded
    std::string error = "TIFFOpen failed for " + name + ": " + libtiffMessage_;
    Abandon();
    return Fail(error);
  }
  if (SetTags(format) != 0) {
    std::string error = lastError_;
    Abandon();
    return Fail(error);
  }
  return 0;
}

int OutputTiff::SetTags(const OutputFormat& format) {
  const int bits = format.bits;
  const std::uint16_t bitsPerSample = static_cast<std::uint16_t>(bits > 8 ? 8 : bits);
  const std::uint16_t samples = bits == 24 ? 3 : bits == 32 ? 4 : 1;
  // 1- and 8-bit pictures go out as grey (min-is-black) and 4-bit ones with
  // their palette; the colour map is written for 8-bit pictures as well.
  const std::uint16_t photometric = bits == 4    ? PHOTOMETRIC_PALETTE
                                    : bits == 24 ? PHOTOMETRIC_RGB
                                    : bits == 32 ? (format.rgbAlpha ? PHOTOMETRIC_RGB
                                                                    : PHOTOMETRIC_SEPARATED)
                                                 : PHOTOMETRIC_MINISBLACK;
  const std::string software = SoftwareText();

  struct Step {
    const char* name;
    int ok;
  };
  const Step steps[] = {
      {"ImageWidth",
       TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(format.width))},
      {"ImageLength",
       TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(format.height))},
      {"BitsPerSample", TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, bitsPerSample)},
      {"Orientation", TIFFSetField(tif_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)},
      {"Compression", TIFFSetField(tif_, TIFFTAG_COMPRESSION,
                                   format.compression ? COMPRESSION_LZW : COMPRESSION_NONE)},
      {"Photometric", TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, photometric)},
      {"SamplesPerPixel", TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, samples)},
      {"RowsPerStrip", TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, RowsPerStrip(format.width, bits))},
      {"PlanarConfig", TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)},
      {"XResolution", TIFFSetField(tif_, TIFFTAG_XRESOLUTION, format.xResolution)},
      {"YResolution", TIFFSetField(tif_, TIFFTAG_YRESOLUTION, format.yResolution)},
      {"Software", TIFFSetField(tif_, TIFFTAG_SOFTWARE, software.c_str())},
      {"Artist", TIFFSetField(tif_, TIFFTAG_ARTIST, format.record.c_str())},
  };
  for (const Step& step : steps) {
    if (!step.ok) {
      lastError_ = std::string("TIFFSetField ") + step.name + " failed: " + libtiffMessage_;
      return 1;
    }
  }

  if (bits == 32 && format.rgbAlpha) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    if (!TIFFSetField(tif_, TIFFTAG_EXTRASAMPLES, 1, extra)) {
      lastError_ = "TIFFSetField ExtraSamples failed: " + libtiffMessage_;
      return 1;
    }
  }
  if (bits == 4 || bits == 8) {
    const std::size_t entries = std::size_t{1} << bits;
    std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
    for (std::size_t i = 0; i < entries; ++i) {
      if (format.palette.empty()) {
        // Values below 256 mark an 8-bit map to the program's own reader.
        red[i] = green[i] = blue[i] = static_cast<std::uint16_t>(bits == 4 ? i * 16 : i);
      } else if (i < format.palette.size()) {
        const PackedColour c = format.palette[i];
        // × 257 spans 0..65535, so every reader's × 255 ÷ 65535 gives the byte back.
        red[i] = static_cast<std::uint16_t>((c & 0xFF) * 257);
        green[i] = static_cast<std::uint16_t>(((c >> 8) & 0xFF) * 257);
        blue[i] = static_cast<std::uint16_t>(((c >> 16) & 0xFF) * 257);
      }
    }
    if (!TIFFSetField(tif_, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data())) {
      lastError_ = "TIFFSetField ColorMap failed: " + libtiffMessage_;
      return 1;
    }
  }
  return 0;
}

int OutputTiff::WriteRow() {
  if (!tif_) return Fail("no output is open");
  const int row = image_.currentRow;
  if (row >= image_.height) {
    return Fail("row " + std::to_string(row) + " is beyond the height " +
                std::to_string(image_.height));
  }
  // libtiff only reads the row it is given (8-bit samples, no predictor), so a
  // row already in the file's order goes to it as it is: the engine keeps the
  // row and may write it again.
  std::uint8_t* line = image_.rows();
  if (image_.bitsPerPixel > 8 && !rowsRedFirst_) {
    // Memory holds blue-green-red (and yellow-magenta-cyan-black); the file
    // wants red-green-blue (cyan-magenta-yellow-black).
    line = scanline_.data();
    std::memcpy(line, image_.rows(), image_.rowStride());
    const std::size_t size = (image_.bitsPerPixel + 7) / 8;
    std::uint8_t* p = line;
    for (int x = 0; x < image_.width; ++x, p += size) std::swap(p[0], p[2]);
  }
  libtiffMessage_.clear();
  if (TIFFWriteScanline(tif_, line, static_cast<std::uint32_t>(row), 0) < 0) {
    return Fail("TIFFWriteScanline failed at row " + std::to_string(row) + ": " + libtiffMessage_);
  }
  ++image_.currentRow;
  return 0;
}

int OutputTiff::Close() {
  if (!tif_) return Fail("no output is open");
  if (!failed() && image_.currentRow != image_.height) {
    Fail("only " + std::to_string(image_.currentRow) + " of " + std::to_string(image_.height) +
         " rows were written");
  }
  if (!failed()) {
    libtiffMessage_.clear();
    if (!TIFFFlush(tif_)) {
      Fail("TIFFFlush failed for " + image_.fileName + ": " + libtiffMessage_);
    } else if (::fsync(TIFFFileno(tif_)) != 0) {
      Fail(SystemError("fsync failed for " + image_.fileName));
    }
  }
  if (failed()) {
    Abandon();
    return 1;
  }
  TIFFClose(tif_);
  tif_ = nullptr;
  if (::rename(temporaryName_.c_str(), image_.fileName.c_str()) != 0) {
    std::string error = SystemError("cannot rename the output to " + image_.fileName);
    Abandon();
    return Fail(error);
  }
  temporaryName_.clear();
  SyncFolder(image_.fileName);
  image_.FreeBuffers();
  scanline_.clear();
  scanline_.shrink_to_fit();
  return 0;
}

}  // namespace vexa::image
