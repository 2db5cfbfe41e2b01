// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/output_tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vexa::image {
namespace {

// Multiplies a per-cm figure into a per-inch one: 40 per cm × 2.54 gives 101.6 pixels per inch.
constexpr double kCmPerInch = 2.54;

// A negative argument −k picks the derived value. With resampling on it is resamplePpi alone and k
// is ignored; otherwise it is k × boost × lineScreen. Example: −2 with boost 2 and a line screen
// of 60 per inch gives 240; metric, −1 with boost 1 and 24 per cm gives 24 × 2.54 = 60.96.
double Resolve(double argument, bool resampleOutput, double resamplePpi, bool metricUnits,
               int boost, double lineScreen) {
  // Negative zero stays as well, since −0.0 < 0 is false.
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
  // Both axes share the resampling and unit choice and differ only in line screen, so with
  // resampling on, two negative arguments give equal X and Y.
  return {Resolve(xArgument, resampleOutput, resamplePpi, metricUnits, boost, lineScreen),
          Resolve(yArgument, resampleOutput, resamplePpi, metricUnits, boost, lineScreenY)};
}

std::uint32_t RowsPerStrip(std::int64_t width, int bits) {
  // The row's bytes rounded up to an even count: 1000 pixels × 24 bits gives (24000 + 15) / 8 =
  // 3001, which is cleared to 3000.
  const std::int64_t rowBytes = ((width * bits + 15) / 8) & ~std::int64_t{1};
  // A width of 0 or less gives no row size to divide by, so the minimum is returned.
  if (rowBytes <= 0) return 8;
  // For a 3000-byte row, 8192 / 3000 = 2, which rounds up to 8 rows; a 100-byte row gives 81,
  // which rounds up to 88. A row over 8192 bytes gives 0 here, and the floor below lifts it to 8.
  const std::int64_t rows = (8192 / rowBytes + 7) & ~std::int64_t{7};
  return static_cast<std::uint32_t>(std::max<std::int64_t>(rows, 8));
}

OutputTiff::OutputTiff() = default;

OutputTiff::~OutputTiff() {
  Abandon();
}

// The stream goes first because it was opened on file_'s descriptor; then the new file is dropped
// and the one-row buffers are freed.
void OutputTiff::Abandon() {
  stream_.Abandon();
  file_.Abandon();
  image_.FreeBuffers();
  // clear() alone keeps the capacity; shrink_to_fit asks for the row copy's memory back.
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
  // The name and message are emptied before the dialog, so a cancelled request leaves no earlier
  // name or text behind.
  image_.Release();
  image_.fileName.clear();
  lastError_.clear();
  platform::FileRequest request;
  request.filterId = kTiffSaveFilterId;
  request.defaultExtension = "tif";
  request.confirmOverwrite = true;
  std::optional<std::string> chosen = platform.AskSaveFileName(owner, request);
  // A cancelled or empty choice returns 1 without calling Fail, so lastError() stays empty.
  if (!chosen || chosen->empty()) return 1;
  return Open(*chosen, format);
}

int OutputTiff::Open(const std::string& name, const OutputFormat& format) {
  Abandon();
  image_.Release();
  lastError_.clear();
  image_.fileName = name;
  image_.currentRow = 0;

  const int bits = format.bits;
  // The format is checked before any memory or file is taken, so a refusal leaves nothing to clean
  // up.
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
  // Only one row is allocated whatever the height.
  if (created != 0) return Fail("out of memory for a row of " + std::to_string(format.width));
  // height then holds the picture's full row count rather than the buffer's single row; WriteRow
  // and Finish compare currentRow against it.
  image_.height = format.height;
  image_.currentRow = 0;
  // With rgbAlpha, a 32-bit picture is treated as RGB with an extra fourth channel instead of
  // CMYK, matching the tags SetTags writes.
  if (bits == 32 && format.rgbAlpha) {
    image_.isCmyk = 0;
    image_.hasExtraChannel = 1;
  }
  image_.Lock();
  // WriteRow copies exactly rowStride() bytes into this buffer before exchanging bytes, so it must
  // be at least that long.
  scanline_.assign(image_.rowStride() + 1024, 0);

  if (!file_.Open(name)) {
    std::string error = "cannot write " + file_.error();
    // The text is taken before Abandon, which frees the row buffers made above; Fail then records
    // it.
    Abandon();
    return Fail(error);
  }
  const std::string software = SoftwareText();
  // BigTIFF is chosen before the file is begun, because stream_.Open takes the choice. The choice
  // rests on the size, strip rows, compression and the lengths of the two text tags.
  const bool bigTiff = NeedsBigTiff(
      static_cast<std::uint64_t>(format.width), static_cast<std::uint64_t>(format.height), bits,
      format.compression, RowsPerStrip(format.width, bits), format.record.size() + software.size());
  // libtiff names the file in its messages: the destination means something to a person.
  if (!stream_.Open(file_.fd(), name, bigTiff)) {
    std::string error = stream_.Describe("TIFFOpen failed for " + name);
    Abandon();
    return Fail(error);
  }
  // SetTags sets lastError_ but not the failed flag; the text is copied, the output abandoned, and
  // Fail sets both.
  if (SetTags(format) != 0) {
    std::string error = lastError_;
    Abandon();
    return Fail(error);
  }
  return 0;
}

bool OutputTiff::isBigTiff() const {
  return stream_.tif() && TIFFIsBigTIFF(stream_.tif());
}

int OutputTiff::SetTags(const OutputFormat& format) {
  TIFF* const tif = stream_.tif();
  const int bits = format.bits;
  // 24- and 32-bit pictures are 3 or 4 samples of 8 bits; lower depths are one sample of that many
  // bits.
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
  // Every TIFFSetField call runs, in this order, while the array is built, and only then are the
  // results checked. A tag is therefore still set after an earlier one has failed.
  const Step steps[] = {
      {"ImageWidth",
       TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(format.width))},
      {"ImageLength",
       TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(format.height))},
      {"BitsPerSample", TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample)},
      {"Orientation", TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)},
      {"Compression", TIFFSetField(tif, TIFFTAG_COMPRESSION,
                                   format.compression ? COMPRESSION_LZW : COMPRESSION_NONE)},
      {"Photometric", TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric)},
      {"SamplesPerPixel", TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples)},
      {"RowsPerStrip", TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, RowsPerStrip(format.width, bits))},
      {"PlanarConfig", TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)},
      {"XResolution", TIFFSetField(tif, TIFFTAG_XRESOLUTION, format.xResolution)},
      {"YResolution", TIFFSetField(tif, TIFFTAG_YRESOLUTION, format.yResolution)},
      {"Software", TIFFSetField(tif, TIFFTAG_SOFTWARE, software.c_str())},
      {"Artist", TIFFSetField(tif, TIFFTAG_ARTIST, format.record.c_str())},
  };
  for (const Step& step : steps) {
    if (!step.ok) {
      lastError_ = stream_.Describe(std::string("TIFFSetField ") + step.name + " failed");
      return 1;
    }
  }

  if (bits == 32 && format.rgbAlpha) {
    // One extra sample, marked as unassociated alpha: the fourth byte is alpha that is not
    // multiplied into the colour.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    if (!TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra)) {
      lastError_ = stream_.Describe("TIFFSetField ExtraSamples failed");
      return 1;
    }
  }
  // 4- and 8-bit pictures get a 16- or 256-entry colour map; 1-bit pictures get none.
  if (bits == 4 || bits == 8) {
    const std::size_t entries = std::size_t{1} << bits;
    std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
    // Without a palette the map is a grey ramp: 4-bit entry 15 gives 240, and 8-bit entry 200
    // gives 200. With a palette, entries past its length stay 0 from the vectors' initialisation.
    for (std::size_t i = 0; i < entries; ++i) {
      if (format.palette.empty()) {
        // Values below 256 mark an 8-bit map to the program's own reader.
        red[i] = green[i] = blue[i] = static_cast<std::uint16_t>(bits == 4 ? i * 16 : i);
      } else if (i < format.palette.size()) {
        // Red is the packed colour's low byte and blue is bits 16-23; a byte of 0x80 becomes 128 ×
        // 257 = 32896.
        const PackedColour c = format.palette[i];
        // × 257 spans 0..65535, so every reader's × 255 ÷ 65535 gives the byte back.
        red[i] = static_cast<std::uint16_t>((c & 0xFF) * 257);
        green[i] = static_cast<std::uint16_t>(((c >> 8) & 0xFF) * 257);
        blue[i] = static_cast<std::uint16_t>(((c >> 16) & 0xFF) * 257);
      }
    }
    if (!TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data())) {
      lastError_ = stream_.Describe("TIFFSetField ColorMap failed");
      return 1;
    }
  }
  return 0;
}

int OutputTiff::WriteRow() {
  if (!isOpen()) return Fail("no output is open");
  const int row = image_.currentRow;
  // This is checked before writing, so an extra row fails without moving currentRow.
  if (row >= image_.height) {
    return Fail("row " + std::to_string(row) + " is beyond the height " +
                std::to_string(image_.height));
  }
  // libtiff only reads the row it is given (8-bit samples, no predictor), so a
  // row already in the file's order goes to it as it is: the engine keeps the
  // row and may write it again.
  std::uint8_t* line = image_.rows();
  // Only 24- and 32-bit rows are reordered. With rgbAlpha, blue-green-red-alpha becomes
  // red-green-blue-alpha, and alpha stays in byte 3.
  if (image_.bitsPerPixel > 8 && !rowsRedFirst_) {
    // Memory holds blue-green-red (and yellow-magenta-cyan-black); the file
    // wants red-green-blue (cyan-magenta-yellow-black).
    line = scanline_.data();
    // The copy leaves the image's row untouched for the engine.
    std::memcpy(line, image_.rows(), image_.rowStride());
    const std::size_t size = (image_.bitsPerPixel + 7) / 8;
    std::uint8_t* p = line;
    for (int x = 0; x < image_.width; ++x, p += size) std::swap(p[0], p[2]);
  }
  // Sample 0 carries every channel, because the file uses contiguous planar configuration.
  if (TIFFWriteScanline(stream_.tif(), line, static_cast<std::uint32_t>(row), 0) < 0) {
    return Fail(stream_.Describe("TIFFWriteScanline failed at row " + std::to_string(row) + " of " +
                                 image_.fileName));
  }
  // currentRow moves only after libtiff accepts the row, so a failed row is not counted.
  ++image_.currentRow;
  return 0;
}

int OutputTiff::Finish() {
  if (!isOpen()) return Fail("no output is open");
  // An earlier failure keeps its own message instead of being replaced by the row count.
  if (!failed() && image_.currentRow != image_.height) {
    Fail("only " + std::to_string(image_.currentRow) + " of " + std::to_string(image_.height) +
         " rows were written");
  }
  // The last strip and the directory go out here: a full disk may show now.
  if (!failed() && !stream_.Close()) {
    Fail(stream_.Describe("cannot finish " + image_.fileName));
  }
  if (failed()) {
    Abandon();
    return 1;
  }
  // On success the buffers go, but file_ still holds the finished file for Close to commit or for
  // CloseInto to hand over.
  image_.FreeBuffers();
  scanline_.clear();
  scanline_.shrink_to_fit();
  return 0;
}

int OutputTiff::Close() {
  if (Finish() != 0) return 1;
  // Commit is the step that puts the file under the destination's name; if it fails, the output is
  // abandoned like any other failure.
  if (!file_.Commit()) {
    std::string error = "cannot write " + file_.error();
    Abandon();
    return Fail(error);
  }
  return 0;
}

int OutputTiff::CloseInto(ReplacementFile& scratch) {
  if (Finish() != 0) return 1;
  // The finished file moves to scratch without Commit, so here it never takes the destination's
  // name.
  scratch = std::move(file_);
  return 0;
}

}  // namespace vexa::image
