// SPDX-License-Identifier: GPL-3.0-or-later
// The PCX plug-in through its C entry points: the sample corpus and small
// files built here for the layouts the corpus lacks (2-bit, wide planar EGA,
// grey, 4 planes) and for the run-length bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/plugins/plugin_harness.h"

namespace vexa::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests the PCX plug-in through the harness, on sample files and on files built in memory.
// PcxRecipe describes a header and its already coded data. MakePcx lays these out as the fixed
// 128-byte header, the data and an optional trailing 256-colour palette, and Literal codes raw
// bytes so that none is taken for a run count. PcxTest writes each built file to its own temporary
// file before calling ReadGraphicFile or GetFileInformation. Parameterised suites cover the
// samples, the run-length bounds and headers that must be refused.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A file in the test's temporary folder, removed when the test ends.
struct PcxRecipe {
  // The defaults describe a valid one-pixel picture with one 8-bit plane and two bytes a line;
  // each test changes only the fields it probes.
  int version = 5;
  int encoding = 1;
  int bits = 8;  // per plane
  int planes = 1;
  // The bounds are inclusive, so width is xMax - xMin + 1 and the defaults give one pixel.
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  int bytesPerLine = 2;
  std::vector<std::uint32_t> headerPalette;  // 0x00RRGGBB, at most 16
  Bytes data;                                // already run-length coded
  std::vector<std::uint32_t> vgaPalette;     // 256 entries, or none
};

Bytes MakePcx(const PcxRecipe& s) {
  // The header is always 128 bytes, zero wherever the recipe says nothing; byte 0 is the PCX tag
  // 0x0A.
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = static_cast<std::uint8_t>(s.version);
  b[2] = static_cast<std::uint8_t>(s.encoding);
  b[3] = static_cast<std::uint8_t>(s.bits);
  // Header words are little-endian.
  auto put16 = [&](std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(4, s.xMin);
  put16(6, s.yMin);
  put16(8, s.xMax);
  put16(10, s.yMax);
  // The palette is stored as R, G, B triples from offset 16; 16 entries end at byte 63, just
  // before the planes byte at 65.
  for (std::size_t i = 0; i < s.headerPalette.size(); ++i) {
    b[16 + 3 * i] = static_cast<std::uint8_t>(s.headerPalette[i] >> 16);
    b[17 + 3 * i] = static_cast<std::uint8_t>(s.headerPalette[i] >> 8);
    b[18 + 3 * i] = static_cast<std::uint8_t>(s.headerPalette[i]);
  }
  b[65] = static_cast<std::uint8_t>(s.planes);
  put16(66, s.bytesPerLine);
  b.insert(b.end(), s.data.begin(), s.data.end());
  // The 256-colour palette follows the data behind a 0x0C byte, 769 bytes in all; an empty vector
  // writes neither the marker nor the palette.
  if (!s.vgaPalette.empty()) {
    b.push_back(0x0C);
    for (std::uint32_t c : s.vgaPalette) {
      b.push_back(static_cast<std::uint8_t>(c >> 16));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
      b.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return b;
}

// Run-length codes `raw` with no runs: a byte that looks like a count goes
// behind a count of one.
Bytes Literal(const Bytes& raw) {
  // Example: {0x10, 0xC8} becomes 0x10, 0xC1, 0xC8, because any byte with its top two bits set
  // would otherwise be read as a run count.
  Bytes out;
  for (std::uint8_t v : raw) {
    if (v >= 0xC0) out.push_back(0xC1);
    out.push_back(v);
  }
  return out;
}

class PcxTest : public ::testing::Test {
 protected:
  // Each call writes a fresh TempFile, so Read and Info on the same recipe see separate files, and
  // each file is removed when the call returns.
  bool Read(const Bytes& file, PluginBitmap& bitmap) {
    TempFile temp(file, ".pcx");
    return plugin_.Read(temp.path(), bitmap);
  }
  bool Info(const Bytes& file, PluginInfo& info) {
    TempFile temp(file, ".pcx");
    return plugin_.Info(temp.path(), info);
  }
  // The plug-in is loaded once per test. Tests assert Loaded() first, because a failed load leaves
  // the entry points null.
  Plugin plugin_{"ixpcx32"};
};

// ---------------------------------------------------------------- samples

struct PcxSample {
  const char* file;
  int width;
  int height;
  int bits;  // of the returned bitmap
};
// Makes gtest name each parameter by its file instead of dumping its bytes.
void PrintTo(const PcxSample& s, std::ostream* os) {
  *os << s.file;
}

class PcxSampleTest : public PcxTest, public ::testing::WithParamInterface<PcxSample> {};

TEST_P(PcxSampleTest, HeaderFactsMatchTheDecodedBitmap) {
  const PcxSample& s = GetParam();
  // Checks that the header facts and the decoded bitmap agree on size and depth, and that an 8-bit
  // or smaller result carries 2^bits palette entries.
  ExpectHeaderFactsMatchBitmap(plugin_, SamplePath(std::string("pcx/") + s.file), s.width, s.height,
                               s.bits);
}

INSTANTIATE_TEST_SUITE_P(Corpus, PcxSampleTest,
                         ::testing::Values(PcxSample{"sdl-sample.pcx", 23, 42, 24},
                                           PcxSample{"pil184.pcx", 447, 144, 1},
                                           PcxSample{"p_4_planes.pcx", 1, 1, 4},
                                           PcxSample{"odd_stride.pcx", 371, 150, 8},
                                           PcxSample{"256-palette.pcx", 435, 353, 8}));

class PcxBadSampleTest : public PcxTest, public ::testing::WithParamInterface<const char*> {};

// Both entry points must return no block for every broken sample.
TEST_P(PcxBadSampleTest, ReturnsNoBlockOrFacts) {
  ASSERT_TRUE(plugin_.Loaded());
  const std::string path = SamplePath(std::string("pcx/bad/") + GetParam());
  PluginBitmap bitmap;
  PluginInfo info;
  EXPECT_FALSE(plugin_.Read(path, bitmap));
  EXPECT_FALSE(plugin_.Info(path, info));
}

INSTANTIATE_TEST_SUITE_P(Corpus, PcxBadSampleTest,
                         ::testing::Values("01r_00.pcx", "ossfuzz-4836216264589312.pcx"));

TEST_F(PcxTest, MonochromeIsBlackThenWhite) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap b;
  ASSERT_TRUE(plugin_.Read(SamplePath("pcx/pil184.pcx"), b));
  ASSERT_EQ(b.palette.size(), 2u);
  EXPECT_EQ(b.palette[0], 0x000000u);
  EXPECT_EQ(b.palette[1], 0xFFFFFFu);
}

TEST_F(PcxTest, PlanarEgaSampleUsesTheHeaderPalette) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap b;
  ASSERT_TRUE(plugin_.Read(SamplePath("pcx/p_4_planes.pcx"), b));
  // Planes 0 and 1 set: index 3, red in the file's header palette.
  EXPECT_EQ(b.IndexTopDown(0, 0), 3);
  EXPECT_EQ(b.RgbTopDown(0, 0), 0xFF0000u);
}

TEST_F(PcxTest, TwoHundredFiftySixColourPaletteComesFromTheFileEnd) {
  ASSERT_TRUE(plugin_.Loaded());
  for (const char* file : {"pcx/odd_stride.pcx", "pcx/256-palette.pcx"}) {
    const Bytes whole = ReadAll(SamplePath(file));
    PluginBitmap b;
    ASSERT_TRUE(plugin_.Read(SamplePath(file), b)) << file;
    ASSERT_EQ(b.palette.size(), 256u);
    // The last 768 bytes are the palette. The byte before them must be the 0x0C marker, or the
    // comparison below would read the wrong bytes.
    const std::size_t at = whole.size() - 768;
    ASSERT_EQ(whole[at - 1], 0x0C);
    int wrong = 0;
    for (std::size_t i = 0; i < 256; ++i) {
      // Each entry is R, G, B in the file and comes back from the plug-in as 0x00RRGGBB.
      const std::uint32_t rgb = (std::uint32_t(whole[at + 3 * i]) << 16) |
                                (std::uint32_t(whole[at + 3 * i + 1]) << 8) | whole[at + 3 * i + 2];
      // Counts the mismatched entries, so a wrong palette gives one failure per file and not 256.
      wrong += b.palette[i] != rgb;
    }
    EXPECT_EQ(wrong, 0) << file;
  }
}

TEST_F(PcxTest, TruncatedSamplesAreRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  // Both files end with their last run, so every shorter cut loses pixels.
  for (const char* file : {"pcx/sdl-sample.pcx", "pcx/pil184.pcx"}) {
    const Bytes whole = ReadAll(SamplePath(file));
    ASSERT_GT(whole.size(), 200u);
    // Tries every cut through the first 160 bytes, which covers the whole 128-byte header, and
    // then every 23rd. Cut 0 is an empty file.
    for (std::size_t cut = 0; cut < whole.size(); cut += (cut < 160 ? 1 : 23)) {
      PluginBitmap bitmap;
      EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)), bitmap))
          << file << " cut at " << cut;
    }
    PluginBitmap bitmap;
    // One byte short is the smallest loss, and the stepped loop may skip it.
    EXPECT_FALSE(Read(Bytes(whole.begin(), whole.end() - 1), bitmap)) << file;
  }
}

// ---------------------------------------------------------- built files

TEST_F(PcxTest, TwoBitPicturesWidenToFourBitsKeepingTheHeaderColours) {
  ASSERT_TRUE(plugin_.Loaded());
  PcxRecipe s;
  s.bits = 2;
  s.xMax = 4;  // five pixels: 0 1 2 3 1
  s.bytesPerLine = 2;
  s.headerPalette = {0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA};
  // 0b00011011 holds 0, 1, 2, 3 from the top bits down. In 0b01000000 only the top two bits are a
  // pixel (the fifth, 1); the rest lies past xMax.
  s.data = Literal({0b00011011, 0b01000000});
  PluginBitmap b;
  ASSERT_TRUE(Read(MakePcx(s), b));
  // Two-bit output is widened to 4 bits with a 16-entry palette whose first four entries are the
  // header's.
  ASSERT_EQ(b.bitCount, 4);
  ASSERT_EQ(b.palette.size(), 16u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.palette[i], s.headerPalette[i]) << i;
  const int expected[5] = {0, 1, 2, 3, 1};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(b.IndexTopDown(x, 0), expected[x]) << x;
  PluginInfo info;
  ASSERT_TRUE(Info(MakePcx(s), info));
  EXPECT_EQ(info.bitCount, 4);
}

TEST_F(PcxTest, FourPlanesOfOneBitGiveTheIndexAcrossBytes) {
  ASSERT_TRUE(plugin_.Loaded());
  PcxRecipe s;
  s.bits = 1;
  s.planes = 4;
  s.xMax = 11;  // twelve pixels, two bytes per plane; pixel x has index x + 2
  s.bytesPerLine = 2;
  // Entry i is the grey i * 0x111111, so index 13 is 0xDDDDDD.
  for (std::uint32_t i = 0; i < 16; ++i) s.headerPalette.push_back(i * 0x111111);
  Bytes raw(8, 0);
  for (int x = 0; x < 12; ++x) {
    for (int p = 0; p < 4; ++p) {
      // Plane p's line is bytes 2p and 2p + 1, and pixel x is bit 0x80 >> (x % 8) of byte x / 8.
      // Example: x = 9 has index 11 = 0b1011, so planes 0, 1 and 3 set bit 0x40 in bytes 1, 3 and
      // 7.
      if (((x + 2) >> p) & 1) raw[2 * p + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  s.data = Literal(raw);
  PluginBitmap b;
  ASSERT_TRUE(Read(MakePcx(s), b));
  ASSERT_EQ(b.bitCount, 4);
  for (int x = 0; x < 12; ++x) {
    EXPECT_EQ(b.IndexTopDown(x, 0), x + 2) << x;
    EXPECT_EQ(b.RgbTopDown(x, 0), std::uint32_t(x + 2) * 0x111111) << x;
  }
}

TEST_F(PcxTest, RgbPlanesSkipLinePaddingAndRunsMayCrossLines) {
  ASSERT_TRUE(plugin_.Loaded());
  PcxRecipe s;
  s.planes = 3;
  s.xMax = 2;
  s.yMax = 1;
  s.bytesPerLine = 4;  // three pixels and a padding byte per plane
  // The top line's last padding byte starts a run of three zeros that goes
  // on into the first two reds of the second line.
  const Bytes top = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90};
  // 0xC3 repeats 0 three times: the top line's blue padding byte, then the first two reds of the
  // second line. The top line's 11 bytes are one short of 3 planes times 4.
  const Bytes crossing = {0xC3, 0};
  // The second line's third red (5) and its padding byte, then green 1, 2, 3 and blue 4, 5, 6,
  // each with a padding byte.
  const Bytes rest = {5, 0, 1, 2, 3, 0, 4, 5, 6, 0};
  s.data = top;
  s.data.insert(s.data.end(), crossing.begin(), crossing.end());
  s.data.insert(s.data.end(), rest.begin(), rest.end());
  PluginBitmap b;
  ASSERT_TRUE(Read(MakePcx(s), b));
  ASSERT_EQ(b.bitCount, 24);
  // Pixel (0, 0) takes the first byte of each plane: red 10, green 40, blue 70, which is 0x0A2846.
  EXPECT_EQ(b.RgbTopDown(0, 0), 0x0A2846u);
  EXPECT_EQ(b.RgbTopDown(1, 0), 0x143250u);
  EXPECT_EQ(b.RgbTopDown(2, 0), 0x1E3C5Au);
  // The second line's first pixel has red 0 from the crossing run, green 1 and blue 4.
  EXPECT_EQ(b.RgbTopDown(0, 1), 0x000104u);
  EXPECT_EQ(b.RgbTopDown(1, 1), 0x000205u);
  EXPECT_EQ(b.RgbTopDown(2, 1), 0x050306u);
}

TEST_F(PcxTest, FourthPlaneOfEightBitsIsAlpha) {
  ASSERT_TRUE(plugin_.Loaded());
  PcxRecipe s;
  s.planes = 4;
  s.bytesPerLine = 2;
  // One pixel and two bytes a line, so each plane is one value and a padding byte. Values below
  // 0xC0 need no Literal.
  s.data = {1, 0, 2, 0, 3, 0, 4, 0};
  PluginBitmap b;
  ASSERT_TRUE(Read(MakePcx(s), b));
  ASSERT_EQ(b.bitCount, 32);
  const std::uint8_t* p = b.PixelTopDown(0, 0);
  // Pixels are stored B, G, R, A: red 1 lands at p[2] and the fourth plane's 4 at p[3].
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 1);
  EXPECT_EQ(p[3], 4);
}

TEST_F(PcxTest, EightBitsWithoutTheTrailingPaletteAreGrey) {
  ASSERT_TRUE(plugin_.Loaded());
  PcxRecipe s;
  s.xMax = 1;
  s.data = Literal({0x10, 0xC8});
  PluginBitmap grey;
  ASSERT_TRUE(Read(MakePcx(s), grey));
  ASSERT_EQ(grey.bitCount, 8);
  // Without the 0x0C palette, index i is shown as the grey i * 0x010101.
  EXPECT_EQ(grey.RgbTopDown(0, 0), 0x101010u);
  EXPECT_EQ(grey.RgbTopDown(1, 0), 0xC8C8C8u);

  // Entry i is red i, green 0 and blue 255 - i.
  for (std::uint32_t i = 0; i < 256; ++i) s.vgaPalette.push_back(i << 16 | (255 - i));
  PluginBitmap coloured;
  ASSERT_TRUE(Read(MakePcx(s), coloured));
  // Index 0x10 gives red 0x10 and blue 255 - 16 = 0xEF.
  EXPECT_EQ(coloured.RgbTopDown(0, 0), 0x1000EFu);
  EXPECT_EQ(coloured.RgbTopDown(1, 0), 0xC80037u);
}

TEST_F(PcxTest, WindowBoundsAreInclusive) {
  ASSERT_TRUE(plugin_.Loaded());
  PcxRecipe s;
  s.xMin = 3;
  s.xMax = 5;
  s.yMin = 7;
  s.yMax = 8;
  s.bytesPerLine = 4;
  s.data = Literal({1, 2, 3, 0, 4, 5, 6, 0});
  PluginInfo info;
  // Width is 5 - 3 + 1 = 3 and height 8 - 7 + 1 = 2; the zero after each line's three bytes pads
  // it to four bytes.
  ASSERT_TRUE(Info(MakePcx(s), info));
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);
  PluginBitmap b;
  ASSERT_TRUE(Read(MakePcx(s), b));
  EXPECT_EQ(b.width, 3);
  EXPECT_EQ(b.height, 2);
  // The window's corner (3, 7) becomes pixel (0, 0), so the first line's third byte is at x = 2.
  EXPECT_EQ(b.IndexTopDown(2, 0), 3);
  EXPECT_EQ(b.IndexTopDown(0, 1), 4);
}

// Run-length data for a 2x2 8-bit picture (four bytes in all).
struct RunCase {
  const char* name;
  Bytes data;
  bool decodes;
};
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class PcxRunBoundsTest : public PcxTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(PcxRunBoundsTest, DataMustCoverThePictureExactly) {
  ASSERT_TRUE(plugin_.Loaded());
  PcxRecipe s;
  s.xMax = 1;
  s.yMax = 1;
  // bytesPerLine stays 2, so the picture needs exactly four decoded bytes.
  s.data = GetParam().data;
  PluginBitmap b;
  EXPECT_EQ(Read(MakePcx(s), b), GetParam().decodes);
}

// 0xC4 repeats 7 four times, exactly enough. 0xC0 is an empty run that adds nothing. 0xC5 asks for
// five and 0xC3 gives three. The final 0xC1 is a count with no value byte after it.
INSTANTIATE_TEST_SUITE_P(Streams, PcxRunBoundsTest,
                         ::testing::Values(RunCase{"OneRun", {0xC4, 7}, true},
                                           RunCase{"EmptyRunIgnored", {0xC0, 9, 0xC4, 7}, true},
                                           RunCase{"RunPastTheEnd", {0xC5, 7}, false},
                                           RunCase{"EndsEarly", {0xC3, 7}, false},
                                           RunCase{"CountWithoutValue", {1, 2, 3, 0xC1}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Headers that must be refused before any pixel is decoded.
struct HeaderCase {
  const char* name;
  void (*spoil)(PcxRecipe&);
};
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.name;
}

class PcxHeaderTest : public PcxTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(PcxHeaderTest, IsRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  PcxRecipe s;
  s.xMax = 3;
  s.bytesPerLine = 4;
  s.data = Literal({1, 2, 3, 4});
  PluginBitmap b;
  PluginInfo info;
  // The unspoilt recipe must read first, so each refusal comes from the one field the case
  // changes.
  ASSERT_TRUE(Read(MakePcx(s), b));
  GetParam().spoil(s);
  EXPECT_FALSE(Read(MakePcx(s), b));
  EXPECT_FALSE(Info(MakePcx(s), info));
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, PcxHeaderTest,
    ::testing::Values(HeaderCase{"LineShorterThanWidth", [](PcxRecipe& s) { s.bytesPerLine = 3; }},
                      HeaderCase{"NoLineBytes", [](PcxRecipe& s) { s.bytesPerLine = 0; }},
                      HeaderCase{"WindowBackwards", [](PcxRecipe& s) { s.xMin = 4; }},
                      HeaderCase{"WiderThanAnySide", [](PcxRecipe& s) { s.xMax = 65535; }},
                      HeaderCase{"UnknownVersion", [](PcxRecipe& s) { s.version = 1; }},
                      HeaderCase{"NotRunLength", [](PcxRecipe& s) { s.encoding = 0; }},
                      HeaderCase{"TwoPlanesOfEightBits", [](PcxRecipe& s) { s.planes = 2; }},
                      HeaderCase{"ThreeBitPixels", [](PcxRecipe& s) { s.bits = 3; }},
                      HeaderCase{"HugePictureInATinyFile",
                                 [](PcxRecipe& s) {
                                   // That is 60001 by 60001 pixels with 60002 bytes a line, in a
                                   // file of 128 header bytes and 4 data bytes.
                                   s.xMax = 60000;
                                   s.yMax = 60000;
                                   s.bytesPerLine = 60002;
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexa::testing
