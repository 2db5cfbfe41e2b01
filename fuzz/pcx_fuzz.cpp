// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes into the PCX decoder: it must return a block or nullptr and
// never crash, leak or step outside a buffer. Whatever it decodes must agree
// with what the header check promised, from the whole file and from the
// first bytes alone as GetFileInformation sees them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "plugins/pcx/pcx_decoder.h"

namespace {

// Pictures past this size only cost the fuzzer time and memory.
constexpr std::uint64_t kFuzzBlockLimit = 64ull << 20;

std::uint32_t Get32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa::plugins;
  const std::span<const std::uint8_t> file(data, size);
  PcxFacts whole, head;
  const bool valid = ReadPcxHeader(file, size, whole);
  const bool validHead = ReadPcxHeader(file.first(std::min<std::size_t>(size, 128)), size, head);
  if (valid != validHead) __builtin_trap();
  if (valid && (head.width != whole.width || head.height != whole.height ||
                head.outputBits != whole.outputBits)) {
    __builtin_trap();
  }
  if (valid &&
      (std::uint64_t(whole.width) * whole.height * whole.outputBits / 8 > kFuzzBlockLimit)) {
    return 0;
  }
  std::uint8_t* block = DecodePcx(file);
  if (block) {
    if (!valid || std::int32_t(Get32(block + 4)) != whole.width ||
        std::int32_t(Get32(block + 8)) != whole.height ||
        (block[14] | (block[15] << 8)) != whole.outputBits) {
      __builtin_trap();
    }
    std::free(block);
  }
  return 0;
}
