// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes into the PCX decoder (see decoder_fuzz.h for what is checked).
#include "fuzz/decoder_fuzz.h"
#include "plugins/pcx/pcx_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa::plugins;
  return fuzz::FuzzDecoder<PcxFacts>(data, size, 128, ReadPcxHeader, DecodePcx);
}
