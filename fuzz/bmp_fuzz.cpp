// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes into the BMP decoder (see decoder_fuzz.h for what is checked).
#include "fuzz/decoder_fuzz.h"
#include "plugins/bmp/bmp_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa::plugins;
  return fuzz::FuzzDecoder<BmpFacts>(data, size, 4096, ReadBmpHeader, DecodeBmp);
}
