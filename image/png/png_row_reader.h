// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a non-interlaced PNG one row at a time, converted to the packed-bitmap
// pixel layout exactly as the PNG plug-in converts a whole picture, so a job
// that streams its PNG inputs makes the same file as one that loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vexa::image {

/// One open PNG file. Rows are delivered top-down and strictly in increasing
/// order; the reader keeps one row of libpng's output and the inflate state,
/// never the whole picture.
///
/// Delivered layout (the plug-in's): palette pictures without transparency
/// keep their indexes as 1-, 4- or 8-bit rows (2-bit ones widened to 4-bit
/// nibbles) with palette(); grey pictures of any depth become 8-bit indexes
/// into a grey ramp; RGB becomes 24-bit blue, green, red; any alpha (an alpha
/// channel or a tRNS chunk) gives 32-bit blue, green, red, alpha. Samples of
/// 16 bits are scaled to 8 with rounding; gamma is not applied.
///
/// Adam7-interlaced files are refused: their rows only exist once every pass
/// is read, so they are loaded whole instead.
class PngRowReader {
 public:
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  /// Opens `path` and reads the chunks before the pixel data. nullptr when
  /// the file cannot be opened, is not a PNG this reader takes (interlaced,
  /// larger than 65535 pixels a side, a palette picture without a palette) or
  /// its header is corrupt; `error` then holds a one-line reason (libpng's own
  /// text where it gave one). Nothing is printed.
  static std::unique_ptr<PngRowReader> Open(const std::string& path, std::string& error);

  /// Opens a PNG held in memory. `bytes` is not copied and must outlive the
  /// reader. Failure as for Open.
  static std::unique_ptr<PngRowReader> OpenMemory(std::span<const std::uint8_t> bytes,
                                                  std::string& error);

  /// Picture size in pixels (1..65535 each).
  int width() const;
  int height() const;
  /// Bits per pixel of the delivered rows: 1, 4, 8, 24 or 32.
  int bitsPerPixel() const;
  /// 32-bit rows hold blue, green, red, alpha.
  bool hasAlpha() const;
  /// Palette of 1-, 4- and 8-bit rows, 2^bits entries of 0x00RRGGBB; empty
  /// for deeper rows. Entries the file's palette does not fill are black.
  const std::vector<std::uint32_t>& palette() const;
  /// Bytes ReadRow writes: (width × bitsPerPixel + 7) / 8.
  std::size_t rowBytes() const;

  /// Fills `out` (at least rowBytes() bytes) with picture row `row`, counted
  /// from the top. Rows must be asked for in strictly increasing order; rows
  /// skipped over are decoded and dropped. A row at or above the last one
  /// delivered, or a row outside the picture, returns false. A decoding error
  /// (truncated or corrupt data, and for the last row a corrupt end of file)
  /// returns false, and every later call does too.
  bool ReadRow(int row, std::uint8_t* out);

  /// The last failure's text (libpng's message where it gave one); empty
  /// while nothing failed.
  const std::string& error() const;

  struct State;

 private:
  explicit PngRowReader(std::unique_ptr<State> state);
  static std::unique_ptr<PngRowReader> Finish(std::unique_ptr<State> state, std::string& error);
  std::unique_ptr<State> state_;
};

}  // namespace vexa::image
