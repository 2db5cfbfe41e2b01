// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG inputs read by rows must give exactly the picture the JPEG plug-in
// gives when it decodes them whole, bit for bit: both interlacer families then
// make the same file. Every JPEG sample (broken ones included) and JPEGs of
// every colour kind written here are read both ways through RasterImage.
#include "image/jpeg/jpeg_row_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::image {
namespace {

namespace fs = std::filesystem;
using testing::JpegKind;
using testing::TempFolder;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

class Plugins {
 public:
  FormatPlugins& get() { return plugins_; }

 private:
  platform::ScriptedPlatform platform_;
  FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

// Streams `path` to its end; 1 as soon as opening or a row fails.
int StreamToTheEnd(FormatPlugins& plugins, const std::string& path) {
  RasterImage stream;
  stream.fileName = path;
  int result = stream.OpenStream(plugins);
  for (int y = 1; result == 0 && y < stream.height; ++y) result = stream.AdvanceToRow(y);
  return result;
}

// Reads `path` whole through the plug-in and again by rows, and checks every
// byte of every row. Returns how many different colours the picture holds, so
// a caller can tell a real picture from a blank one.
std::size_t ExpectRowsMatchWholeRead(const std::string& path) {
  Plugins plugins;
  RasterImage whole;
  whole.fileName = path;
  if (whole.LoadPicture(plugins.get()) != 0) {
    ADD_FAILURE() << "the plug-in cannot read " << path;
    return 0;
  }
  whole.Lock();
  RasterImage stream;
  stream.fileName = path;
  if (stream.OpenStream(plugins.get()) != 0) {
    ADD_FAILURE() << "cannot stream " << path;
    return 0;
  }
  EXPECT_TRUE(stream.Streaming()) << path << " was loaded whole, not read by rows";
  EXPECT_EQ(stream.width, whole.width);
  EXPECT_EQ(stream.height, whole.height);
  EXPECT_EQ(stream.bitsPerPixel, whole.bitsPerPixel);
  EXPECT_EQ(stream.isCmyk, whole.isCmyk);
  if (stream.width != whole.width || stream.height != whole.height ||
      stream.bitsPerPixel != whole.bitsPerPixel) {
    return 0;
  }
  if (whole.bitsPerPixel == 8) {
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(stream.PaletteEntry(i), whole.PaletteEntry(i)) << "palette entry " << i;
    }
  }
  const std::size_t rowBytes = static_cast<std::size_t>(whole.width) * (whole.bitsPerPixel / 8);
  std::set<PackedColour> colours;
  for (int y = 0; y < whole.height; ++y) {
    if (stream.AdvanceToRow(y) != 0) {
      ADD_FAILURE() << "row " << y << " of " << path << " does not read";
      return 0;
    }
    const int memoryRow = whole.height - 1 - y;  // plug-in pictures are bottom-up
    const std::uint8_t* streamed = stream.StreamedRowData();
    const std::uint8_t* loaded =
        whole.rows() + static_cast<std::size_t>(memoryRow) * whole.rowStride();
    if (streamed == nullptr || std::memcmp(streamed, loaded, rowBytes) != 0) {
      ADD_FAILURE() << "row " << y << " of " << path << " differs from the plug-in's";
      return 0;
    }
    for (int x = 0; x < whole.width; ++x) colours.insert(whole.PixelAt(x, memoryRow));
  }
  EXPECT_EQ(stream.failed, 0u);
  return colours.size();
}

// ---- Every JPEG sample ------------------------------------------------------------

std::vector<std::string> SampleFiles() {
  std::vector<std::string> names;
  const fs::path root = fs::path(VEXA_SAMPLES_DIR) / "jpeg";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) {
      names.push_back(fs::relative(entry.path(), root).string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class JpegSampleByRows : public ::testing::TestWithParam<std::string> {};

// A sample the plug-in reads gives its picture by rows; one it refuses
// (12-bit, truncated, no frame header, a side of 0) fails streamed too, so a
// streamed job never accepts what a job in memory refuses.
TEST_P(JpegSampleByRows, GivesThePluginsPictureOrFailsAsItDoes) {
  const std::string path = std::string(VEXA_SAMPLES_DIR) + "/jpeg/" + GetParam();
  Plugins plugins;
  RasterImage whole;
  whole.fileName = path;
  if (whole.LoadPicture(plugins.get()) == 0) {
    // One sample is a single pixel: nothing to tell it from blank.
    EXPECT_GE(ExpectRowsMatchWholeRead(path), whole.width * whole.height > 1 ? 2u : 1u);
  } else {
    EXPECT_EQ(StreamToTheEnd(plugins.get(), path), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, JpegSampleByRows, ::testing::ValuesIn(SampleFiles()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

// The samples hold both outcomes; a corpus that lost its broken files or its
// readable ones would make the table above prove half as much.
TEST(JpegSampleCorpus, HoldsReadableAndBrokenFiles) {
  Plugins plugins;
  int readable = 0, refused = 0;
  for (const std::string& name : SampleFiles()) {
    RasterImage whole;
    whole.fileName = std::string(VEXA_SAMPLES_DIR) + "/jpeg/" + name;
    (whole.LoadPicture(plugins.get()) == 0 ? readable : refused)++;
  }
  EXPECT_GE(readable, 8);
  EXPECT_GE(refused, 3);
}

// ---- JPEGs written here -----------------------------------------------------------

struct Written {
  const char* name;
  JpegKind kind;
  int bits;              // what the plug-in makes of it
  bool oneRowFootprint;  // whether a streamed job counts one row for it
};
void PrintTo(const Written& w, std::ostream* os) {
  *os << w.name;
}

std::uint32_t MixedPixel(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  // Smooth gradients with some noise, so every block has real content.
  return ((x * 5 + (h & 15)) & 255) | (((y * 3 + ((h >> 4) & 15)) & 255) << 8) |
         ((((x + y) * 2) & 255) << 16) | (((h >> 8) & 255) << 24);
}

class WrittenJpegByRows : public ::testing::TestWithParam<Written> {};

// Odd sizes leave partial blocks and MCU rows at the right and bottom edges.
TEST_P(WrittenJpegByRows, GivesThePluginsPictureAndCountsItsMemory) {
  const Written& w = GetParam();
  TempFolder folder;
  const std::string path = folder.File("in.jpg");
  testing::WriteJpeg(path, 37, 53, w.kind, MixedPixel);
  EXPECT_GT(ExpectRowsMatchWholeRead(path), 100u);

  Plugins plugins;
  RasterImage image;
  image.fileName = path;
  const std::uint64_t row = 37u * static_cast<std::uint64_t>(w.bits) / 8;
  EXPECT_EQ(image.MemoryFootprint(plugins.get(), true), w.oneRowFootprint ? row : row * 53);
  EXPECT_EQ(image.MemoryFootprint(plugins.get(), false), row * 53);
  ASSERT_EQ(image.OpenStream(plugins.get()), 0);
  EXPECT_EQ(image.bitsPerPixel, static_cast<std::uint32_t>(w.bits));
  EXPECT_EQ(image.MemoryFootprint(plugins.get(), true), w.oneRowFootprint ? row : row * 53);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WrittenJpegByRows,
    ::testing::Values(
        Written{"grey", {JpegKind::kGrey}, 8, true}, Written{"ycc_444", {JpegKind::kYcc}, 24, true},
        Written{"ycc_420", {JpegKind::kYcc, false, false, true}, 24, true},
        Written{"ycc_420_restarts", {JpegKind::kYcc, false, false, true, 1}, 24, true},
        Written{"cmyk_plain", {JpegKind::kCmyk, false}, 32, true},
        Written{"cmyk_adobe_inverted", {JpegKind::kCmyk, true}, 32, true},
        Written{"progressive_ycc_420", {JpegKind::kYcc, false, true, true}, 24, false},
        Written{"progressive_grey", {JpegKind::kGrey, false, true}, 8, false},
        Written{"progressive_cmyk_adobe", {JpegKind::kCmyk, true, true}, 32, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader on its own: rows only go forward, skipped rows are decoded and
// dropped, and the row asked for is the plug-in's row.
TEST(JpegRowReader, SkipsForwardAndRefusesToGoBack) {
  TempFolder folder;
  const std::string path = folder.File("in.jpg");
  testing::WriteJpeg(path, 40, 50, {JpegKind::kYcc, false, false, true}, MixedPixel);
  Plugins plugins;
  RasterImage whole;
  whole.fileName = path;
  ASSERT_EQ(whole.LoadPicture(plugins.get()), 0);
  whole.Lock();

  std::string error;
  auto reader = JpegRowReader::Open(path, error);
  ASSERT_TRUE(reader) << error;
  ASSERT_EQ(reader->rowBytes(), 40u * 3);
  std::vector<std::uint8_t> row(reader->rowBytes());
  for (int y : {0, 17, 49}) {
    ASSERT_TRUE(reader->ReadRow(y, row.data())) << y << ": " << reader->error();
    EXPECT_EQ(std::memcmp(row.data(), whole.rows() + (49 - y) * whole.rowStride(), row.size()), 0)
        << "row " << y;
  }
  EXPECT_FALSE(reader->ReadRow(49, row.data()));
  EXPECT_FALSE(reader->ReadRow(50, row.data()));

  auto again = JpegRowReader::Open(path, error);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->ReadRow(20, row.data()));
  EXPECT_FALSE(again->ReadRow(10, row.data()));
  EXPECT_FALSE(again->ReadRow(-1, row.data()));
  EXPECT_TRUE(again->error().empty()) << "a caller's mistake is no decoding error";

  // The same bytes held in memory read the same.
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  auto held = JpegRowReader::OpenMemory(bytes, error);
  ASSERT_TRUE(held) << error;
  ASSERT_TRUE(held->ReadRow(33, row.data())) << held->error();
  EXPECT_EQ(std::memcmp(row.data(), whole.rows() + 16 * whole.rowStride(), row.size()), 0);
  EXPECT_FALSE(JpegRowReader::OpenMemory({}, error));
}

// ---- Damaged files ----------------------------------------------------------------

struct Cut {
  const char* name;
  bool progressive;
  int keepPercent;  // of the file's bytes
};
void PrintTo(const Cut& c, std::ostream* os) {
  *os << c.name;
}

class TruncatedJpeg : public ::testing::TestWithParam<Cut> {};

// Data missing in the middle of the picture fails both ways, streamed with
// libjpeg's own words, and never by a crash or a made-up row.
TEST_P(TruncatedJpeg, FailsByRowsAsWhole) {
  const Cut& c = GetParam();
  TempFolder folder;
  const std::string full = folder.File("full.jpg");
  testing::WriteJpeg(full, 64, 96, {JpegKind::kYcc, false, c.progressive, true}, MixedPixel);
  const std::vector<std::uint8_t> bytes = ReadBytes(full);
  const std::string path = folder.File("cut.jpg");
  WriteBytes(path, bytes.data(), bytes.size() * static_cast<std::size_t>(c.keepPercent) / 100);

  Plugins plugins;
  RasterImage whole;
  whole.fileName = path;
  EXPECT_EQ(whole.LoadPicture(plugins.get()), 1);
  EXPECT_EQ(StreamToTheEnd(plugins.get(), path), 1);

  std::string error;
  auto reader = JpegRowReader::Open(path, error);
  ASSERT_TRUE(reader) << "the header is whole: " << error;
  std::vector<std::uint8_t> row(reader->rowBytes());
  int y = 0;
  while (y < reader->height() && reader->ReadRow(y, row.data())) ++y;
  EXPECT_LT(y, reader->height());
  EXPECT_NE(reader->error().find(": "), std::string::npos)
      << "no library message in \"" << reader->error() << "\"";
  EXPECT_FALSE(reader->ReadRow(reader->height() - 1, row.data())) << "a broken reader stays broken";
}

INSTANTIATE_TEST_SUITE_P(Cuts, TruncatedJpeg,
                         ::testing::Values(Cut{"baseline_half", false, 50},
                                           Cut{"baseline_most", false, 90},
                                           Cut{"progressive_half", true, 50},
                                           Cut{"progressive_most", true, 95}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the end marker missing: the plug-in reads a single-scan picture, so
// rows must too. A progressive file is read whole before its first row, and
// there the early end counts as missing data, for the plug-in as for rows.
TEST(TruncatedJpegEnd, OnlyTheEndMarkerMissingReadsAsThePluginDoes) {
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    TempFolder folder;
    const std::string full = folder.File("full.jpg");
    testing::WriteJpeg(full, 30, 20, {JpegKind::kYcc, false, progressive}, MixedPixel);
    const std::vector<std::uint8_t> bytes = ReadBytes(full);
    ASSERT_EQ(bytes[bytes.size() - 1], 0xD9);
    const std::string path = folder.File("cut.jpg");
    WriteBytes(path, bytes.data(), bytes.size() - 2);
    if (!progressive) {
      EXPECT_GT(ExpectRowsMatchWholeRead(path), 100u);
      continue;
    }
    Plugins plugins;
    RasterImage whole;
    whole.fileName = path;
    EXPECT_EQ(whole.LoadPicture(plugins.get()), 1);
    EXPECT_EQ(StreamToTheEnd(plugins.get(), path), 1);
  }
}

TEST(JpegRowReader, RefusesWhatIsNoJpegItReads) {
  TempFolder folder;
  const std::string headerOnly = folder.File("header.jpg");
  const std::string full = folder.File("full.jpg");
  testing::WriteJpeg(full, 30, 20, {JpegKind::kYcc}, MixedPixel);
  const std::vector<std::uint8_t> bytes = ReadBytes(full);
  WriteBytes(headerOnly, bytes.data(), 100);  // inside the quantisation tables
  const std::string text = folder.File("text.jpg");
  WriteBytes(text, reinterpret_cast<const std::uint8_t*>("not a picture"), 13);
  for (const std::string& path : {headerOnly, text, folder.File("missing.jpg"),
                                  std::string(VEXA_SAMPLES_DIR) + "/jpeg/12-bit.jpg"}) {
    std::string error;
    EXPECT_FALSE(JpegRowReader::Open(path, error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
}

}  // namespace
}  // namespace vexa::image
