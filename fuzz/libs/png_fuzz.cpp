// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <cstring>

#include "fuzz/libs/stream_input.h"
#include "plugins/png/png_decoder.h"

// Decodes only what ReadPngFacts accepts, then checks the block's width at byte 4, height at byte
// 8 and bit count at byte 14 against those facts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa;
  fuzz::Stream stream = fuzz::OpenBytes(data, size);
  plugins::PngFacts facts;
  if (!stream || !plugins::ReadPngFacts(stream.get(), facts)) return 0;
  // The product is taken in 64 bits so a large width × height cannot overflow before the limit
  // test.
  if (std::int64_t{facts.width} * facts.height > fuzz::kMaxFuzzPixels) return 0;
  // ReadPngFacts has moved the stream position, so the decoder must start again from byte 0.
  std::rewind(stream.get());
  std::uint8_t* block = plugins::DecodePng(stream.get());
  if (!block) return 0;
  // The header query must describe the picture the decoder delivers.
  std::int32_t width, height;
  std::uint16_t bits;
  std::memcpy(&width, block + 4, 4);
  std::memcpy(&height, block + 8, 4);
  std::memcpy(&bits, block + 14, 2);
  if (width != facts.width || height != facts.height || bits != facts.bitCount) __builtin_trap();
  std::free(block);
  return 0;
}
