// SPDX-License-Identifier: GPL-3.0-or-later
// Output files for the printing tests: TIFFs with a processing record and a
// resolution, written through the program's own direct output.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/process_settings.h"
#include "image/output_tiff.h"

namespace vexa::testing {

/// Writes a 24-bit output file of `width` × `height` pixels at `ppi` pixels
/// per inch on both axes with `record` as its Artist tag; `pixel` gives the
/// colour (0x00BBGGRR) of (x, y) from the top left.
inline void WriteOutputFile(const std::string& path, int width, int height, double ppi,
                            const std::string& record,
                            const std::function<std::uint32_t(int, int)>& pixel) {
  image::OutputFormat format;
  format.width = width;
  format.height = height;
  format.xResolution = format.yResolution = ppi;
  format.record = record;
  image::OutputTiff out;
  ASSERT_EQ(out.Open(path, format), 0) << out.lastError();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.SetPixel(x, pixel(x, y));
    ASSERT_EQ(out.WriteRow(), 0);
  }
  ASSERT_EQ(out.Close(), 0);
}

/// The defaults of a fresh program.
inline core::ProcessSettings DefaultSettings() {
  core::ProcessSettings s = core::ZeroSettings();
  core::ApplyDefaults(s);
  return s;
}

}  // namespace vexa::testing
