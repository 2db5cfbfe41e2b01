// SPDX-License-Identifier: GPL-3.0-or-later
// Building the blocks the plug-ins hand back: packed bitmaps and header facts.
// Every size is checked here, once, so a decoder never computes an allocation
// from a file's numbers by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace vexa::plugins {

/// Largest width or height any reader accepts, in pixels.
inline constexpr std::int64_t kMaxSide = 65535;
/// Largest pixel block any reader allocates, in bytes.
inline constexpr std::uint64_t kMaxBlockBytes = 4ull << 30;

/// Bytes per row of a packed bitmap: rows are padded to 4 bytes.
/// 0 when the width or bit count is out of range.
std::size_t DibStride(std::int64_t width, int bitCount);

/// A zero-filled packed bitmap block from malloc (freed by the plug-in's
/// FreeBlock): the 40-byte header, `palette` (entries 0x00RRGGBB, stored as
/// blue, green, red, 0; at most 256) and height rows. nullptr when the size is
/// out of range or memory is short.
std::uint8_t* AllocatePackedDib(std::int64_t width, std::int64_t height, int bitCount,
                                std::span<const std::uint32_t> palette);

/// The first byte of memory row `memoryRow` (0 = first row stored, which is
/// the bottom row of the picture in blocks returned by ReadGraphicFile).
std::uint8_t* DibRow(std::uint8_t* block, int memoryRow);

/// Pointer to the pixel rows (after header and palette) of a block.
std::uint8_t* DibPixels(std::uint8_t* block);

/// The GetFileInformation block; nullptr when memory is short.
void* MakeInfoBlock(std::int32_t width, std::int32_t height, std::uint16_t bitCount, bool cmyk);

/// Whether `fileBytes` bytes of a format that turns one byte of data into at
/// most `pixelsPerByte` pixels can hold a picture of width × height. A header
/// that claims more is lying, and nothing is allocated for it. An unknown
/// file size (0) proves nothing and passes.
bool FitsInFile(std::int64_t width, std::int64_t height, std::uint64_t fileBytes,
                std::uint64_t pixelsPerByte);

/// The size of an open file in bytes; 0 when the stream has no file behind it.
std::uint64_t FileBytes(std::FILE* file);

/// A grey ramp of 2^bits entries from black to white, as palette entries.
void GreyRamp(int bits, std::uint32_t* out);

}  // namespace vexa::plugins
