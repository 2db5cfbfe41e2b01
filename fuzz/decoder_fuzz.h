// SPDX-License-Identifier: GPL-3.0-or-later
// The one check every own decoder gets from arbitrary bytes: it must return a
// block or nullptr and never crash, leak or step outside a buffer, and what it
// decodes must agree with what the header check promised, from the whole file
// and from the first bytes alone as GetFileInformation sees them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace vexa::plugins::fuzz {

// Pictures past this size only cost the fuzzer time and memory.
inline constexpr std::uint64_t kFuzzBlockLimit = 64ull << 20;

inline std::uint32_t Get32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

/// `readHeader(span, fileSize, facts)` and `decode(span)` are the decoder's
/// pair; `headBytes` is how much GetFileInformation reads.
template <class Facts, class ReadHeader, class Decode>
int FuzzDecoder(const std::uint8_t* data, std::size_t size, std::size_t headBytes,
                ReadHeader readHeader, Decode decode) {
  const std::span<const std::uint8_t> file(data, size);
  Facts whole, head;
  const bool valid = readHeader(file, size, whole);
  const bool validHead = readHeader(file.first(std::min(size, headBytes)), size, head);
  if (valid != validHead) __builtin_trap();
  if (valid && (head.width != whole.width || head.height != whole.height ||
                head.outputBits != whole.outputBits)) {
    __builtin_trap();
  }
  if (valid &&
      (std::uint64_t(whole.width) * whole.height * whole.outputBits / 8 > kFuzzBlockLimit)) {
    return 0;
  }
  std::uint8_t* block = decode(file);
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

}  // namespace vexa::plugins::fuzz
