// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the first picture of a TIFF file one row at a time, already converted
// to the packed-bitmap pixel layout. Both the whole-picture TIFF plug-in and
// the streaming input use it, so a file reads the same either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vexa::image {

/// One open TIFF file, first directory only. Rows are delivered top-down and
/// strictly in increasing order; the reader keeps at most one decoded band
/// (one row for striped files it reads natively, one strip or one row of
/// tiles otherwise), never the whole picture.
///
/// Delivered layout: 1-bit rows MSB first, 4-bit rows high nibble first,
/// 8-bit rows one index a byte (all three with palette()); 24-bit rows blue,
/// green, red; 32-bit rows blue, green, red, alpha (hasAlpha()) or yellow,
/// magenta, cyan, black (isCmyk()). Samples of 16 bits are reduced to 8 as
/// value × 255 / 65535 rounded to nearest. 2-bit palette and grey pictures are
/// widened to 4-bit nibbles with their palette entries kept at the same index.
class TiffRowReader {
 public:
  ~TiffRowReader();
  TiffRowReader(const TiffRowReader&) = delete;
  TiffRowReader& operator=(const TiffRowReader&) = delete;

  /// Opens `path`. nullptr when the file cannot be read or its layout is
  /// refused; `error` then holds a one-line reason (libtiff's own message
  /// where it gave one). Nothing is printed.
  static std::unique_ptr<TiffRowReader> Open(const std::string& path, std::string& error);

  /// Opens a TIFF held in memory. `bytes` is not copied and must outlive the
  /// reader. Failure as for Open.
  static std::unique_ptr<TiffRowReader> OpenMemory(std::span<const std::uint8_t> bytes,
                                                   std::string& error);

  /// Picture size in pixels (1..65535 each).
  int width() const;
  int height() const;
  /// Bits per pixel of the delivered rows: 1, 4, 8, 24 or 32.
  int bitsPerPixel() const;
  /// 32-bit rows hold yellow, magenta, cyan, black.
  bool isCmyk() const;
  /// 32-bit rows hold blue, green, red and the file's own alpha, as stored
  /// (associated alpha stays premultiplied).
  bool hasAlpha() const;
  /// Palette of 1-, 4- and 8-bit rows, 2^bits entries of 0x00RRGGBB; empty
  /// for deeper rows. Unused entries (4-bit rows widened from 2-bit) are black.
  const std::vector<std::uint32_t>& palette() const;
  /// Bytes ReadRow writes: (width × bitsPerPixel + 7) / 8.
  std::size_t rowBytes() const;

  /// Fills `out` (at least rowBytes() bytes) with picture row `row`, counted
  /// from the top. Rows must be asked for in strictly increasing order (rows
  /// may be skipped); a row at or above the last one delivered, a row outside
  /// the picture or a decoding error returns false. After a decoding error
  /// every later call returns false.
  bool ReadRow(int row, std::uint8_t* out);

  /// For a file that stores 8-bit red, green, blue (or cyan, magenta, yellow,
  /// black) in strips, asks for its 24- and 32-bit rows as the file holds them:
  /// bytes 0 and 2 of every pixel exchanged against the layout above. That
  /// spares a pass over every row for callers that pick a few pixels from it.
  /// True when rows will come that way. After the first ReadRow the order no
  /// longer changes and the answer says which it is.
  bool OfferRedFirstRows();

  /// The last failure's text (libtiff's message where it gave one); empty
  /// while nothing failed.
  const std::string& error() const;

  struct State;

 private:
  explicit TiffRowReader(std::unique_ptr<State> state);
  static std::unique_ptr<TiffRowReader> Finish(std::unique_ptr<State> state, std::string& error);
  std::unique_ptr<State> state_;
};

}  // namespace vexa::image
