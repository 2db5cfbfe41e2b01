// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/adjust_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "image/process_record.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/image/tiff_probe.h"

namespace vexa::image {
namespace {

using testing::ReadTiff;
using testing::TempFolder;
using testing::TiffPtr;

// Whole file as raw bytes for exact before-and-after comparison; a missing file gives an empty
// vector.
std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small grey TIFF; `mode` picks the byte order and flavour libtiff writes
// ("w" native little-endian here, "wb" big-endian, "w8" BigTIFF). Rows hold
// x + y so the pixels can be checked after the edit.
void WriteFile(const std::string& path, const char* mode, std::uint32_t width, std::uint32_t height,
               const char* artist, double xResolution, double yResolution) {
  TiffPtr tif(TIFFOpen(path.c_str(), mode));
  ASSERT_TRUE(tif);
  TIFF* p = tif.get();
  TIFFSetField(p, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(p, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(p, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(p, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(p, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(p, TIFFTAG_ROWSPERSTRIP, 16);
  // A negative resolution leaves that tag out, so a caller can write a file lacking one of the
  // two.
  if (xResolution >= 0) TIFFSetField(p, TIFFTAG_XRESOLUTION, xResolution);
  if (yResolution >= 0) TIFFSetField(p, TIFFTAG_YRESOLUTION, yResolution);
  // A null `artist` writes no record.
  if (artist) TIFFSetField(p, TIFFTAG_ARTIST, artist);
  std::vector<std::uint8_t> row(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(x + y);
    ASSERT_EQ(TIFFWriteScanline(p, row.data(), y, 0), 1);
  }
}

// ---- Arithmetic ------------------------------------------------------------------

struct RationalCase {
  double value;
  std::uint32_t numerator, denominator;
};

class AdjustRational : public ::testing::TestWithParam<RationalCase> {};

// Each case checks the exact numerator and denominator, and for positive values that their
// quotient is within a relative 1e-8 of the input.
TEST_P(AdjustRational, MultipliesByEightWhileBothStayBelowTwoTo28) {
  auto r = EncodeRational(GetParam().value);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->numerator, GetParam().numerator);
  EXPECT_EQ(r->denominator, GetParam().denominator);
  if (GetParam().value > 0) {
    EXPECT_NEAR(static_cast<double>(r->numerator) / r->denominator, GetParam().value,
                GetParam().value * 1e-8);
  }
}

// Multiplying by 8 stops only after a step takes one of the two past 2^28 (268435456): for 300,
// 8^6 gives 78643200, still below, so one more step gives 629145600 over 2097152.
INSTANTIATE_TEST_SUITE_P(
    Table, AdjustRational,
    ::testing::Values(RationalCase{300, 629145600u, 2097152u},   // 300 × 8^7
                      RationalCase{60, 1006632960u, 16777216u},  // 60 × 8^8
                      RationalCase{60.5, 1015021568u, 16777216u},
                      RationalCase{59.9999, 1006631282u, 16777216u},  // rounded up from .278
                      RationalCase{0.5, 536870912u, 1073741824u},     // the denominator ends it
                      RationalCase{5e8, 500000000u, 1u},              // already above 2^28
                      RationalCase{0, 0u, 1073741824u}),
    [](const auto& info) {
      // std::to_string prints six decimals, and gtest names allow only letters, digits and
      // underscores, so '.' and '+' are replaced.
      std::string name = std::to_string(info.index) + "_" + std::to_string(info.param.value);
      for (char& c : name) {
        if (c == '.' || c == '+') c = '_';
      }
      return name;
    });

TEST(AdjustRationalRefusal, ValuesARationalCannotHold) {
  // Negative, NaN and infinite values have no rational; 2^32 overflows a 32-bit numerator, while
  // 2^32−1 fits with denominator 1.
  EXPECT_FALSE(EncodeRational(-1));
  EXPECT_FALSE(EncodeRational(std::nan("")));
  EXPECT_FALSE(EncodeRational(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(EncodeRational(4294967296.0));
  EXPECT_TRUE(EncodeRational(4294967295.0));
}

TEST(AdjustRecord, ComposesTheAdjustedRecordFromTheOldOne) {
  // 60 to 62 lines per inch: LPI × r, sizes ÷ r.
  EXPECT_EQ(AdjustedRecord("FINAL: IMAGES=4 BOOST=2 LPI=60 X=8.5inch Y=11inch LPI=60 VERT SEP=2",
                           62.0 / 60.0),
            "ADJ: IMAGES=4 BOOST=2 LPI=62 X=8.22581in Y=10.6452in");
  // Metric records: the per-inch LPI item, and X's unit letter says cm.
  EXPECT_EQ(AdjustedRecord("FINAL: IMAGES=3 BOOST=1 LPCM=10 X=20cm Y=30cm LPI=25.4 VERT SEP=0", 2),
            "ADJ: IMAGES=3 BOOST=1 LPI=50.8 X=10cm Y=15cm");
  // An adjusted record adjusts again; missing keys read 0.
  EXPECT_EQ(AdjustedRecord("ADJ: IMAGES=4 BOOST=2 LPI=62 X=8.22581in Y=10.6452in", 1),
            "ADJ: IMAGES=4 BOOST=2 LPI=62 X=8.22581in Y=10.6452in");
  // A record with none of the keys still yields a complete record, every value 0.
  EXPECT_EQ(AdjustedRecord("PREVIEW FILE:", 2), "ADJ: IMAGES=0 BOOST=0 LPI=0 X=0in Y=0in");
}

TEST(AdjustRecord, FitsTheOldFieldExactly) {
  // Shorter text is padded with NULs to the field's length, longer text is cut, and the last byte
  // is always a NUL: "ADJ: IMAGES=4" in 6 bytes keeps 5 characters.
  EXPECT_EQ(FitRecordToField("ADJ: X", 10), std::string("ADJ: X\0\0\0\0", 10));
  EXPECT_EQ(FitRecordToField("ADJ: IMAGES=4", 6), std::string("ADJ: \0", 6));
  // A one-byte field holds only the terminating NUL.
  EXPECT_EQ(FitRecordToField("ADJ", 1), std::string(1, '\0'));
}

TEST(AdjustDialog, AdjustToSizeScalesByTheLineScreenRatio) {
  AdjustSource source;
  source.width = 8.5;
  source.height = 11;
  source.lineScreen = 60;
  AdjustedSize size = AdjustedSizeFor(source, 62);
  // 8.5 × 60/62 ≈ 8.2258; the height is checked against the same ratio almost exactly.
  EXPECT_NEAR(size.width, 8.2258, 1e-4);
  EXPECT_NEAR(size.height, 11 * 60.0 / 62.0, 1e-12);
  // Zero shows as an empty string; other values print with at most six significant digits.
  EXPECT_EQ(ShownNumber(0), "");
  EXPECT_EQ(ShownNumber(8.5), "8.5");
  EXPECT_EQ(ShownNumber(8.2258064516), "8.22581");
}

// ---- The file ----------------------------------------------------------------------

class AdjustFileOnDisk : public ::testing::Test {
 protected:
  TempFolder folder_;
  // Declared after folder_, so folder_ is already built when path_ is formed from it.
  std::string path_ = folder_ / "picture.tif";
  platform::ScriptedPlatform platform_;

  AdjustSource Load(const AdjustUnits& units = {}) {
    AdjustSource source;
    // The load result is only an EXPECT, so a failed load still returns a source and the test
    // continues.
    EXPECT_EQ(LoadAdjustSource(platform_, platform::Owner{}, path_, units, source), 0);
    return source;
  }
  AdjustOutcome Adjust(const AdjustSource& source, double lineScreen, platform::Button answer) {
    // The scripted platform is given the button to return when AdjustFile asks for confirmation.
    platform_.Answer(answer);
    return AdjustFile(platform_, platform::Owner{}, source, lineScreen);
  }
  void ExpectOnlyMessage(const std::string& caption, const std::string& text) {
    // Only the last message is compared, so earlier prompts do not affect the check.
    ASSERT_FALSE(platform_.messages().empty());
    const platform::Message& m = platform_.messages().back();
    EXPECT_EQ(m.caption, caption);
    EXPECT_EQ(m.text, text);
    EXPECT_EQ(m.flags, platform::kErrorOk);
  }
};

struct RecordCase {
  const char* name;
  const char* oldRecord;
  const char* newRecord;  // as libtiff reads the field back
};

class AdjustFileRecords : public AdjustFileOnDisk,
                          public ::testing::WithParamInterface<RecordCase> {};

TEST_P(AdjustFileRecords, RewritesResolutionsAndRecordInPlace) {
  // 510 × 660 pixels at 60 per inch: 8.5 × 11 inches.
  WriteFile(path_, "w", 510, 660, GetParam().oldRecord, 60, 60);
  const std::vector<char> before = Bytes(path_);
  auto original = ReadTiff(path_);
  ASSERT_TRUE(original);

  AdjustSource source = Load();
  EXPECT_DOUBLE_EQ(source.width, 8.5);
  EXPECT_DOUBLE_EQ(source.lineScreen, 60);
  // kYes leads to exactly one message, the Yes/No warning, before the rewrite.
  ASSERT_EQ(Adjust(source, 62, platform::Button::kYes), AdjustOutcome::kAdjusted);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].caption, "Warning!");
  EXPECT_EQ(platform_.messages()[0].flags, platform::kExclamationYesNo);

  auto adjusted = ReadTiff(path_);
  ASSERT_TRUE(adjusted);
  EXPECT_NEAR(adjusted->xResolution, 62, 1e-4);
  EXPECT_NEAR(adjusted->yResolution, 62, 1e-4);
  EXPECT_EQ(adjusted->artist, GetParam().newRecord);
  // Pixel rows must come back identical; only tags may change.
  EXPECT_EQ(adjusted->rows, original->rows);
  // Same length, and nothing but the two rationals and the record changed.
  const std::vector<char> after = Bytes(path_);
  ASSERT_EQ(after.size(), before.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  // Each rational is 8 bytes, two of them make 16, plus the old record and its NUL: a bound on the
  // bytes that may differ.
  EXPECT_LE(changed, 16 + std::strlen(GetParam().oldRecord) + 1);
  // No temporary or backup file may be left next to the picture.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"picture.tif"});
}

INSTANTIATE_TEST_SUITE_P(
    Records, AdjustFileRecords,
    ::testing::Values(
        RecordCase{"ShorterRecordPadded",
                   "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8.5inch Y=11inch LPI=60 VERT SEP=2",
                   "ADJ: IMAGES=4 BOOST=2 LPI=62 X=8.22581in Y=10.6452in"},
        // 25 characters and a NUL: the longer record keeps 26 bytes, the last one a NUL.
        RecordCase{"LongerRecordCut", "LPI=60 X=8.5inch Y=11inch", "ADJ: IMAGES=0 BOOST=0 LPI"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdjustFileOnDisk, AdjustedFileReadsBackTheNewLineScreen) {
  WriteFile(path_, "w", 510, 660,
            "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8.5inch Y=11inch LPI=60 VERT SEP=2", 60, 60);
  ASSERT_EQ(Adjust(Load(), 62, platform::Button::kYes), AdjustOutcome::kAdjusted);
  RasterImage facts;
  // The record parser reads back what AdjustFile wrote: line screen 62 and width 8.5 × 60/62.
  ASSERT_EQ(ReadRecord(path_, true, false, facts), 0);
  EXPECT_DOUBLE_EQ(facts.recordLineScreen, 62);
  EXPECT_NEAR(facts.recordWidth, 8.2258, 1e-4);
}

TEST_F(AdjustFileOnDisk, MetricUnitsShowCentimetresAndTheChosenLineScreenUnit) {
  WriteFile(path_, "w", 510, 660, "LPI=60 X=8.5inch Y=11inch", 60, 60);
  // Centimetre sizes: 8.5 in × 2.54 = 21.59 cm, and a per-cm line screen of 60/2.54 ≈ 23.622.
  AdjustSource perCm = Load({true, false});
  EXPECT_NEAR(perCm.width, 21.59, 1e-9);
  EXPECT_NEAR(perCm.lineScreen, 60 / 2.54, 1e-9);
  // The second flag keeps the line screen per inch while sizes stay in centimetres.
  AdjustSource perInch = Load({true, true});
  EXPECT_NEAR(perInch.lineScreen, 60, 1e-9);
  // Per cm: 23.622 to 47.244 doubles the line screen, halves the size.
  ASSERT_EQ(Adjust(perCm, 2 * perCm.lineScreen, platform::Button::kYes), AdjustOutcome::kAdjusted);
  auto adjusted = ReadTiff(path_);
  ASSERT_TRUE(adjusted);
  // Doubling the line screen doubles the stored resolution: 60 → 120.
  EXPECT_NEAR(adjusted->xResolution, 120, 1e-4);
}

TEST_F(AdjustFileOnDisk, NoLeavesTheFileAlone) {
  WriteFile(path_, "w", 64, 64, "LPI=60 X=1inch Y=1inch", 64, 64);
  const std::vector<char> before = Bytes(path_);
  EXPECT_EQ(Adjust(Load(), 62, platform::Button::kNo), AdjustOutcome::kDeclined);
  EXPECT_EQ(Bytes(path_), before);
  // A line screen that is no number declines without asking.
  const std::size_t asked = platform_.messages().size();
  // A line screen of 0 is declined before any prompt, so the message count stays the same.
  EXPECT_EQ(AdjustFile(platform_, platform::Owner{}, Load(), 0), AdjustOutcome::kDeclined);
  EXPECT_EQ(platform_.messages().size(), asked);
}

struct RefusedCase {
  const char* name;
  const char* mode;
};

class AdjustFileRefused : public AdjustFileOnDisk,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AdjustFileRefused, UntouchedWithUnableToLocateTheTags) {
  WriteFile(path_, GetParam().mode, 64, 64, "LPI=60 X=1inch Y=1inch", 64, 64);
  const std::vector<char> before = Bytes(path_);
  // Even with Yes answered, a big-endian or BigTIFF file fails and keeps every byte.
  EXPECT_EQ(Adjust(Load(), 62, platform::Button::kYes), AdjustOutcome::kFailed);
  ExpectOnlyMessage("Error!", "Cannot process file!\nUnable to locate the required tags.");
  EXPECT_EQ(Bytes(path_), before);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"picture.tif"});
}

INSTANTIATE_TEST_SUITE_P(Files, AdjustFileRefused,
                         ::testing::Values(RefusedCase{"BigEndian", "wb"},
                                           RefusedCase{"BigTiff", "w8"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdjustFileOnDisk, MissingYResolutionEntryLeavesTheFileUntouched) {
  // libtiff always writes both resolutions, so the YResolution entry is
  // renamed to a private tag afterwards.
  WriteFile(path_, "w", 64, 64, "LPI=60 X=1inch Y=1inch", 64, 64);
  std::vector<char> bytes = Bytes(path_);
  // Matches the entry's tag, type and count, which only occur together in the YResolution entry.
  const char entry[] = {0x1B, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00};  // 283, RATIONAL, 1
  auto at = std::search(bytes.begin(), bytes.end(), entry, entry + sizeof entry);
  ASSERT_NE(at, bytes.end());
  // Only the two tag-number bytes change, so libtiff still reads the file, but the YResolution
  // entry is gone.
  at[0] = static_cast<char>(0xE8);  // 65000
  at[1] = static_cast<char>(0xFD);
  {
    std::ofstream(path_, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  AdjustSource source;
  source.path = path_;
  source.lineScreen = 60;
  source.xResolution = source.yResolution = 64;
  // RewriteAdjustedFile is called directly with a ratio of 2 and a hand-filled source; 1 means
  // failure, and the file must stay byte for byte.
  EXPECT_EQ(RewriteAdjustedFile(platform_, platform::Owner{}, source, 2), 1);
  ExpectOnlyMessage("Error!", "Cannot process file!\nUnable to locate the required tags.");
  EXPECT_EQ(Bytes(path_), bytes);
}

TEST_F(AdjustFileOnDisk, FileWithoutRecordIsRefusedOnLoad) {
  WriteFile(path_, "w", 64, 64, nullptr, 64, 64);
  AdjustSource source;
  EXPECT_EQ(LoadAdjustSource(platform_, platform::Owner{}, path_, {}, source), 1);
  ExpectOnlyMessage("Adjust Error!",
                    "This file cannot be processed.\nEmbedded processing data could not be found!");
}

TEST_F(AdjustFileOnDisk, FailingWriteLeavesTheOriginalByteIdentical) {
  WriteFile(path_, "w", 256, 256, "LPI=60 X=4inch Y=4inch", 64, 64);
  const std::vector<char> before = Bytes(path_);
  AdjustSource source = Load();
  platform_.Answer(platform::Button::kYes);

  // No file of this process may grow past 16 KB: the copy fails half way,
  // as on a full disk. Root is not exempt from this limit.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, going past the limit makes the write fail with EFBIG ("File too large")
  // instead of killing the test process.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 16 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const AdjustOutcome outcome = AdjustFile(platform_, platform::Owner{}, source, 62);
  // The limit and the handler are restored before any assertion, so a failing check cannot leave
  // them in force for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(outcome, AdjustOutcome::kFailed);
  ExpectOnlyMessage("Open Error!", "Unable to open file file " + path_ + " (File too large)!");
  // 256 × 256 pixels is 64 KB, past the 16 KB limit, yet the original keeps every byte and no
  // partial copy remains.
  EXPECT_EQ(Bytes(path_), before);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"picture.tif"});
}

TEST_F(AdjustFileOnDisk, ALinkStaysALinkToTheAdjustedFile) {
  WriteFile(path_, "w", 64, 64, "LPI=60 X=1inch Y=1inch", 64, 64);
  const std::string link = folder_ / "link.tif";
  std::filesystem::create_symlink(path_, link);
  AdjustSource source;
  ASSERT_EQ(LoadAdjustSource(platform_, platform::Owner{}, link, {}, source), 0);
  // The adjust goes through the link: the link stays a link, and its target gets 64 × 120/60 = 128
  // ppi.
  ASSERT_EQ(Adjust(source, 120, platform::Button::kYes), AdjustOutcome::kAdjusted);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  auto adjusted = ReadTiff(path_);
  ASSERT_TRUE(adjusted);
  EXPECT_NEAR(adjusted->xResolution, 128, 1e-4);
}

TEST_F(AdjustFileOnDisk, ShortRecordHeldInTheEntryItself) {
  // Four bytes or fewer live in the directory entry, not at an offset.
  WriteFile(path_, "w", 64, 64, "abc", 64, 64);
  AdjustSource source;
  source.path = path_;
  source.lineScreen = 60;
  source.xResolution = source.yResolution = 64;
  // "abc" plus its NUL is 4 bytes, small enough to sit inside the entry; the new record is cut to
  // those 4 bytes ("ADJ" and a NUL), and resolution 64 × 2 = 128.
  ASSERT_EQ(RewriteAdjustedFile(platform_, platform::Owner{}, source, 2), 0);
  auto adjusted = ReadTiff(path_);
  ASSERT_TRUE(adjusted);
  EXPECT_EQ(adjusted->artist, "ADJ");
  EXPECT_NEAR(adjusted->xResolution, 128, 1e-4);
}

TEST_F(AdjustFileOnDisk, MissingFileSaysUnableToOpen) {
  AdjustSource source;
  source.path = folder_ / "gone.tif";
  source.lineScreen = 60;
  // A path that does not exist fails with 1 and an Open Error carrying the system's error text.
  EXPECT_EQ(RewriteAdjustedFile(platform_, platform::Owner{}, source, 2), 1);
  ExpectOnlyMessage("Open Error!",
                    "Unable to open file file " + source.path + " (No such file or directory)!");
}

}  // namespace
}  // namespace vexa::image
