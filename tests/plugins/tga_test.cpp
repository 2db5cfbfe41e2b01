// SPDX-License-Identifier: GPL-3.0-or-later
// The Targa plug-in through its C entry points: the sample corpus, the
// origin corners, run-length packets and colour maps, and the cross-format
// picture that the BMP, PCX and Targa readers must all decode alike.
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

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A file in the test's temporary folder, removed when the test ends.
constexpr int kBottomLeft = 0x00;
// Bit 5 of the Targa image descriptor byte: set means the first stored row is the top row, clear
// (kBottomLeft) means it is the bottom row.
constexpr int kTopLeft = 0x20;

// Header fields and payload for MakeTga. The defaults describe a 1x1 uncompressed true-colour
// (type 2) 24-bit picture with bottom-left origin, no identifier and no colour map, but with no
// pixel bytes, so each test fills data. mapLength is kept apart from map so a header can claim
// more entries than are stored.
struct TgaRecipe {
  int type = 2;
  int depth = 24;
  int descriptor = kBottomLeft;
  int width = 1;
  int height = 1;
  Bytes id;
  int mapFirst = 0;
  int mapEntryBits = 0;  // 0: no colour map
  Bytes map;             // entries as stored
  int mapLength = 0;
  Bytes data;
};

// Builds the 18-byte header, with 16-bit fields little-endian, then appends the identifier, the
// map bytes and the data in that order. The x and y origin at bytes 8 to 11 stay zero. Nothing is
// checked for consistency, which lets the tests write headers that must be refused; values wider
// than a field keep only their low bits.
Bytes MakeTga(const TgaRecipe& s) {
  Bytes b(18, 0);
  auto put16 = [&](std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  b[0] = static_cast<std::uint8_t>(s.id.size());
  // The colour map type is set whenever entry bits are given, whatever the image type, so a recipe
  // can declare a map the type does not use.
  b[1] = s.mapEntryBits ? 1 : 0;
  b[2] = static_cast<std::uint8_t>(s.type);
  put16(3, s.mapFirst);
  put16(5, s.mapLength);
  b[7] = static_cast<std::uint8_t>(s.mapEntryBits);
  put16(12, s.width);
  put16(14, s.height);
  b[16] = static_cast<std::uint8_t>(s.depth);
  b[17] = static_cast<std::uint8_t>(s.descriptor);
  b.insert(b.end(), s.id.begin(), s.id.end());
  b.insert(b.end(), s.map.begin(), s.map.end());
  b.insert(b.end(), s.data.begin(), s.data.end());
  return b;
}

// Fixture that hands built bytes to the Targa plug-in through a temporary .tga file, while the
// sample tests call plugin_ directly with corpus paths; tests assert Loaded first so a missing
// plug-in fails plainly.
class TgaTest : public ::testing::Test {
 protected:
  bool Read(const Bytes& file, PluginBitmap& bitmap) {
    // temp is destroyed only after plugin_.Read returns, so the file exists for the whole call.
    TempFile temp(file, ".tga");
    return plugin_.Read(temp.path(), bitmap);
  }
  bool Info(const Bytes& file, PluginInfo& info) {
    TempFile temp(file, ".tga");
    return plugin_.Info(temp.path(), info);
  }
  Plugin plugin_{"ixtga32"};
};

// ---------------------------------------------------------------- samples

struct TgaSample {
  const char* file;
  int width;
  int height;
  // Can differ from the stored depth: rgba16.tga, whose 16-bit pixels are checked below, yields
  // 24.
  int bits;  // of the returned bitmap
};
// gtest prints a parameter through PrintTo, so failures name the sample file instead of dumping
// the struct's bytes.
void PrintTo(const TgaSample& s, std::ostream* os) {
  *os << s.file;
}

class TgaSampleTest : public TgaTest, public ::testing::WithParamInterface<TgaSample> {};

// The expected width, height and bit count come from the table below; the harness compares them
// with what the plug-in reports.
TEST_P(TgaSampleTest, HeaderFactsMatchTheDecodedBitmap) {
  const TgaSample& s = GetParam();
  ExpectHeaderFactsMatchBitmap(plugin_, SamplePath(std::string("tga/") + s.file), s.width, s.height,
                               s.bits);
}

INSTANTIATE_TEST_SUITE_P(Corpus, TgaSampleTest,
                         ::testing::Values(TgaSample{"200x32_p_tl_rle.tga", 200, 32, 8},
                                           TgaSample{"p_16.tga", 128, 128, 8},
                                           TgaSample{"200x32_l_bl_rle.tga", 200, 32, 8},
                                           TgaSample{"200x32_la_bl_raw.tga", 200, 32, 32},
                                           TgaSample{"200x32_rgb_bl_raw.tga", 200, 32, 24},
                                           TgaSample{"200x32_rgb_tl_rle.tga", 200, 32, 24},
                                           TgaSample{"200x32_rgba_bl_rle.tga", 200, 32, 32},
                                           TgaSample{"rgba16.tga", 2, 1, 24},
                                           TgaSample{"square-top-right.tga", 2, 2, 24},
                                           TgaSample{"image-with-identifier.tga", 24, 24, 32},
                                           TgaSample{"cross_scan_line.tga", 2, 2, 8},
                                           TgaSample{"sdl-sample.tga", 23, 42, 24}));

class TgaBadSampleTest : public TgaTest, public ::testing::WithParamInterface<const char*> {};

// Only Read is tried on these files, and it must return false.
TEST_P(TgaBadSampleTest, ReturnsNoBlock) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap bitmap;
  EXPECT_FALSE(plugin_.Read(SamplePath(std::string("tga/bad/") + GetParam()), bitmap));
}

INSTANTIATE_TEST_SUITE_P(Corpus, TgaBadSampleTest,
                         ::testing::Values("cross_scan_line_truncated.tga", "p_8.tga"));

// Pixel values below were read by hand from the files' bytes.
TEST_F(TgaTest, RightToLeftOriginIsMirrored) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap b;
  ASSERT_TRUE(plugin_.Read(SamplePath("tga/square-top-right.tga"), b));
  // RgbTopDown takes x then y, with y = 0 the top row, and gives 0xRRGGBB; the top-right origin
  // must be undone so the first stored pixel lands at the right end of the top row.
  EXPECT_EQ(b.RgbTopDown(0, 0), 0xFF0000u);
  EXPECT_EQ(b.RgbTopDown(1, 0), 0x00FF00u);
  EXPECT_EQ(b.RgbTopDown(0, 1), 0x0000FFu);
  EXPECT_EQ(b.RgbTopDown(1, 1), 0xFF00FFu);
}

TEST_F(TgaTest, RawPacketRunsOnIntoTheNextScanLine) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap b;
  // The file stores a raw packet reaching past the end of the first row; the decoder must carry it
  // on into row 1 rather than stop at the row end, giving this chequered result.
  ASSERT_TRUE(plugin_.Read(SamplePath("tga/cross_scan_line.tga"), b));
  EXPECT_EQ(b.RgbTopDown(0, 0), 0xFFFFFFu);
  EXPECT_EQ(b.RgbTopDown(1, 0), 0x000000u);
  EXPECT_EQ(b.RgbTopDown(0, 1), 0x000000u);
  EXPECT_EQ(b.RgbTopDown(1, 1), 0xFFFFFFu);
}

TEST_F(TgaTest, SixteenBitColourWidensFiveBitsAndDropsTheAttributeBit) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap b;
  ASSERT_TRUE(plugin_.Read(SamplePath("tga/rgba16.tga"), b));
  // Five-bit channels widen by repeating their top bits: red 21 becomes 21<<3 | 21>>2 = 168 | 5 =
  // 0xAD, and 31 becomes 0xFF.
  EXPECT_EQ(b.RgbTopDown(0, 0), 0xAD00FFu);  // 0x541F: red 21, green 0, blue 31
  // The top bit of 0x83EA, the attribute bit, is set and still ignored; blue 10 widens to 80 | 2 =
  // 0x52.
  EXPECT_EQ(b.RgbTopDown(1, 0), 0x00FF52u);  // 0x83EA: red 0, green 31, blue 10
}

// The 200x32 Pillow files are one picture saved in different ways.
struct SamePicture {
  const char* file;
  const char* reference;
};
void PrintTo(const SamePicture& s, std::ostream* os) {
  *os << s.file << " vs " << s.reference;
}

class TgaSamePictureTest : public TgaTest, public ::testing::WithParamInterface<SamePicture> {};

TEST_P(TgaSamePictureTest, DecodesToTheSameColours) {
  ASSERT_TRUE(plugin_.Loaded());
  PluginBitmap a, b;
  ASSERT_TRUE(plugin_.Read(SamplePath(std::string("tga/") + GetParam().file), a));
  ASSERT_TRUE(plugin_.Read(SamplePath(std::string("tga/") + GetParam().reference), b));
  // Sizes are asserted first so the loops below never index past the smaller bitmap.
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  int differing = 0;
  for (int y = 0; y < a.height; ++y) {
    // Counts mismatches instead of stopping at the first; RgbTopDown leaves out alpha, which is
    // why the RGBA file can be compared with the RGB one.
    for (int x = 0; x < a.width; ++x) differing += a.RgbTopDown(x, y) != b.RgbTopDown(x, y);
  }
  EXPECT_EQ(differing, 0);
}

// Each pair differs in origin, run-length coding or an alpha channel; the grey-with-alpha file
// must give the same grey as the plain grey file.
INSTANTIATE_TEST_SUITE_P(
    Corpus, TgaSamePictureTest,
    ::testing::Values(SamePicture{"200x32_rgb_tl_rle.tga", "200x32_rgb_bl_raw.tga"},
                      SamePicture{"200x32_rgba_bl_rle.tga", "200x32_rgb_bl_raw.tga"},
                      SamePicture{"200x32_la_bl_raw.tga", "200x32_l_bl_rle.tga"}));

TEST_F(TgaTest, GreyWithAlphaKeepsBoth) {
  ASSERT_TRUE(plugin_.Loaded());
  // The raw bytes let pixel values be checked against what is stored: byte 18 is the first pixel
  // only because this file has no identifier and no colour map after the header.
  const Bytes file = ReadAll(SamplePath("tga/200x32_la_bl_raw.tga"));
  PluginBitmap b;
  ASSERT_TRUE(plugin_.Read(SamplePath("tga/200x32_la_bl_raw.tga"), b));
  ASSERT_EQ(b.bitCount, 32);
  // Bottom-left origin: the first stored pair is the bottom-left pixel.
  const std::uint8_t* p = b.PixelTopDown(0, b.height - 1);
  EXPECT_EQ(p[0], file[18]);
  EXPECT_EQ(p[1], file[18]);
  EXPECT_EQ(p[2], file[18]);
  EXPECT_EQ(p[3], file[19]);
}

TEST_F(TgaTest, TruncatedSamplesAreRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  // Where each file's pixel data ends; the footer after it is optional.
  const std::pair<const char*, std::size_t> files[] = {{"tga/200x32_rgb_bl_raw.tga", 19218},
                                                       {"tga/200x32_rgb_tl_rle.tga", 19282},
                                                       {"tga/p_16.tga", 16944}};
  for (const auto& [file, dataEnd] : files) {
    const Bytes whole = ReadAll(SamplePath(file));
    // Keeps the Bytes constructions below from reaching past the end of the sample.
    ASSERT_GE(whole.size(), dataEnd);
    PluginBitmap bitmap;
    // The file cut exactly at dataEnd must still decode, showing the footer is not needed and that
    // every shorter cut below is a real truncation.
    ASSERT_TRUE(Read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(dataEnd)), bitmap));
    // Every cut from 0 to 99 bytes, covering the header and any short map, then every 41st byte up
    // to dataEnd; each must be refused. For p_16.tga that is about 510 reads.
    for (std::size_t cut = 0; cut < dataEnd; cut += (cut < 100 ? 1 : 41)) {
      EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)), bitmap))
          << file << " cut at " << cut;
    }
    // The 41-byte steps can skip the last byte, so losing only the final byte of pixel data is
    // checked on its own.
    EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(dataEnd - 1)), bitmap));
  }
}

// The same 23x42 picture as BMP, PCX and Targa (bottom-left origin).
TEST(TgaCrossFormatTest, SdlSampleMatchesTheBmpAndPcxPixelForPixel) {
  // All three plug-ins stay loaded together for this test.
  Plugin bmp("ixbmp32"), pcx("ixpcx32"), tga("ixtga32");
  ASSERT_TRUE(bmp.Loaded() && pcx.Loaded() && tga.Loaded());
  PluginBitmap fromBmp, fromPcx, fromTga;
  ASSERT_TRUE(bmp.Read(SamplePath("bmp/sdl-sample.bmp"), fromBmp));
  ASSERT_TRUE(pcx.Read(SamplePath("pcx/sdl-sample.pcx"), fromPcx));
  ASSERT_TRUE(tga.Read(SamplePath("tga/sdl-sample.tga"), fromTga));
  // The BMP is the reference, so only the other two are required to be 24-bit and of its size.
  for (const PluginBitmap* other : {&fromPcx, &fromTga}) {
    ASSERT_EQ(other->width, fromBmp.width);
    ASSERT_EQ(other->height, fromBmp.height);
    ASSERT_EQ(other->bitCount, 24);
  }
  int pcxDiffers = 0, tgaDiffers = 0;
  // Counts differences per reader, so each EXPECT shows how much of the picture went wrong.
  for (int y = 0; y < fromBmp.height; ++y) {
    for (int x = 0; x < fromBmp.width; ++x) {
      pcxDiffers += fromPcx.RgbTopDown(x, y) != fromBmp.RgbTopDown(x, y);
      tgaDiffers += fromTga.RgbTopDown(x, y) != fromBmp.RgbTopDown(x, y);
    }
  }
  EXPECT_EQ(pcxDiffers, 0);
  EXPECT_EQ(tgaDiffers, 0);
}

// ---------------------------------------------------------- built files

TEST_F(TgaTest, RunCrossingARowInATopLeftPicture) {
  ASSERT_TRUE(plugin_.Loaded());
  TgaRecipe s;
  // Type 10 is run-length true colour. A packet header's low seven bits plus one give its pixel
  // count, and the top bit marks a run of one repeated value: 0x00 is one raw pixel, 0x83 a run of
  // 4, so 1 + 4 + 1 = 6 = 3x2 pixels.
  s.type = 10;
  s.width = 3;
  s.height = 2;
  s.descriptor = kTopLeft;
  // The two identifier bytes must be skipped, using the header's id length, before pixel data
  // starts.
  s.id = {'i', 'd'};
  s.data = {0x00, 1, 2, 3,   // raw: one pixel
            0x83, 4, 5, 6,   // run of four across the row end
            0x00, 7, 8, 9};  // raw: the last pixel
  PluginBitmap b;
  ASSERT_TRUE(Read(MakeTga(s), b));
  ASSERT_EQ(b.bitCount, 24);
  // Stored bytes are blue, green, red, so 1, 2, 3 read back as 0x030201.
  EXPECT_EQ(b.RgbTopDown(0, 0), 0x030201u);
  EXPECT_EQ(b.RgbTopDown(1, 0), 0x060504u);
  // The run of four fills the last two pixels of row 0 and the first two of row 1.
  EXPECT_EQ(b.RgbTopDown(2, 0), 0x060504u);
  EXPECT_EQ(b.RgbTopDown(0, 1), 0x060504u);
  EXPECT_EQ(b.RgbTopDown(1, 1), 0x060504u);
  EXPECT_EQ(b.RgbTopDown(2, 1), 0x090807u);

  // With the bottom-left origin the same stream's first row becomes the bottom row, so the first
  // pixel moves to (0, 1) and the last to (2, 0).
  s.descriptor = kBottomLeft;
  ASSERT_TRUE(Read(MakeTga(s), b));
  EXPECT_EQ(b.RgbTopDown(0, 1), 0x030201u);
  EXPECT_EQ(b.RgbTopDown(2, 0), 0x090807u);
}

// Run-length data for a 2x1 8-bit grey picture.
struct PacketCase {
  const char* name;
  Bytes data;
  // The result Read is expected to return.
  bool decodes;
};
void PrintTo(const PacketCase& c, std::ostream* os) {
  *os << c.name;
}

class TgaPacketBoundsTest : public TgaTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(TgaPacketBoundsTest, PacketsMustCoverThePictureExactly) {
  ASSERT_TRUE(plugin_.Loaded());
  TgaRecipe s;
  // Type 11 is run-length grey; at 8 bits and 2x1 the packets must produce exactly two pixels, no
  // more and no fewer.
  s.type = 11;
  s.depth = 8;
  s.width = 2;
  s.data = GetParam().data;
  PluginBitmap b;
  EXPECT_EQ(Read(MakeTga(s), b), GetParam().decodes);
}

// Counts are the low seven bits plus one: 0x81 is a run of two and 0x01 two raw bytes, both exact;
// 0x82 and 0x02 give three pixels for a two-pixel picture; RawCut lacks its second byte; in
// RunWithoutValue one raw pixel is followed by a run header 0x80 whose value byte is missing.
INSTANTIATE_TEST_SUITE_P(Streams, TgaPacketBoundsTest,
                         ::testing::Values(PacketCase{"Run", {0x81, 9}, true},
                                           PacketCase{"RawPair", {0x01, 9, 8}, true},
                                           PacketCase{"RunPastTheEnd", {0x82, 9}, false},
                                           PacketCase{"RawPastTheEnd", {0x02, 9, 8, 7}, false},
                                           PacketCase{"RawCut", {0x01, 9}, false},
                                           PacketCase{"RunWithoutValue", {0x00, 9, 0x80}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TgaTest, ColourMapOriginOffsetsTheIndexes) {
  ASSERT_TRUE(plugin_.Loaded());
  TgaRecipe s;
  // Type 1 is uncompressed colour-mapped; the map starts at index 5, so its two 24-bit entries
  // answer to indexes 5 and 6.
  s.type = 1;
  s.depth = 8;
  s.width = 2;
  s.mapFirst = 5;
  s.mapLength = 2;
  s.mapEntryBits = 24;
  // Entries are stored blue, green, red: 11 22 33 reads as 0x332211.
  s.map = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  s.data = {5, 6};
  PluginBitmap b;
  ASSERT_TRUE(Read(MakeTga(s), b));
  ASSERT_EQ(b.bitCount, 8);
  // The stored index comes back unchanged, not shifted down by mapFirst, while index 5 still gives
  // the first map entry's colour.
  EXPECT_EQ(b.IndexTopDown(0, 0), 5);
  EXPECT_EQ(b.RgbTopDown(0, 0), 0x332211u);
  EXPECT_EQ(b.RgbTopDown(1, 0), 0x665544u);
  // 4 lies below the first map index and 7 just past the last (5 + 2), so each must make Read
  // fail.
  for (std::uint8_t outside : {4, 7}) {
    s.data = {5, outside};
    EXPECT_FALSE(Read(MakeTga(s), b)) << int(outside);
  }
}

TEST_F(TgaTest, FifteenBitColourMapEntriesWiden) {
  ASSERT_TRUE(plugin_.Loaded());
  TgaRecipe s;
  // Type 9 is run-length colour-mapped; the header 0x01 starts a raw packet of two indexes, 0 and
  // 1.
  s.type = 9;
  s.depth = 8;
  s.width = 2;
  s.mapLength = 2;
  s.mapEntryBits = 15;
  // Little-endian 16-bit entries hold five bits each of red, green and blue from bit 14 down:
  // 0x001F is blue 31, 0x83E0 is green 31 with the top bit set.
  s.map = {0x1F, 0x00, 0xE0, 0x83};  // blue 31; red 0, green 31 (attribute bit set)
  s.data = {0x01, 0, 1};
  PluginBitmap b;
  ASSERT_TRUE(Read(MakeTga(s), b));
  // Both widen 31 to 0xFF; the set top bit has no effect on the colour.
  EXPECT_EQ(b.RgbTopDown(0, 0), 0x0000FFu);
  EXPECT_EQ(b.RgbTopDown(1, 0), 0x00FF00u);
}

TEST_F(TgaTest, ThirtyTwoBitsKeepAlphaOnlyWithAttributeBits) {
  ASSERT_TRUE(plugin_.Loaded());
  TgaRecipe s;
  // Default type 2 at 1x1, now with 32 bits per pixel stored blue, green, red, fourth byte.
  s.depth = 32;
  s.data = {1, 2, 3, 4};
  PluginBitmap b;
  PluginInfo info;
  ASSERT_TRUE(Read(MakeTga(s), b));
  // With descriptor 0 the header declares no attribute bits, so the fourth byte is dropped and the
  // bitmap is 24-bit; Info must report the same.
  EXPECT_EQ(b.bitCount, 24);
  EXPECT_EQ(b.RgbTopDown(0, 0), 0x030201u);
  ASSERT_TRUE(Info(MakeTga(s), info));
  EXPECT_EQ(info.bitCount, 24);
  // The descriptor's low four bits give the attribute bits per pixel; 8 makes the fourth byte
  // alpha, which must come back as the bitmap's fourth byte.
  s.descriptor = 8;
  ASSERT_TRUE(Read(MakeTga(s), b));
  ASSERT_EQ(b.bitCount, 32);
  EXPECT_EQ(b.PixelTopDown(0, 0)[3], 4);
  ASSERT_TRUE(Info(MakeTga(s), info));
  EXPECT_EQ(info.bitCount, 32);
}

// Headers that must be refused before any pixel is decoded.
struct HeaderCase {
  const char* name;
  // Turns the valid recipe below into one that must be refused; the captureless lambdas in the
  // table convert to this plain function pointer.
  void (*spoil)(TgaRecipe&);
};
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.name;
}

class TgaHeaderTest : public TgaTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(TgaHeaderTest, IsRefused) {
  ASSERT_TRUE(plugin_.Loaded());
  // A 2x1 colour-mapped picture with one 24-bit map entry and both pixels using index 0.
  TgaRecipe s;
  s.type = 1;
  s.depth = 8;
  s.width = 2;
  s.mapLength = 1;
  s.mapEntryBits = 24;
  s.map = {1, 2, 3};
  s.data = {0, 0};
  PluginBitmap b;
  PluginInfo info;
  // The unspoilt file must decode first, so each refusal below comes from the one field the case
  // changes.
  ASSERT_TRUE(Read(MakeTga(s), b));
  GetParam().spoil(s);
  // Info must refuse the spoilt header as well, not only Read.
  EXPECT_FALSE(Read(MakeTga(s), b));
  EXPECT_FALSE(Info(MakeTga(s), info));
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, TgaHeaderTest,
    ::testing::Values(HeaderCase{"NoColourMap",
                                 [](TgaRecipe& s) {
                                   // Type 1 still carries indexes, but the header now declares no
                                   // map.
                                   s.mapEntryBits = 0;
                                   s.map.clear();
                                 }},
                      HeaderCase{"MapEntriesOfEightBits",
                                 [](TgaRecipe& s) {
                                   // An entry size of 8 bits, with a one-byte map, must be
                                   // refused.
                                   s.mapEntryBits = 8;
                                   s.map = {1};
                                 }},
                      HeaderCase{"MapBeyondTheFile", [](TgaRecipe& s) { s.mapLength = 2; }},
                      HeaderCase{"ZeroWidth", [](TgaRecipe& s) { s.width = 0; }},
                      HeaderCase{"InterleavedRows", [](TgaRecipe& s) { s.descriptor = 0x40; }},
                      HeaderCase{"SixteenBitIndexes", [](TgaRecipe& s) { s.depth = 16; }},
                      HeaderCase{"UnknownType", [](TgaRecipe& s) { s.type = 32; }},
                      HeaderCase{"PixelsBeyondTheFile", [](TgaRecipe& s) { s.height = 2; }},
                      HeaderCase{"HugeRunLengthPictureInATinyFile",
                                 [](TgaRecipe& s) {
                                   // Run-length data has no size fixed by the header, yet
                                   // 65535x65535 pixels from two data bytes must be refused by
                                   // Info as well as Read.
                                   s.type = 9;
                                   s.width = 65535;
                                   s.height = 65535;
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexa::testing
