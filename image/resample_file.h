// SPDX-License-Identifier: GPL-3.0-or-later
// Resample File: a new TIFF with the pixel count of an output file changed to
// a new resolution by nearest-pixel sampling, keeping its processing record,
// read and written one row at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace vexa::image {

class FormatPlugins;

/// Catalogue ids of the command and its messages, and its progress window.
inline constexpr int kResampleFilterId = 201;          ///< "All Files" / "TIFF Files  (*.tif)"
inline constexpr int kResampleNoRecordId = 202;        ///< "This file cannot be processed..."
inline constexpr int kResampleErrorCaptionId = 203;    ///< "Resample Error!"
inline constexpr int kResampleCreateErrorId = 24;      ///< "Unable to create output image %s!"
inline constexpr int kResampleCreateCaptionId = 25;    ///< "Creation Error!"
inline constexpr int kResampleOpenErrorId = 26;        ///< "Could not open the input file..."
inline constexpr int kResampleOpenCaptionId = 27;      ///< "Open Error!"
inline constexpr int kResampleProgressLayoutId = 159;  ///< "Processing Files!"
inline constexpr int kResampleProgressBarId = 1118;

/// What the "From File" column shows.
struct ResampleSource {
  std::string path;
  std::int32_t width = 0;   ///< pixels
  std::int32_t height = 0;  ///< rows
  int bitsPerPixel = 0;     ///< as the reader delivers rows: 1, 4, 8, 24 or 32
  bool isCmyk = false;      ///< 32-bit CMYK; other 32-bit pictures are RGB with alpha
  double xResolution = 0;   ///< pixels per inch, from the file
  double yResolution = 0;
};

/// Reads the header of `path` through the plug-ins, then its record (values
/// not required). A file that cannot be read, or without a positive
/// resolution for both axes: message 202 / 203 (error icon), result 1.
int LoadResampleSource(platform::Platform& platform, FormatPlugins& plugins, platform::Owner owner,
                       const std::string& path, ResampleSource& source);

/// The new size for `ppi` pixels per inch: floor(size ÷ resolution × ppi +
/// 0.4999) for each axis. nullopt when a side would be below 1 pixel, not
/// finite, or beyond what a picture may have.
struct ResampledSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
std::optional<ResampledSize> ResampledSizeFor(const ResampleSource& source, double ppi);

/// Output bits per pixel: 8 for inputs of at most 8 bits, 24 for up to 24,
/// 32 above. 8-bit outputs are grey: palette inputs give the red byte of
/// each entry, which is the grey level of grey palettes.
int ResampleDepth(int inputBits);

/// The OK button of "Resample File": asks for the output name with the save
/// dialog (Cancel: result 1, nothing said), writes W' × H' pixels at `ppi`
/// both ways with the input's record text unchanged, each output pixel the
/// input pixel at floor(x × (W − 1) ÷ (W' − 1)), floor(y × (H − 1) ÷ (H' − 1))
/// (a side of 1 pixel takes input index 0). The progress window 159 opens
/// with the abort flag cleared and is pumped before every row; a Cancel asks
/// "Are you sure you want to abort?": Yes
/// stops with result 1 and no output file, No goes on. An output that cannot
/// be created, written or finished: message 24 / 25 with its name; an input
/// that cannot be read: 26 / 27. Result 0 when the file is written.
int ResampleFile(platform::Platform& platform, FormatPlugins& plugins, platform::Owner owner,
                 const ResampleSource& source, double ppi, bool compression);

}  // namespace vexa::image
