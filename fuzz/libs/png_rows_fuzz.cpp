// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG row reader against the PNG plug-in's whole-picture decoder on the
// same bytes: both must accept and refuse the same files, and deliver the same
// pixels and palette, or the two interlacer families would make different files.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/libs/stream_input.h"
#include "image/png/png_row_reader.h"
#include "plugins/common/packed_dib.h"
#include "plugins/png/png_decoder.h"

namespace {

struct FreeBlock {
  void operator()(std::uint8_t* block) const { std::free(block); }
};

std::uint32_t Get32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The first `width` pixels agree; bits past the last pixel of a packed row are
// padding and may differ.
bool SamePixels(const std::uint8_t* a, const std::uint8_t* b, int width, int bits) {
  const std::size_t totalBits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bits);
  const std::size_t whole = totalBits / 8;
  if (std::memcmp(a, b, whole) != 0) return false;
  const unsigned rest = totalBits % 8;
  if (rest == 0) return true;
  const std::uint8_t mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa;
  std::string error;
  auto reader = image::PngRowReader::OpenMemory(std::span<const std::uint8_t>(data, size), error);
  if (reader && std::int64_t{reader->width()} * reader->height() > fuzz::kMaxFuzzPixels) return 0;

  std::unique_ptr<std::uint8_t, FreeBlock> block;
  fuzz::Stream stream = fuzz::OpenBytes(data, size);
  plugins::PngFacts facts;
  if (stream && plugins::ReadPngFacts(stream.get(), facts) &&
      std::int64_t{facts.width} * facts.height <= fuzz::kMaxFuzzPixels) {
    std::rewind(stream.get());
    block.reset(plugins::DecodePng(stream.get()));
  }
  if (!reader) {
    // Only interlaced pictures (IHDR's last byte) are left to the whole read.
    const bool interlaced = size > 28 && data[28] != 0;
    if (block && !interlaced) __builtin_trap();
    return 0;
  }

  const int width = reader->width();
  const int height = reader->height();
  const int bits = reader->bitsPerPixel();
  if (block) {
    std::uint8_t* b = block.get();
    if (static_cast<int>(Get32(b + 4)) != width || static_cast<int>(Get32(b + 8)) != height ||
        (b[14] | (b[15] << 8)) != bits || Get32(b + 32) != reader->palette().size()) {
      __builtin_trap();
    }
    for (std::size_t i = 0; i < reader->palette().size(); ++i) {
      const std::uint8_t* entry = b + 40 + 4 * i;  // blue, green, red, 0
      const std::uint32_t rgb = (std::uint32_t{entry[2]} << 16) | (entry[1] << 8) | entry[0];
      if (rgb != reader->palette()[i]) __builtin_trap();
    }
  }
  std::vector<std::uint8_t> row(reader->rowBytes());
  int y = 0;
  for (; y < height && reader->ReadRow(y, row.data()); ++y) {
    if (block &&
        !SamePixels(row.data(), plugins::DibRow(block.get(), height - 1 - y), width, bits)) {
      __builtin_trap();
    }
  }
  if ((y == height) != (block != nullptr)) __builtin_trap();
  // Never backwards, and never again after a failure.
  if (reader->ReadRow(height - 1, row.data())) __builtin_trap();
  return 0;
}
