// SPDX-License-Identifier: GPL-3.0-or-later
// ixpng32: PNG input.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "plugins/common/packed_dib.h"
#include "plugins/png/png_decoder.h"

namespace {

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FileHandle OpenForReading(const char* path) {
  // std::fclose is the deleter; unique_ptr calls it only for a non-null pointer, so a failed fopen
  // is never closed.
  return FileHandle(path ? std::fopen(path, "rb") : nullptr, &std::fclose);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* GetFileInformation(const char* path) {
  using namespace vexa::plugins;
  try {
    FileHandle file = OpenForReading(path);
    PngFacts facts;
    if (!file || !ReadPngFacts(file.get(), facts)) return nullptr;
    // PNG has no CMYK model, so the colour-model flag is always false.
    return MakeInfoBlock(facts.width, facts.height, facts.bitCount, false);
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) void* ReadGraphicFile(const char* path) {
  try {
    FileHandle file = OpenForReading(path);
    // The stream is freshly opened, so the decoder starts at its first byte; the handle closes on
    // return whether or not decoding succeeded.
    return file ? vexa::plugins::DecodePng(file.get()) : nullptr;
  } catch (...) {
    return nullptr;
  }
}
