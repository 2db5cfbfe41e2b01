// SPDX-License-Identifier: GPL-3.0-or-later
// PNG inputs read by rows must give exactly the picture the PNG plug-in gives
// when it loads them whole: both interlacer families then make the same file.
// Every PNG sample and small PNGs written here with libpng are read both ways
// through RasterImage and compared pixel by pixel, palette and alpha included.
#include "image/png/png_row_reader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

// Turns a sample file name into a gtest parameter name by replacing each character that is not a
// letter or digit with an underscore, so "a-b.png" becomes "a_b_png".
std::string TestName(const std::string& file) {
  std::string name = file;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary stream is flushed and closed when the statement ends.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The interlace method byte of IHDR, read from the file itself.
bool Interlaced(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  // Byte 28 is the IHDR interlace method: the 8 signature bytes, the chunk length and type (8),
  // width and height (8) and four one-byte fields come before it. A file of 28 bytes or fewer
  // counts as not interlaced.
  return bytes.size() > 28 && bytes[28] != 0;
}

// platform_ is declared before plugins_, so it is constructed first and already exists when the
// initialiser of plugins_ uses it.
class Plugins {
 public:
  FormatPlugins& get() { return plugins_; }

 private:
  platform::ScriptedPlatform platform_;
  // The plug-ins are looked up in the build's binary folder.
  FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

// Reads `path` whole through the plug-in and again through OpenStream, and
// checks that every row agrees. Returns how many different colours the
// picture holds, so a caller can tell a real picture from a blank one.
std::size_t ExpectStreamMatchesWholeRead(const std::string& path, bool expectRows) {
  Plugins plugins;
  RasterImage whole;
  whole.fileName = path;
  // LoadPicture returns 0 on success; an early return of 0 colours also makes any caller's
  // EXPECT_GT fail.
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
  // For an interlaced file the stream falls back to the whole read, so the caller passes false
  // there and Streaming() must agree.
  EXPECT_EQ(stream.Streaming(), expectRows);
  EXPECT_EQ(stream.width, whole.width);
  EXPECT_EQ(stream.height, whole.height);
  EXPECT_EQ(stream.bitsPerPixel, whole.bitsPerPixel);
  EXPECT_EQ(stream.isCmyk, whole.isCmyk);
  EXPECT_EQ(stream.hasExtraChannel, whole.hasExtraChannel);
  // Pixel comparison needs equal sizes and depths, so after the mismatch is reported above the
  // check ends here.
  if (stream.width != whole.width || stream.height != whole.height ||
      stream.bitsPerPixel != whole.bitsPerPixel) {
    return 0;
  }
  const int bits = static_cast<int>(whole.bitsPerPixel);
  if (bits <= 8) {
    // Every entry the depth allows is compared, e.g. 16 for 4 bits, so entries beyond a short
    // palette must agree too.
    for (int i = 0; i < (1 << bits); ++i) {
      EXPECT_EQ(stream.PaletteEntry(i), whole.PaletteEntry(i)) << "palette entry " << i;
    }
  }
  // Deep pixels are compared byte for byte, so the alpha byte counts too.
  const std::size_t deepBytes = bits > 8 ? static_cast<std::size_t>(whole.width) * (bits / 8) : 0;
  // Colours come from the whole read only and are counted to tell a real picture from a uniform
  // one.
  std::set<PackedColour> colours;
  int mismatches = 0;
  // The first differing pixel stops this row and every later row, so one fault gives one failure
  // instead of thousands.
  for (int y = 0; y < whole.height && mismatches == 0; ++y) {
    if (stream.AdvanceToRow(y) != 0) {
      ADD_FAILURE() << "row " << y << " of " << path << " does not read";
      return 0;
    }
    // Example: in a 30-row picture, streamed row 0 is memory row 29 and row 29 is memory row 0.
    const int memoryRow = whole.height - 1 - y;  // plug-in pictures are bottom-up
    for (int x = 0; x < whole.width; ++x) {
      const PackedColour expected = whole.PixelAt(x, memoryRow);
      colours.insert(expected);
      // Pictures of 8 bits or fewer are also compared by palette index, since two entries may hold
      // the same colour.
      if (stream.PixelInRow(x) != expected ||
          (bits <= 8 && stream.IndexInRow(x) != whole.IndexAt(x, memoryRow))) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") of " << path << " differs";
        ++mismatches;
        break;
      }
    }
    // The whole row read in one pass gives what the pixels read one by one give.
    std::vector<PackedColour> rowColours(static_cast<std::size_t>(whole.width));
    std::vector<std::uint8_t> rowAlphas(rowColours.size());
    std::vector<int> rowIndices(rowColours.size());
    // The bulk calls fill colours, alphas and indices for columns 0 up to width; each must equal
    // the per-pixel accessor for the same column.
    stream.PixelsInRow(0, whole.width, rowColours.data(), rowAlphas.data());
    stream.IndicesInRow(0, whole.width, rowIndices.data());
    for (int x = 0; x < whole.width && mismatches == 0; ++x) {
      const auto i = static_cast<std::size_t>(x);
      if (rowColours[i] != stream.PixelInRow(x) || rowAlphas[i] != stream.AlphaInRow(x) ||
          rowIndices[i] != stream.IndexInRow(x)) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") of " << path << " read with its row";
        ++mismatches;
      }
    }
    // deepBytes is width times bytes per pixel, e.g. 40 × 3 = 120 at 24 bits, so any padding at
    // the end of a memory row is not compared.
    if (deepBytes != 0) {
      const std::uint8_t* streamed = stream.StreamedRowData();
      if (streamed == nullptr) {
        ADD_FAILURE() << "no bytes for row " << y << " of " << path;
        return 0;
      }
      const std::uint8_t* loaded =
          whole.rows() + static_cast<std::size_t>(memoryRow) * whole.rowStride();
      if (std::memcmp(streamed, loaded, deepBytes) != 0) {
        ADD_FAILURE() << "bytes of row " << y << " of " << path << " differ";
        ++mismatches;
      }
    }
  }
  // A read that agrees everywhere must also leave the stream's failure count at 0.
  EXPECT_EQ(stream.failed, 0u);
  return colours.size();
}

// ---- Every PNG sample ----------------------------------------------------------------

std::vector<std::string> SampleFiles(const std::string& folder) {
  // Only regular files ending in ".png" are taken, sorted so the test list keeps a fixed order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(std::string(VEXA_SAMPLES_DIR) + "/" + folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".png") {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class PngSampleByRows : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSampleByRows, GivesThePluginsPicture) {
  const std::string path = std::string(VEXA_SAMPLES_DIR) + "/png/" + GetParam();
  // Interlaced samples fall back to the whole read and must still agree.
  EXPECT_GT(ExpectStreamMatchesWholeRead(path, !Interlaced(path)), 1u);
}

// Each sample file becomes its own test, named after the file.
INSTANTIATE_TEST_SUITE_P(Corpus, PngSampleByRows, ::testing::ValuesIn(SampleFiles("png")),
                         [](const auto& info) { return TestName(info.param); });

class BrokenPngSample : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenPngSample, FailsBothWaysWithoutACrash) {
  const std::string path = std::string(VEXA_SAMPLES_DIR) + "/png/bad/" + GetParam();
  Plugins plugins;
  RasterImage whole;
  whole.fileName = path;
  // LoadPicture returns 1 for a file it refuses.
  EXPECT_EQ(whole.LoadPicture(plugins.get()), 1);

  RasterImage stream;
  stream.fileName = path;
  int result = stream.OpenStream(plugins.get());
  // Row 0 is current once OpenStream succeeds, so advancing starts at row 1 and stops at the first
  // failing step; a broken file may fail at opening or only at some later row.
  for (int y = 1; result == 0 && y < stream.height; ++y) result = stream.AdvanceToRow(y);
  EXPECT_EQ(result, 1) << "a streamed job would accept what a job in memory refuses";
  // Exactly one failure is counted, however far the stream got.
  EXPECT_EQ(stream.failed, 1u);
}

INSTANTIATE_TEST_SUITE_P(Corpus, BrokenPngSample, ::testing::ValuesIn(SampleFiles("png/bad")),
                         [](const auto& info) { return TestName(info.param); });

// ---- PNGs written here ------------------------------------------------------------

struct PngKind {
  const char* name;
  int colourType;
  int depth;
  bool transparency;  // a tRNS chunk
  bool interlaced;
  // The bitsPerPixel the header read must report for this kind.
  int deliveredBits;  // what the plug-in makes of it
};
// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const PngKind& kind, std::ostream* os) {
  *os << kind.name;
}

// A well-mixed sample value in 0..maxValue for channel `c` of pixel (x, y).
unsigned SampleValue(int x, int y, int c, unsigned maxValue) {
  // Combines the three coordinates and mixes the bits, so neighbouring pixels get unrelated
  // values; the same arguments always give the same value, which lets the transparent colour below
  // match pixel (0, 0).
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                    static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(c + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  // The remainder keeps the result in range, e.g. maxValue 3 gives 0..3 for a 2-bit sample.
  return h % (maxValue + 1);
}

struct PngWriteHandle {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // The info struct is made only when the write struct exists, and the destructor frees whichever
  // exist, so an early ASSERT return in WritePng frees both.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ~PngWriteHandle() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

struct FileClose {
  // Closes the file when its unique_ptr leaves scope, also after a failed ASSERT.
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Everything libpng needs, made before it is called.
struct Encoded {
  int width, height;
  PngKind kind;
  std::vector<png_color> palette;
  // One alpha per leading palette entry, used only for palette pictures with tRNS.
  std::vector<png_byte> paletteAlpha;
  // The single transparent colour used by grey and RGB pictures with tRNS.
  png_color_16 transparent{};
  std::vector<std::vector<png_byte>> rows;
  // One pointer per row into rows, the form png_write_image takes.
  std::vector<png_bytep> rowPointers;
};

// Only plain values in this frame: libpng may longjmp out of it.
bool WriteWithLibpng(png_structp png, png_infop info, std::FILE* file, Encoded& e) {
  // A libpng error longjmps back here, setjmp then returns nonzero and the function returns false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(e.width), static_cast<png_uint_32>(e.height),
               e.kind.depth, e.kind.colourType,
               e.kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!e.palette.empty())
    png_set_PLTE(png, info, e.palette.data(), static_cast<int>(e.palette.size()));
  if (e.kind.transparency) {
    // A palette picture passes its alpha list and no colour; any other kind passes no list and the
    // single transparent colour.
    png_set_tRNS(png, info, e.paletteAlpha.empty() ? nullptr : e.paletteAlpha.data(),
                 static_cast<int>(e.paletteAlpha.size()),
                 e.paletteAlpha.empty() ? &e.transparent : nullptr);
  }
  png_write_info(png, info);
  // png_write_image makes the Adam7 passes itself when interlacing was set in IHDR.
  png_write_image(png, e.rowPointers.data());
  png_write_end(png, nullptr);
  return true;
}

void WritePng(const std::string& path, int width, int height, const PngKind& kind) {
  // Everything after kind starts empty and is filled below.
  Encoded e{width, height, kind, {}, {}, {}, {}, {}};
  // Channels per pixel by colour type; a palette pixel is one index.
  const int channels = kind.colourType == PNG_COLOR_TYPE_GRAY         ? 1
                       : kind.colourType == PNG_COLOR_TYPE_PALETTE    ? 1
                       : kind.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : kind.colourType == PNG_COLOR_TYPE_RGB        ? 3
                                                                      : 4;
  // Palettes are shorter than the depth allows, so unused entries show too.
  const unsigned entries =
      kind.colourType == PNG_COLOR_TYPE_PALETTE ? std::max(2u, ((1u << kind.depth) * 3) / 4) : 0;
  // Example: a 2-bit palette has max(2, 4 × 3 / 4) = 3 entries, so indices run 0..2; a 1-bit
  // palette gets 2 entries, and 16-bit grey samples run 0..65535.
  const unsigned maxValue = entries ? entries - 1 : (1u << kind.depth) - 1;
  for (unsigned i = 0; i < entries; ++i) {
    e.palette.push_back(png_color{static_cast<png_byte>(SampleValue(i, 0, 0, 255)),
                                  static_cast<png_byte>(SampleValue(i, 0, 1, 255)),
                                  static_cast<png_byte>(SampleValue(i, 0, 2, 255))});
  }
  if (kind.transparency && entries) {
    // Only the first half of the entries get an alpha, i × 37 cut to a byte; PNG treats the rest
    // as opaque.
    for (unsigned i = 0; i < entries / 2; ++i)
      e.paletteAlpha.push_back(static_cast<png_byte>(i * 37));
  } else if (kind.transparency) {
    // The colour of pixel (0, 0), so at least one pixel turns transparent.
    const auto value = [&](int c) {
      return static_cast<png_uint_16>(SampleValue(0, 0, c, maxValue));
    };
    // Grey uses channel 0 and RGB channels 0..2, the same channel numbers the rows are written
    // with, so pixel (0, 0) matches exactly.
    e.transparent.gray = value(0);
    e.transparent.red = value(0);
    e.transparent.green = value(1);
    e.transparent.blue = value(2);
  }
  // Rows round up to whole bytes: 13 pixels of 1-bit grey take (13 + 7) / 8 = 2 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels * kind.depth + 7) / 8;
  for (int y = 0; y < height; ++y) {
    std::vector<png_byte> row(rowBytes, 0);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const unsigned v = SampleValue(x, y, c, maxValue);
        const std::size_t at = static_cast<std::size_t>(x) * channels + c;
        if (kind.depth == 16) {
          // 16-bit samples are stored high byte first, as PNG requires.
          row[2 * at] = static_cast<png_byte>(v >> 8);
          row[2 * at + 1] = static_cast<png_byte>(v);
        } else if (kind.depth == 8) {
          row[at] = static_cast<png_byte>(v);
        } else {
          // Sub-byte samples fill each byte from its high bits down: at 2 bits, sample 3 starts at
          // bit 6 and is shifted by 8 − 2 − 6 = 0 into the low bits of byte 0.
          const std::size_t bit = at * kind.depth;
          row[bit / 8] |= static_cast<png_byte>(v << (8 - kind.depth - bit % 8));
        }
      }
    }
    e.rows.push_back(std::move(row));
  }
  for (auto& row : e.rows) e.rowPointers.push_back(row.data());

  // ASSERTs in this void function return early on failure; callers check HasFatalFailure.
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
  ASSERT_TRUE(file);
  PngWriteHandle handle;
  ASSERT_TRUE(handle.png && handle.info);
  ASSERT_TRUE(WriteWithLibpng(handle.png, handle.info, file.get(), e));
}

class PngKindByRows : public ::testing::TestWithParam<PngKind> {};

TEST_P(PngKindByRows, GivesThePluginsPicture) {
  // The same file name is rewritten for each size within one temporary folder.
  testing::TempFolder folder;
  // Odd sizes: rows end inside a byte at 1, 2 and 4 bits and need padding.
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{61, 33}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const std::string path = folder.File("kind.png");
    WritePng(path, w, h, GetParam());
    // WritePng reports failure only through its own ASSERTs, so the fatal flag is checked before
    // the file is read.
    ASSERT_FALSE(HasFatalFailure());
    Plugins plugins;
    RasterImage header;
    header.fileName = path;
    // The header read alone must already report the depth the plug-in delivers.
    ASSERT_EQ(header.ReadHeader(plugins.get()), 0);
    EXPECT_EQ(header.bitsPerPixel, static_cast<std::uint32_t>(GetParam().deliveredBits));
    const std::size_t colours = ExpectStreamMatchesWholeRead(path, !GetParam().interlaced);
    // A 1 x 1 picture can only hold one colour.
    if (w * h > 1) {
      EXPECT_GT(colours, 1u);
    }
  }
}

// The delivered depths show how the plug-in widens inputs: a 2-bit palette becomes 4 bits, grey of
// any depth 8, 16-bit RGB 24, and a tRNS chunk or an alpha channel 32.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngKindByRows,
    ::testing::Values(PngKind{"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false, 1},
                      PngKind{"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false, 4},
                      PngKind{"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false, 4},
                      PngKind{"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false, 8},
                      PngKind{"palette4Trns", PNG_COLOR_TYPE_PALETTE, 4, true, false, 32},
                      PngKind{"palette8Trns", PNG_COLOR_TYPE_PALETTE, 8, true, false, 32},
                      PngKind{"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false, 8},
                      PngKind{"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false, 8},
                      PngKind{"grey4", PNG_COLOR_TYPE_GRAY, 4, false, false, 8},
                      PngKind{"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false, 8},
                      PngKind{"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false, 8},
                      PngKind{"grey2Trns", PNG_COLOR_TYPE_GRAY, 2, true, false, 32},
                      PngKind{"grey16Trns", PNG_COLOR_TYPE_GRAY, 16, true, false, 32},
                      PngKind{"greyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, 32},
                      PngKind{"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false, 24},
                      PngKind{"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false, 24},
                      PngKind{"rgb8Trns", PNG_COLOR_TYPE_RGB, 8, true, false, 32},
                      PngKind{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 32},
                      PngKind{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, 32},
                      PngKind{"interlacedRgb8", PNG_COLOR_TYPE_RGB, 8, false, true, 24},
                      PngKind{"interlacedPalette2", PNG_COLOR_TYPE_PALETTE, 2, false, true, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The reader itself ------------------------------------------------------------

class PngRows : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 40 x 30 RGB picture of 8 bits, so each row is 40 × 3 = 120 bytes.
    WritePng(path_, 40, 30, PngKind{"rgb", PNG_COLOR_TYPE_RGB, 8, false, false, 24});
    bytes_ = ReadBytes(path_);
    // A failed ASSERT in SetUp ends the test before its body runs.
    ASSERT_GT(bytes_.size(), 100u);
  }
  // Top-down row `y` as the plug-in delivers it.
  std::vector<std::uint8_t> WholeRow(int y) {
    // Each call loads the whole picture again; y counts from the top, while memory rows run
    // bottom-up.
    Plugins plugins;
    RasterImage whole;
    whole.fileName = path_;
    EXPECT_EQ(whole.LoadPicture(plugins.get()), 0);
    whole.Lock();
    const std::uint8_t* row =
        whole.rows() + static_cast<std::size_t>(whole.height - 1 - y) * whole.rowStride();
    return {row, row + 40 * 3};
  }

  testing::TempFolder folder_;
  std::string path_ = folder_.File("rows.png");
  std::vector<std::uint8_t> bytes_;
};

TEST_F(PngRows, SkipsForwardAndRefusesToGoBack) {
  std::string error;
  auto reader = PngRowReader::Open(path_, error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->rowBytes(), 120u);
  std::vector<std::uint8_t> row(reader->rowBytes());
  ASSERT_TRUE(reader->ReadRow(2, row.data()));
  EXPECT_EQ(row, WholeRow(2));
  // A row already read cannot be read again: only later rows are accepted.
  EXPECT_FALSE(reader->ReadRow(2, row.data()));
  EXPECT_FALSE(reader->ReadRow(1, row.data()));
  // Row 30 is past the last row, 29.
  EXPECT_FALSE(reader->ReadRow(30, row.data()));
  EXPECT_FALSE(reader->ReadRow(-1, row.data()));
  // Refused requests leave the reader usable; rows 3..16 are decoded and dropped.
  ASSERT_TRUE(reader->ReadRow(17, row.data())) << reader->error();
  EXPECT_EQ(row, WholeRow(17));
  ASSERT_TRUE(reader->ReadRow(29, row.data())) << reader->error();
  EXPECT_EQ(row, WholeRow(29));
  // The refused requests above leave no error text behind.
  EXPECT_TRUE(reader->error().empty());
}

TEST_F(PngRows, TruncatedDataFailsAtTheRowWhereItEndsAndStaysFailed) {
  // Cut inside the pixel data, and just before the final IEND chunk.
  for (std::size_t keep : {bytes_.size() / 2, bytes_.size() - 12}) {
    SCOPED_TRACE(keep);
    const std::vector<std::uint8_t> cut(bytes_.begin(),
                                        bytes_.begin() + static_cast<std::ptrdiff_t>(keep));
    std::string error;
    // Opening still succeeds because the header bytes are intact.
    auto reader = PngRowReader::OpenMemory(cut, error);
    ASSERT_TRUE(reader) << error;
    std::vector<std::uint8_t> row(reader->rowBytes());
    int y = 0;
    while (y < reader->height() && reader->ReadRow(y, row.data())) ++y;
    EXPECT_LT(y, reader->height());
    if (keep == bytes_.size() - 12) {
      EXPECT_EQ(y, reader->height() - 1);  // every row, then a broken end
    }
    // The failing row leaves error text.
    EXPECT_FALSE(reader->error().empty());
    // Once failed, the reader refuses later rows too.
    EXPECT_FALSE(reader->ReadRow(reader->height() - 1, row.data()));

    // Through RasterImage: the stream reports the failure and keeps it.
    WriteBytes(folder_.File("cut.png"), cut);
    Plugins plugins;
    RasterImage stream;
    stream.fileName = folder_.File("cut.png");
    int result = stream.OpenStream(plugins.get());
    // The cut file is still streamed rather than read whole, since its header is complete.
    ASSERT_TRUE(stream.Streaming());
    for (int r = 1; result == 0 && r < stream.height; ++r) result = stream.AdvanceToRow(r);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(stream.failed, 1u);
  }
}

TEST_F(PngRows, RefusesWhatItCannotStream) {
  std::string error;
  // Empty input has no PNG to open.
  EXPECT_FALSE(PngRowReader::OpenMemory({}, error));
  const std::vector<std::uint8_t> header(bytes_.begin(), bytes_.begin() + 20);  // inside IHDR
  EXPECT_FALSE(PngRowReader::OpenMemory(header, error));
  EXPECT_FALSE(error.empty());
  // A file that does not exist is refused like bad bytes.
  EXPECT_FALSE(PngRowReader::Open(folder_.File("missing.png"), error));
  const std::string interlaced = folder_.File("adam7.png");
  WritePng(interlaced, 9, 9, PngKind{"adam7", PNG_COLOR_TYPE_RGB, 8, false, true, 24});
  EXPECT_FALSE(PngRowReader::Open(interlaced, error));
  // An interlaced file is refused, and the error text says why.
  EXPECT_NE(error.find("interlaced"), std::string::npos) << error;
}

TEST_F(PngRows, StreamedFootprintIsOneRowUnlessInterlaced) {
  const std::string interlaced = folder_.File("adam7.png");
  WritePng(interlaced, 40, 30, PngKind{"adam7", PNG_COLOR_TYPE_RGB, 8, false, true, 24});
  Plugins plugins;
  RasterImage plain, adam7;
  plain.fileName = path_;
  adam7.fileName = interlaced;
  // Asked before anything is opened, as the job driver asks.
  EXPECT_EQ(plain.MemoryFootprint(plugins.get(), true), 40u * 24 / 8);
  EXPECT_EQ(plain.MemoryFootprint(plugins.get(), false), 40u * 30 * 24 / 8);
  // The interlaced file needs the whole picture even when streaming is asked for.
  EXPECT_EQ(adam7.MemoryFootprint(plugins.get(), true), 40u * 30 * 24 / 8);
  ASSERT_EQ(plain.OpenStream(plugins.get()), 0);
  EXPECT_EQ(plain.MemoryFootprint(plugins.get(), true), 40u * 24 / 8);
  ASSERT_EQ(adam7.OpenStream(plugins.get()), 0);
  // After OpenStream the interlaced file has fallen back to a whole read.
  EXPECT_FALSE(adam7.Streaming());
}

TEST_F(PngRows, PlacementAppliesAsToATiffStream) {
  Plugins plugins;
  RasterImage whole;
  whole.fileName = path_;
  ASSERT_EQ(whole.LoadPicture(plugins.get()), 0);
  whole.Lock();
  // The constructor argument is the colour shown wherever no picture pixel falls.
  RasterImage placed(0xABCDEF);
  placed.fileName = path_;
  placed.placementOn = 1;
  // Streamed row r shows picture row r + rowOffset and column x shows picture column x + offsetX,
  // so row 0 maps to picture row −2, above the picture.
  placed.rowOffset = -2;
  placed.offsetX = 3;
  ASSERT_EQ(placed.OpenStream(plugins.get()), 0);
  ASSERT_TRUE(placed.Streaming());
  EXPECT_EQ(placed.PixelInRow(0), 0xABCDEFu);  // above the picture
  ASSERT_EQ(placed.AdvanceToRow(5), 0);        // picture row 3
  EXPECT_EQ(placed.PixelInRow(0), whole.PixelAt(3, 30 - 1 - 3));
  // Column 36 maps to picture column 39, the last of 40; column 37 maps to 40, outside it.
  EXPECT_EQ(placed.PixelInRow(36), whole.PixelAt(39, 30 - 1 - 3));
  EXPECT_EQ(placed.PixelInRow(37), 0xABCDEFu);  // right of the picture
  // With placement applied, no raw row bytes are handed out, even at 24 bits.
  EXPECT_EQ(placed.StreamedRowData(), nullptr);
}

}  // namespace
}  // namespace vexa::image
