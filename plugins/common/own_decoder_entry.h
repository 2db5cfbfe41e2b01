// SPDX-License-Identifier: GPL-3.0-or-later
// The file access around a decoder of our own (BMP, PCX, Targa): the header
// query reads only the start of the file, the picture read the whole file,
// and no exception reaches the C caller; any failure is "no block".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "plugins/common/file_bytes.h"
#include "plugins/common/packed_dib.h"

namespace vexa::plugins {

/// GetFileInformation for a format whose header fits in `headBytes`:
/// `ReadHeader(head, fileSize, facts)` fills width, height and outputBits.
template <class Facts, auto ReadHeader>
void* OwnDecoderFileInformation(const char* path, std::size_t headBytes) {
  try {
    std::vector<std::uint8_t> head;
    std::uint64_t fileSize = 0;
    Facts facts;
    if (!ReadFileHead(path, headBytes, head, fileSize)) return nullptr;
    if (!ReadHeader(head, fileSize, facts)) return nullptr;
    return MakeInfoBlock(facts.width, facts.height, facts.outputBits, false);
  } catch (...) {
    return nullptr;
  }
}

/// ReadGraphicFile: the whole file (at most kMaxFileBytes) through `Decode`.
template <auto Decode>
void* OwnDecoderGraphicFile(const char* path) {
  try {
    std::vector<std::uint8_t> file;
    if (!ReadWholeFile(path, kMaxFileBytes, file)) return nullptr;
    return Decode(file);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace vexa::plugins
