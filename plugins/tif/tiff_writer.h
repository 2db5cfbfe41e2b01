// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole packed bitmap as a TIFF file: the pictures the program
// saves in one piece (in-memory results, previews).
#pragma once

#include <cstdint>
#include <string>

namespace vexa::plugins {

/// What goes into the file besides the pixels.
struct TiffWriteOptions {
  double xResolution = 0;          ///< pixels per inch, written as given
  double yResolution = 0;          ///< pixels per inch, written as given
  bool compress = true;            ///< LZW when set, no compression otherwise
  const char* software = nullptr;  ///< Software tag; null or empty leaves it out
  const char* artist = nullptr;    ///< Artist tag; null or empty leaves it out
};

/// Rows per strip for rows of `width` pixels of `bits` each: strips of about
/// 8 KB, a multiple of 8 rows and at least 8.
std::uint32_t TiffRowsPerStrip(std::uint32_t width, int bits);

/// Writes the packed bitmap `block` (1, 4, 8, 24 or 32 bits) to `path`.
/// Memory row 0 becomes TIFF row 0. 24-bit pixels are written as RGB, 32-bit
/// ones as CMYK (InkSet 1); 1- and 8-bit pictures whose palette is the
/// black-to-white ramp (or, for 1 bit, white then black) are written as grey
/// without a ColorMap, any other palette as a ColorMap of byte × 257 so that
/// it reads back exactly. A picture that could pass 4 GiB goes out as
/// BigTIFF. The file is written without a name (ReplacementFile) and takes
/// the place of `path` (of the file it links to) only once every row, the
/// directory and the flush to disk have succeeded; on failure `path` is left
/// as it was, nothing else remains, `error` says why (the system's reason
/// included) and false is returned. `path` must be, or link to, a regular
/// file or nothing.
bool WriteTiffPicture(const char* path, const std::uint8_t* block, const TiffWriteOptions& options,
                      std::string& error);

}  // namespace vexa::plugins
