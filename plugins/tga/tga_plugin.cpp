// SPDX-License-Identifier: GPL-3.0-or-later
// The C entry points of ixtga32.so: file access around the byte decoder.
#include <cstdint>
#include <vector>

#include "plugins/common/file_bytes.h"
#include "plugins/common/packed_dib.h"
#include "plugins/tga/tga_decoder.h"

namespace {
constexpr std::size_t kHeadBytes = 18;
}  // namespace

// No exception may cross into the C caller; any failure is "no block".
extern "C" __attribute__((visibility("default"))) void* GetFileInformation(const char* path) {
  using namespace vexa::plugins;
  try {
    std::vector<std::uint8_t> head;
    std::uint64_t fileSize = 0;
    TgaFacts facts;
    if (!ReadFileHead(path, kHeadBytes, head, fileSize)) return nullptr;
    if (!ReadTgaHeader(head, fileSize, facts)) return nullptr;
    return MakeInfoBlock(facts.width, facts.height, facts.outputBits, false);
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) void* ReadGraphicFile(const char* path) {
  using namespace vexa::plugins;
  try {
    std::vector<std::uint8_t> file;
    if (!ReadWholeFile(path, kMaxFileBytes, file)) return nullptr;
    return DecodeTga(file);
  } catch (...) {
    return nullptr;
  }
}
