// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzer's bytes as the read-only stdio stream the decoders take.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace vexa::fuzz {

struct StreamClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using Stream = std::unique_ptr<std::FILE, StreamClose>;

/// A stream over `data` (not copied); null for empty input.
inline Stream OpenBytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return nullptr;
  return Stream(::fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
}

/// Pictures above this many pixels are only header-checked: decoding them
/// would spend the run allocating memory rather than exercising the decoder.
inline constexpr std::int64_t kMaxFuzzPixels = 4 << 20;

}  // namespace vexa::fuzz
