// SPDX-License-Identifier: GPL-3.0-or-later
#include <span>
#include <string>
#include <vector>

#include "fuzz/libs/stream_input.h"
#include "image/tiff/tiff_row_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vexa::image::TiffRowReader;
  std::string error;
  // A file the reader refuses ends the run; the 64-bit pixel count keeps oversized pictures from
  // being decoded.
  auto reader = TiffRowReader::OpenMemory(std::span<const std::uint8_t>(data, size), error);
  if (!reader) return 0;
  if (std::int64_t{reader->width()} * reader->height() > vexa::fuzz::kMaxFuzzPixels) return 0;
  std::vector<std::uint8_t> row(reader->rowBytes());
  // Every other row, then a backward request that must be refused.
  for (int y = 0; y < reader->height(); y += 1 + (y & 1)) {
    if (!reader->ReadRow(y, row.data())) break;
  }
  // Row 0 after later rows asks the reader to go backwards; its result is not examined here.
  reader->ReadRow(0, row.data());
  return 0;
}
