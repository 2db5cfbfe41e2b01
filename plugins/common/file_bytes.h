// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a picture file into memory for the decoders, which work on bytes
// only so that they can be driven without touching the file system.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/common/packed_dib.h"

namespace vexa::plugins {

/// Largest file a reader loads whole, in bytes. No supported format needs
/// more than twice the largest pixel block to describe it.
inline constexpr std::uint64_t kMaxFileBytes = 2 * kMaxBlockBytes;

/// Reads the whole regular file at `path` into `out`. false (with `out`
/// empty) when the path is null, the file cannot be opened or read, is not a
/// regular file, is larger than `maxBytes`, or memory is short.
bool ReadWholeFile(const char* path, std::uint64_t maxBytes, std::vector<std::uint8_t>& out);

/// Reads at most `maxBytes` from the start of the regular file at `path` into
/// `out` and stores the file's full length in bytes in `fileSize`, so header
/// checks can be made without loading the pixel data. false on the same
/// failures as ReadWholeFile, or when fewer bytes arrive than the file holds.
bool ReadFileHead(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                  std::uint64_t& fileSize);

}  // namespace vexa::plugins
