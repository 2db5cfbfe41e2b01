// SPDX-License-Identifier: GPL-3.0-or-later
// The C entry points of ixtga32.so: file access around the byte decoder.
#include "plugins/tga/tga_decoder.h"
#include "plugins/common/own_decoder_entry.h"

namespace {
constexpr std::size_t kHeadBytes = 18;
}  // namespace

extern "C" __attribute__((visibility("default"))) void* GetFileInformation(const char* path) {
  using namespace vexa::plugins;
  return OwnDecoderFileInformation<TgaFacts, ReadTgaHeader>(path, kHeadBytes);
}

extern "C" __attribute__((visibility("default"))) void* ReadGraphicFile(const char* path) {
  using namespace vexa::plugins;
  return OwnDecoderGraphicFile<DecodeTga>(path);
}
