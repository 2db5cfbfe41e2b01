// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG row reader against the JPEG plug-in's whole-picture decoder on the
// same bytes: both must accept and refuse the same files and deliver the same
// pixels, or the two interlacer families would make different files.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/libs/stream_input.h"
#include "image/jpeg/jpeg_row_reader.h"
#include "plugins/common/packed_dib.h"
#include "plugins/jpg/jpeg_decoder.h"

namespace {

struct FreeBlock {
  void operator()(std::uint8_t* block) const { std::free(block); }
};

std::uint32_t Get32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa;
  std::string error;
  auto reader = image::JpegRowReader::OpenMemory(std::span<const std::uint8_t>(data, size), error);
  if (reader && std::int64_t{reader->width()} * reader->height() > fuzz::kMaxFuzzPixels) return 0;

  std::unique_ptr<std::uint8_t, FreeBlock> block;
  fuzz::Stream stream = fuzz::OpenBytes(data, size);
  plugins::JpegFacts facts;
  if (stream && plugins::ReadJpegFacts(stream.get(), facts) &&
      std::int64_t{facts.width} * facts.height <= fuzz::kMaxFuzzPixels) {
    std::rewind(stream.get());
    block.reset(plugins::DecodeJpeg(stream.get()));
  }
  if (!reader) {
    if (block) __builtin_trap();  // the reader refuses what the plug-in reads
    return 0;
  }

  const int width = reader->width();
  const int height = reader->height();
  const int bits = reader->bitsPerPixel();
  if (block) {
    std::uint8_t* b = block.get();
    if (static_cast<int>(Get32(b + 4)) != width || static_cast<int>(Get32(b + 8)) != height ||
        (b[14] | (b[15] << 8)) != bits) {
      __builtin_trap();
    }
  }
  std::vector<std::uint8_t> row(reader->rowBytes());
  int y = 0;
  for (; y < height && reader->ReadRow(y, row.data()); ++y) {
    if (block &&
        std::memcmp(row.data(), plugins::DibRow(block.get(), height - 1 - y), row.size()) != 0) {
      __builtin_trap();
    }
  }
  if ((y == height) != (block != nullptr)) __builtin_trap();
  // Never backwards, and never again after a failure.
  if (reader->ReadRow(height - 1, row.data())) __builtin_trap();
  return 0;
}
