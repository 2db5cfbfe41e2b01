// SPDX-License-Identifier: GPL-3.0-or-later
// The direct output: a TIFF written one row at a time by the streaming
// engines, so a picture larger than memory never has to exist whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/packed_colour.h"
#include "image/raster_image.h"
#include "platform/platform.h"

typedef struct tiff TIFF;

namespace vexa::image {

/// The program name and version in the Software tag of every output file.
inline constexpr const char* kSoftwareName = "Vexa";
inline constexpr const char* kSoftwareVersion = "5.0";
/// "Vexa 5.0": the Software text, "%s %s" of the two above.
std::string SoftwareText();

/// Catalogue id of the save dialog's filter, "TIFF Files  (*.tif)".
inline constexpr int kTiffSaveFilterId = 106;

/// What a direct output is opened with.
struct OutputFormat {
  int bits = 24;   ///< 1, 4, 8, 24 or 32 (32 is CMYK); nothing else is written
  int width = 0;   ///< pixels, at least 1
  int height = 0;  ///< rows; Close() succeeds only after exactly this many
  /// Palette of 1- to 8-bit pictures as packed colours (red low). Empty: the
  /// fixed palettes of a blank picture, and a grey ramp in the colour map.
  std::vector<PackedColour> palette;
  double xResolution = 0;  ///< pixels per inch, written as given (see ResolveResolutions)
  double yResolution = 0;
  std::string record;       ///< the processing record, written as the Artist tag
  bool compression = true;  ///< LZW when the "Use Compression" option is on, else none
  /// 32-bit pictures are RGB with alpha (blue, green, red, alpha in memory)
  /// rather than CMYK: written as RGB with an unassociated alpha sample.
  bool rgbAlpha = false;
};

/// Pixels per inch for both axes.
struct Resolutions {
  double x = 0;
  double y = 0;
};

/// Resolution arguments as the engines pass them: a value ≥ 0 (or NaN) is
/// pixels per inch and stays; −k asks for the derived value: the resampling
/// resolution when resampling is on, else k × boost × the line screen (X
/// uses `lineScreen`, Y `lineScreenY`); either × 2.54 with metric units,
/// whose resolutions and line screens are per cm.
Resolutions ResolveResolutions(double xArgument, double yArgument, bool resampleOutput,
                               double resamplePpi, bool metricUnits, int boost, double lineScreen,
                               double lineScreenY);

/// Rows per strip for a row of `width` pixels of `bits` bits: strips of
/// about 8 KB, a multiple of 8 rows, at least 8.
std::uint32_t RowsPerStrip(std::int64_t width, int bits);

/// A TIFF file written row by row, strictly in order. The rows go to a
/// temporary file beside the destination, which replaces the destination only
/// when every row was written and the data reached the disk; a writer that is
/// destroyed or closed early removes it, so a half-written picture never
/// stands under the destination's name.
class OutputTiff {
 public:
  OutputTiff();
  /// Abandons an output that was not closed successfully.
  ~OutputTiff();
  OutputTiff(const OutputTiff&) = delete;
  OutputTiff& operator=(const OutputTiff&) = delete;

  /// Opens `name` for writing. Result 0; 1 with failed() set when the format
  /// is not writable, memory or the temporary file cannot be had, or libtiff
  /// refuses a tag (lastError() says which). Nothing is reported to a person.
  int Open(const std::string& name, const OutputFormat& format);
  /// The same; an empty `name` asks for one with the save dialog (filter
  /// 106, extension "tif", overwrite prompt). Cancel: result 1, failed() clear.
  int Open(platform::Platform& platform, platform::Owner owner, const std::string& name,
           const OutputFormat& format);
  /// Always asks for the name with the save dialog, then as Open.
  int OpenWithDialog(platform::Platform& platform, platform::Owner owner,
                     const OutputFormat& format);

  /// The one-row picture the engines fill before each WriteRow(); locked.
  RasterImage& image() { return image_; }
  /// Stores `value` at column `x` of the row being built.
  void SetPixel(int x, PackedColour value) { image_.SetPixelInRow(x, value); }

  /// Writes the built row as row currentRow() and moves to the next. Result
  /// 0; 1 with failed() set when nothing is open, every row is already
  /// written, or libtiff fails ("TIFFWriteScanline failed at row N: ...").
  int WriteRow();
  /// Lets the engine build 24- and 32-bit rows as the file stores them (red or
  /// cyan first, bytes 0 and 2 exchanged against the packed layout), which
  /// spares WriteRow its pass over every row. SetPixel then takes values in
  /// that order too.
  void TakeRowsRedFirst() { rowsRedFirst_ = true; }

  /// Finishes the file: flushed, synced, closed and renamed over the
  /// destination. Result 0 only when all height rows were written without a
  /// failure; otherwise 1 with failed() set and the temporary file removed.
  /// Closing a writer that is not open returns 1.
  int Close();

  bool isOpen() const { return tif_ != nullptr; }
  bool failed() const { return image_.failed != 0; }
  /// The next row to be written (0-based); the count of rows written so far.
  int currentRow() const { return image_.currentRow; }
  /// The destination path (empty until a name is known).
  const std::string& fileName() const { return image_.fileName; }
  /// What went wrong last, naming the call and libtiff's own text.
  const std::string& lastError() const { return lastError_; }

 private:
  int Fail(std::string message);
  int SetTags(const OutputFormat& format);
  /// Closes the handle and removes the temporary file.
  void Abandon();

  RasterImage image_;
  std::vector<std::uint8_t> scanline_;
  TIFF* tif_ = nullptr;
  std::string temporaryName_;
  std::string libtiffMessage_;  ///< written by libtiff's handler for this handle
  std::string lastError_;
  bool rowsRedFirst_ = false;
};

}  // namespace vexa::image
