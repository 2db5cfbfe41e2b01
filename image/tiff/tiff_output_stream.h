// SPDX-License-Identifier: GPL-3.0-or-later
// libtiff writing through a descriptor that stays the caller's (the file is
// linked into place after libtiff is done with it), and that remembers why a
// write failed: libtiff's own words ("Write error at scanline 488") leave the
// system's reason out, and "No space left on device" is what a person needs.
#pragma once

#include <cstdint>
#include <string>

typedef struct tiff TIFF;

namespace vexa::image {

/// Whether a picture could pass the 4 GiB a classic TIFF can address, so
/// that it must be written as BigTIFF. Counts the pixel data (rows of
/// (width × bits + 7) ÷ 8 bytes), the strip tables (8 bytes per strip of
/// `rowsPerStrip` rows) and 64 KiB plus `textBytes` for the header and the
/// tags. LZW data are taken at their worst: its codes are at most 12 bits
/// for at least one byte each, so 1.5 × the data, plus a clear code per
/// 3,838 codes, a clear and an end code per strip, and 1/1024 more for good
/// measure. Pictures that compress well may thus go out as BigTIFF although
/// a classic file would have held them; never the other way round.
bool NeedsBigTiff(std::uint64_t width, std::uint64_t height, int bits, bool lzw,
                  std::uint32_t rowsPerStrip, std::uint64_t textBytes);

class TiffOutputStream {
 public:
  TiffOutputStream() = default;
  /// Closes the TIFF handle (not the descriptor) if still open.
  ~TiffOutputStream();
  TiffOutputStream(const TiffOutputStream&) = delete;
  TiffOutputStream& operator=(const TiffOutputStream&) = delete;

  /// Starts a TIFF (BigTIFF when `bigTiff`) on `fd`, an empty file open for
  /// reading and writing, which is never closed here. `name` is what
  /// messages call the file. Null on failure, with Describe() saying why.
  TIFF* Open(int fd, const std::string& name, bool bigTiff);
  TIFF* tif() const { return tif_; }

  /// Writes what libtiff still holds (the last strip, the directory) and
  /// ends the handle. False when any write failed, at any time.
  bool Close();
  /// Ends the handle without caring about the data.
  void Abandon();

  /// "`what`: libtiff's first error (the system's reason)", with whichever
  /// of the two is known; `what` alone when neither is.
  std::string Describe(const std::string& what) const;
  /// Forgets earlier errors, so that Describe tells only what follows.
  void ClearErrors();
  /// Whether a write, seek or libtiff itself has reported a failure.
  bool HasFailed() const { return systemError_ != 0 || !libraryError_.empty(); }

 private:
  struct Procs;  // libtiff's client procedures over this object
  friend struct Procs;

  TIFF* tif_ = nullptr;
  int fd_ = -1;
  int systemError_ = 0;       ///< errno of the first failed write or seek
  std::string libraryError_;  ///< libtiff's first error message
};

}  // namespace vexa::image
