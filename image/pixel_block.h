// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel block of a picture: one packed bitmap (40-byte header, palette,
// rows padded to 4 bytes). Blocks come from our own allocation or from a
// format plug-in; either way the block is addressed only through its own header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "image/packed_colour.h"

namespace vexa::image {

/// The longest side a pixel block takes, in pixels; beyond it Allocate gives
/// an empty block whatever the memory.
inline constexpr std::int64_t kMaxPictureSide = std::int64_t{1} << 20;

class PixelBlock {
 public:
  using Deleter = std::function<void(std::uint8_t*)>;

  PixelBlock() = default;

  /// A zero-filled block; empty when the size is out of range or memory is
  /// short. `bits` is normalised (1; 2-4 -> 4; 5-8 -> 8; above 8 the next
  /// multiple of 8). Bit counts up to 8 get 2^bits palette entries: `palette`
  /// (packed colours, red low) where given, zero where not.
  static PixelBlock Allocate(std::int64_t width, std::int64_t height, int bits,
                             std::span<const PackedColour> palette = {});

  /// Adopts a block made elsewhere (a plug-in); `deleter` frees it.
  static PixelBlock Adopt(std::uint8_t* data, Deleter deleter);

  explicit operator bool() const { return data_ != nullptr; }
  std::uint8_t* data() const { return data_.get(); }

  std::int32_t width() const;
  std::int32_t height() const;
  int bitCount() const;
  std::uint32_t coloursUsed() const;
  /// Bytes per row from the header: ((width × bitcount + 31) div 32) × 4.
  std::size_t rowStride() const;
  /// Palette entries, stored blue, green, red, 0.
  std::uint8_t* palette() const;
  /// The first pixel row (memory row 0).
  std::uint8_t* rows() const;

  static int NormaliseBits(int bits);

 private:
  std::unique_ptr<std::uint8_t, Deleter> data_{nullptr, Deleter{}};
};

}  // namespace vexa::image
