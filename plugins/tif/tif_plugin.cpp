// SPDX-License-Identifier: GPL-3.0-or-later
// ixtif32: TIFF input through the shared row reader, and the whole-picture
// TIFF writer the program saves its results with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "image/tiff/tiff_row_reader.h"
#include "plugins/common/packed_dib.h"
#include "plugins/plugin_abi.h"
#include "plugins/tif/tiff_writer.h"

namespace vexa::plugins {
namespace {

struct BlockFree {
  void operator()(std::uint8_t* block) const { std::free(block); }
};

std::unique_ptr<image::TiffRowReader> OpenTiff(const char* path) {
  if (!path) return nullptr;
  std::string error;
  return image::TiffRowReader::Open(path, error);
}

// The picture as a bottom-up packed bitmap: the reader delivers rows from the
// top, so picture row r lands in memory row height - 1 - r.
std::uint8_t* ReadTiffPicture(const char* path) {
  auto reader = OpenTiff(path);
  if (!reader) return nullptr;
  const int height = reader->height();
  std::unique_ptr<std::uint8_t, BlockFree> block(
      AllocatePackedDib(reader->width(), height, reader->bitsPerPixel(), reader->palette()));
  if (!block) return nullptr;
  for (int row = 0; row < height; ++row) {
    if (!reader->ReadRow(row, DibRow(block.get(), height - 1 - row))) return nullptr;
  }
  return block.release();
}

}  // namespace
}  // namespace vexa::plugins

extern "C" __attribute__((visibility("default"))) void* GetFileInformation(const char* path) {
  using namespace vexa::plugins;
  try {
    auto reader = OpenTiff(path);
    if (!reader) return nullptr;
    return MakeInfoBlock(reader->width(), reader->height(),
                         static_cast<std::uint16_t>(reader->bitsPerPixel()), reader->isCmyk());
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) void* ReadGraphicFile(const char* path) {
  try {
    return vexa::plugins::ReadTiffPicture(path);
  } catch (...) {
    return nullptr;
  }
}

namespace {
// The reason of the last failed WriteTIFFFile. Not thread-local: dynamic TLS
// in a library that may be unloaded again trips up leak checkers, and the
// program saves from one thread.
char lastWriteError[1024];

void KeepWriteError(const char* text) {
  std::snprintf(lastWriteError, sizeof lastWriteError, "%s", text);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) uint16_t WriteTIFFFile(
    const char* path, const void* packedBitmap, double xResolution, double yResolution,
    uint32_t compressionOff, const char* software, const char* artist) {
  using namespace vexa::plugins;
  try {
    TiffWriteOptions options;
    options.xResolution = xResolution;
    options.yResolution = yResolution;
    options.compress = compressionOff == 0;
    options.software = software;
    options.artist = artist;
    std::string error;
    const bool written =
        WriteTiffPicture(path, static_cast<const std::uint8_t*>(packedBitmap), options, error);
    KeepWriteError(written ? "" : error.c_str());
    return written ? 1 : 0;
  } catch (...) {
    KeepWriteError("out of memory");
    return 0;
  }
}

extern "C" __attribute__((visibility("default"))) const char* WriteTIFFFileError(void) {
  return lastWriteError;
}
