// SPDX-License-Identifier: GPL-3.0-or-later
// The C entry points of ixpcx32.so: file access around the byte decoder.
#include "plugins/pcx/pcx_decoder.h"
#include "plugins/common/own_decoder_entry.h"

namespace {
constexpr std::size_t kHeadBytes = 128;
}  // namespace

extern "C" __attribute__((visibility("default"))) void* GetFileInformation(const char* path) {
  using namespace vexa::plugins;
  return OwnDecoderFileInformation<PcxFacts, ReadPcxHeader>(path, kHeadBytes);
}

extern "C" __attribute__((visibility("default"))) void* ReadGraphicFile(const char* path) {
  using namespace vexa::plugins;
  return OwnDecoderGraphicFile<DecodePcx>(path);
}
