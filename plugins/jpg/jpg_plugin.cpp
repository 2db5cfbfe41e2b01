// SPDX-License-Identifier: GPL-3.0-or-later
// ixjpg32: JPEG input.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/regular_file.h"
#include "plugins/common/packed_dib.h"
#include "plugins/jpg/jpeg_decoder.h"

namespace {

using FileHandle = vexa::UniqueFile;

// Only a regular file: a named pipe would block fopen() for ever.
FileHandle OpenForReading(const char* path) {
  // A null path yields an empty handle without calling the opener, so the callers' `!file` test
  // covers both cases.
  return path ? vexa::OpenRegularFileStream(path) : nullptr;
}

}  // namespace

// Opens the file, reads only the header facts and packs them into the info block; every failure,
// including a thrown exception, becomes nullptr, since exceptions must not leave a C-linkage call.
extern "C" __attribute__((visibility("default"))) void* GetFileInformation(const char* path) {
  using namespace vexa::plugins;
  try {
    FileHandle file = OpenForReading(path);
    JpegFacts facts;
    if (!file || !ReadJpegFacts(file.get(), facts)) return nullptr;
    return MakeInfoBlock(facts.width, facts.height, facts.bitCount, facts.cmyk);
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) void* ReadGraphicFile(const char* path) {
  try {
    FileHandle file = OpenForReading(path);
    return file ? vexa::plugins::DecodeJpeg(file.get()) : nullptr;
  } catch (...) {
    return nullptr;
  }
}
