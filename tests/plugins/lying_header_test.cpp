// SPDX-License-Identifier: GPL-3.0-or-later
// A header that claims a picture far larger than its file could describe is
// refused before anything is allocated for it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "tests/plugins/plugin_harness.h"
#include "tests/support/fixture_images.h"

namespace vexa::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks, for PNG, JPEG and GIF, that each plug-in decodes an unmodified sample yet refuses the
// same bytes once the header's width and height both read 30000. Each LyingCase pairs a plug-in
// stem and a sample with a function that takes the sample by value and rewrites only the size
// fields. The test writes both versions, then reads the truthful one first, so a refusal of the
// other can only come from the changed size.
Bytes ReadSample(const std::string& relative) {
  std::ifstream in(SamplePath(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the low `bytes` bytes of v big-endian from offset `at`: 30000 in 2 bytes gives 0x75 then
// 0x30. There is no bounds check, so callers keep at + bytes within b.
void PutBig(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// PNG: IHDR's width and height, then its CRC again so only the size lies.
Bytes LyingPng(Bytes b) {
  // Offsets 16 and 20 are IHDR's width and height, after the 8-byte signature, the 4-byte length
  // and the 4-byte type.
  PutBig(b, 16, 30000, 4);
  PutBig(b, 20, 30000, 4);
  // The CRC covers IHDR's type and its 13 data bytes (17 bytes from offset 12) and sits right
  // after them at 29, so the chunk still passes its check.
  PutBig(b, 29, static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17)), 4);
  return b;
}

// JPEG: the frame header's height and width.
Bytes LyingJpeg(Bytes b) {
  // Looks for a baseline, extended or progressive frame marker; i + 9 < size keeps both size
  // fields, at i + 5 through i + 8, inside the file.
  for (std::size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1 || b[i + 1] == 0xC2)) {
      PutBig(b, i + 5, 30000, 2);
      PutBig(b, i + 7, 30000, 2);
      return b;
    }
  }
  ADD_FAILURE() << "no frame header";
  return b;
}

// GIF: the logical screen (little-endian).
Bytes LyingGif(Bytes b) {
  // Offsets 6 through 9 hold width and then height, low byte first: 0x30 + 0x75 * 256 = 30000.
  b[6] = b[8] = 0x30;
  b[7] = b[9] = 0x75;  // 30000
  return b;
}

struct LyingCase {
  const char* stem;
  const char* sample;
  const char* extension;
  Bytes (*lie)(Bytes);
};

class LyingHeader : public ::testing::TestWithParam<LyingCase> {};

TEST_P(LyingHeader, IsRefusedWhileTheTruthfulFileReads) {
  const LyingCase& c = GetParam();
  Plugin plugin(c.stem);
  ASSERT_TRUE(plugin.Loaded());
  TempFolder folder;
  const Bytes original = ReadSample(c.sample);
  ASSERT_FALSE(original.empty());
  const std::string truthful = folder.File(std::string("true") + c.extension);
  const std::string lying = folder.File(std::string("lie") + c.extension);
  const Bytes lie = c.lie(original);
  std::ofstream(truthful, std::ios::binary).write(reinterpret_cast<const char*>(original.data()),
                                                   static_cast<std::streamsize>(original.size()));
  std::ofstream(lying, std::ios::binary).write(reinterpret_cast<const char*>(lie.data()),
                                                static_cast<std::streamsize>(lie.size()));
  PluginBitmap bitmap;
  EXPECT_TRUE(plugin.Read(truthful, bitmap));
  EXPECT_FALSE(plugin.Read(lying, bitmap));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LyingHeader,
    ::testing::Values(LyingCase{"ixpng32", "png/sdl-sample.png", ".png", LyingPng},
                      LyingCase{"ixjpg32", "jpeg/sdl-sample.jpg", ".jpg", LyingJpeg},
                      LyingCase{"ixgif32", "gif/sdl-palette.gif", ".gif", LyingGif}));

}  // namespace
}  // namespace vexa::testing
