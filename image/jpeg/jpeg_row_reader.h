// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a JPEG one row at a time (libjpeg-turbo's scanline interface),
// converted to the packed-bitmap pixel layout exactly as the JPEG plug-in
// converts a whole picture, so a job that streams its JPEG inputs makes the
// same file as one that loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vexa::image {

/// One open JPEG file. Rows are delivered top-down and strictly in increasing
/// order. A single-scan (baseline or extended sequential) file is decoded as
/// rows are asked for, holding about one band of 8 or 16 rows; a multi-scan
/// (progressive) file is taken in whole by libjpeg at the first row, as its
/// coefficients, and only its output is made row by row.
///
/// Delivered layout (the plug-in's): grey pictures become 8-bit indexes into a
/// grey ramp; YCbCr and RGB ones 24-bit blue, green, red; CMYK and YCCK ones
/// 32-bit yellow, magenta, cyan, black, with the inverted values of files
/// carrying Adobe's marker turned back so 0 is always no ink.
class JpegRowReader {
 public:
  ~JpegRowReader();
  JpegRowReader(const JpegRowReader&) = delete;
  JpegRowReader& operator=(const JpegRowReader&) = delete;

  /// Opens `path` (a regular file only: a named pipe is refused, never waited
  /// on) and reads the markers before the first scan. nullptr when the file
  /// cannot be opened, is not a JPEG the plug-in reads (12-bit, lossless, an
  /// unknown colour space, a side of 0 or above 65535 pixels, a picture far
  /// larger than its file could hold) or its header is corrupt; `error` then
  /// holds a one-line reason (libjpeg's own text where it gave one).
  static std::unique_ptr<JpegRowReader> Open(const std::string& path, std::string& error);

  /// Opens a JPEG held in memory. `bytes` is not copied and must outlive the
  /// reader. Failure as for Open (no file size to check a header against).
  static std::unique_ptr<JpegRowReader> OpenMemory(std::span<const std::uint8_t> bytes,
                                                   std::string& error);

  /// Picture size in pixels (1..65535 each).
  int width() const;
  int height() const;
  /// Bits per pixel of the delivered rows: 8, 24 or 32.
  int bitsPerPixel() const;
  /// 32-bit rows hold yellow, magenta, cyan, black.
  bool isCmyk() const;
  /// 256 grey levels (0x00RRGGBB) for 8-bit rows; empty otherwise.
  const std::vector<std::uint32_t>& palette() const;
  /// Bytes ReadRow writes: width × bitsPerPixel / 8.
  std::size_t rowBytes() const;
  /// Whether libjpeg keeps the whole picture's coefficients while rows are
  /// read (a progressive file), so reading by rows saves little memory.
  bool buffersWholePicture() const;

  /// Fills `out` (at least rowBytes() bytes) with picture row `row`, counted
  /// from the top. Rows must be asked for in strictly increasing order; rows
  /// skipped over are decoded and dropped. A row at or above the last one
  /// delivered, or a row outside the picture, returns false. A decoding error
  /// (data that ends early or is missing in the middle, and at the last row a
  /// damaged end of file) returns false, and every later call does too.
  bool ReadRow(int row, std::uint8_t* out);

  /// The last failure's text (libjpeg's message where it gave one); empty
  /// while nothing failed.
  const std::string& error() const;

  struct State;

 private:
  explicit JpegRowReader(std::unique_ptr<State> state);
  static std::unique_ptr<JpegRowReader> Finish(std::unique_ptr<State> state, std::string& error);
  std::unique_ptr<State> state_;
};

}  // namespace vexa::image
