// SPDX-License-Identifier: GPL-3.0-or-later
// The direct output: a TIFF written one row at a time by the streaming
// engines, so a picture larger than memory never has to exist whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/replacement_file.h"
#include "image/packed_colour.h"
#include "image/raster_image.h"
#include "image/tiff/tiff_output_stream.h"
#include "platform/platform.h"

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

/// A TIFF file written row by row, strictly in order. The rows go to a new
/// file without a name beside the destination (ReplacementFile), which takes
/// the destination's place only when every row was written and the data
/// reached the disk; a writer that is destroyed, closed early or killed
/// leaves nothing, so a half-written picture never stands under the
/// destination's name. A picture that could pass 4 GiB is written as BigTIFF.
class OutputTiff {
 public:
  OutputTiff();
  /// Abandons an output that was not closed successfully.
  ~OutputTiff();
  OutputTiff(const OutputTiff&) = delete;
  OutputTiff& operator=(const OutputTiff&) = delete;

  /// Opens `name` for writing. Result 0; 1 with failed() set when the format
  /// is not writable, `name` is not a regular file (or a link to one) that
  /// may be replaced, memory or the new file cannot be had, or libtiff
  /// refuses a tag (lastError() says which, and why). Nothing is reported to
  /// a person.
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

  /// Finishes the file: flushed, synced and put in the destination's place.
  /// Result 0 only when all height rows were written without a failure;
  /// otherwise 1 with failed() set, the new data gone and the destination as
  /// it was. Closing a writer that is not open returns 1.
  int Close();
  /// Finishes the file like Close() but leaves it without a name: it goes to
  /// `scratch`, from which it can be read (ReadPath()) and which drops it when
  /// it is dropped. For a picture that is only a step towards the file that
  /// will take the destination's name.
  int CloseInto(ReplacementFile& scratch);

  bool isOpen() const { return stream_.tif() != nullptr; }
  /// Whether the open file is a BigTIFF (chosen by its size).
  bool isBigTiff() const;
  bool failed() const { return image_.failed != 0; }
  /// The next row to be written (0-based); the count of rows written so far.
  int currentRow() const { return image_.currentRow; }
  /// The destination path (empty until a name is known).
  const std::string& fileName() const { return image_.fileName; }
  /// What went wrong last, naming the call, libtiff's own text and the
  /// system's reason ("No space left on device").
  const std::string& lastError() const { return lastError_; }

 private:
  int Fail(std::string message);
  int SetTags(const OutputFormat& format);
  /// Everything written out; 0, or 1 with failed() set and the file dropped.
  int Finish();
  /// Ends the handle and drops the new file.
  void Abandon();

  RasterImage image_;
  std::vector<std::uint8_t> scanline_;
  ReplacementFile file_;
  TiffOutputStream stream_;
  std::string lastError_;
  bool rowsRedFirst_ = false;
};

}  // namespace vexa::image
