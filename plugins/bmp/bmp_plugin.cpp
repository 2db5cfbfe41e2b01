// SPDX-License-Identifier: GPL-3.0-or-later
// The C entry points of ixbmp32.so: file access around the byte decoder.
#include "plugins/bmp/bmp_decoder.h"
#include "plugins/common/own_decoder_entry.h"

namespace {
// Enough for the file header, the largest info header and its masks.
constexpr std::size_t kHeadBytes = 4096;
}  // namespace

extern "C" __attribute__((visibility("default"))) void* GetFileInformation(const char* path) {
  using namespace vexa::plugins;
  return OwnDecoderFileInformation<BmpFacts, ReadBmpHeader>(path, kHeadBytes);
}

extern "C" __attribute__((visibility("default"))) void* ReadGraphicFile(const char* path) {
  using namespace vexa::plugins;
  return OwnDecoderGraphicFile<DecodeBmp>(path);
}
