// SPDX-License-Identifier: GPL-3.0-or-later
// The one face RasterImage sees of an input read one row at a time, whatever
// library reads the file (libtiff for TIFF, libpng for PNG, libjpeg for JPEG).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/file_type.h"

namespace vexa::image {

/// An open picture file delivering top-down rows in the packed-bitmap pixel
/// layout (the layout the format's plug-in gives a whole picture).
class RowReader {
 public:
  virtual ~RowReader() = default;

  /// Picture size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// Bits per pixel of the delivered rows: 1, 4, 8, 24 or 32.
  virtual int bitsPerPixel() const = 0;
  /// 32-bit rows hold yellow, magenta, cyan, black (else blue, green, red, alpha).
  virtual bool isCmyk() const = 0;
  /// Palette of 1-, 4- and 8-bit rows, 2^bits entries of 0x00RRGGBB; empty
  /// for deeper rows.
  virtual const std::vector<std::uint32_t>& palette() const = 0;
  /// Fills `out` (at least (width × bitsPerPixel + 7) / 8 bytes) with row
  /// `row`. Rows go strictly forward; false for a row at or above the last
  /// one delivered, outside the picture, or on a read error, after which
  /// every call fails.
  virtual bool ReadRow(int row, std::uint8_t* out) = 0;
  /// Asks for 24- and 32-bit rows in the order the file stores them, bytes 0
  /// and 2 of every pixel exchanged against the layout above (red or cyan
  /// first), where that spares the reader a pass over every row. True when
  /// rows will come that way; after the first ReadRow the order stays.
  virtual bool OfferRedFirstRows() { return false; }
  /// Whether the library holds the whole picture in some form while rows are
  /// read (a progressive JPEG's coefficients), so reading by rows saves little.
  virtual bool buffersWholePicture() const { return false; }
};

/// Opens `path` to be read by rows: a TIFF file, a PNG that is not
/// interlaced, or a JPEG. nullptr for any other kind, or when the file's
/// reader refuses it; `error` then says why. A PNG or JPEG refused here may
/// still load whole through its plug-in.
std::unique_ptr<RowReader> OpenRowReader(FileType type, const std::string& path,
                                         std::string& error);

/// Whether OpenStream would read `path` by rows, holding one row of it: every
/// TIFF name (a TIFF that cannot be opened fails either way), a PNG the row
/// reader accepts and a single-scan JPEG it accepts (their headers are read to
/// know). A progressive JPEG is read by rows too, but libjpeg holds its whole
/// picture as coefficients meanwhile, so it does not count as one row.
bool StreamsByRows(FileType type, const std::string& path);

}  // namespace vexa::image
