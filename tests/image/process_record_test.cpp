// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/process_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "image/raster_image.h"
#include "tests/image/tiff_probe.h"

namespace vexa::image {
namespace {

using testing::TempFolder;
using testing::WriteTaggedTiff;

// An inch job: 4 images, boost 2, 60 lpi, 8 x 10 inch, horizontal lenticules, ratio 2.
ProcessRecord InchJob(RecordVariant variant) {
  // Every field is set, so each expected text shows by what it leaves out which items a variant
  // skips.
  ProcessRecord r;
  r.variant = variant;
  r.images = 4;
  r.boost = 2;
  r.lineScreen = 60;
  r.linesPerInch = 60;
  r.actualWidth = 8;
  r.actualHeight = 10.5;
  r.verticalInterlace = false;
  r.separatorRatio = 2;
  r.resampleResolution = 300;
  return r;
}

// A metric job: 3 images, 10 lines per cm (25.4 per inch), 20.32 x 0.5 cm.
ProcessRecord MetricJob(RecordVariant variant) {
  ProcessRecord r;
  r.variant = variant;
  r.images = 3;
  r.boost = 4;
  r.metricUnits = true;
  r.lineScreen = 10;
  // 10 lines per cm is 25.4 per inch, since an inch is 2.54 cm.
  r.linesPerInch = 25.4;
  r.actualWidth = 20.32;
  r.actualHeight = 0.5;
  r.verticalInterlace = true;
  r.separatorRatio = 1;
  // 118.11 per cm is 300 per inch.
  r.resampleResolution = 118.11;
  return r;
}

// Each case pairs a record with the exact text ComposeRecord must produce.
struct ComposeCase {
  const char* name;
  ProcessRecord record;
  const char* text;
};

class ComposeRecordTest : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeRecordTest, WritesTheVariantsTextExactly) {
  // The comparison is exact, so item order and spacing count.
  EXPECT_EQ(ComposeRecord(GetParam().record), GetParam().text);
}

ProcessRecord WithoutResample(ProcessRecord r) {
  // resampleResolution is optional; reset leaves it without a value.
  r.resampleResolution.reset();
  return r;
}
ProcessRecord WithUnit(ProcessRecord r, const char* unit) {
  // unitWord replaces the unit written after X= and Y=, e.g. "8zoll".
  r.unitWord = unit;
  return r;
}

// The expected texts show the variant rules: the no-separator, no-boost, resampled-direct and 3D
// variants write SEP=0 whatever separatorRatio holds; no-boost variants write BOOST=1; 3D variants
// write VERT even for a horizontal job; VIEW stops after the per-inch LPI; ADJ writes one per-inch
// LPI and "in" for inch jobs; PREVIEW writes its heading alone. Metric records write LPCM first
// and the per-inch LPI later.
INSTANTIATE_TEST_SUITE_P(
    Variants, ComposeRecordTest,
    ::testing::Values(
        // The resample value is set throughout: only resampled variants may show it.
        ComposeCase{"FinalDirect", InchJob(RecordVariant::kFinalDirect),
                    "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8inch Y=10.5inch LPI=60 HORZ SEP=2"},
        ComposeCase{"FinalResampledMetric", MetricJob(RecordVariant::kFinalResampled),
                    "FINAL: IMAGES=3 BOOST=4 LPCM=10 X=20.32cm Y=0.5cm LPI=25.4 VERT SEP=1 "
                    "RESAMPLE=118.11"},
        ComposeCase{"FinalNoSeparators", InchJob(RecordVariant::kFinalNoSeparators),
                    "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8inch Y=10.5inch LPI=60 HORZ SEP=0"},
        ComposeCase{"FinalNoBoost", InchJob(RecordVariant::kFinalNoBoost),
                    "FINAL: IMAGES=4 BOOST=1 LPI=60 X=8inch Y=10.5inch LPI=60 HORZ SEP=0"},
        ComposeCase{"FinalNoBoostResampled", MetricJob(RecordVariant::kFinalNoBoostResampled),
                    "FINAL: IMAGES=3 BOOST=1 LPCM=10 X=20.32cm Y=0.5cm LPI=25.4 VERT SEP=0 "
                    "RESAMPLE=118.11"},
        ComposeCase{"FinalResampledDirect", InchJob(RecordVariant::kFinalResampledDirect),
                    "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8inch Y=10.5inch LPI=60 HORZ SEP=0 "
                    "RESAMPLE=300"},
        ComposeCase{"Final3DIsAlwaysVertical", InchJob(RecordVariant::kFinal3D),
                    "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8inch Y=10.5inch LPI=60 VERT SEP=0"},
        ComposeCase{"Final3DResampled", InchJob(RecordVariant::kFinal3DResampled),
                    "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8inch Y=10.5inch LPI=60 VERT SEP=0 "
                    "RESAMPLE=300"},
        ComposeCase{"View", MetricJob(RecordVariant::kView),
                    "VIEW: IMAGES=3 BOOST=4 LPCM=10 X=20.32cm Y=0.5cm LPI=25.4"},
        ComposeCase{"AdjustedInches", InchJob(RecordVariant::kAdjusted),
                    "ADJ: IMAGES=4 BOOST=2 LPI=60 X=8in Y=10.5in"},
        ComposeCase{"AdjustedCentimetres", MetricJob(RecordVariant::kAdjusted),
                    "ADJ: IMAGES=3 BOOST=4 LPI=25.4 X=20.32cm Y=0.5cm"},
        ComposeCase{"Preview", InchJob(RecordVariant::kPreview), "PREVIEW FILE:"},
        ComposeCase{"ResampledWithoutValueLeavesTheItemOut",
                    WithoutResample(InchJob(RecordVariant::kFinalResampled)),
                    "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8inch Y=10.5inch LPI=60 HORZ SEP=2"},
        ComposeCase{"CallerUnitWord", WithUnit(InchJob(RecordVariant::kView), "zoll"),
                    "VIEW: IMAGES=4 BOOST=2 LPI=60 X=8zoll Y=10.5zoll LPI=60"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Reading back ----------------------------------------------------------------

struct ReadCase {
  const char* name;
  const char* artist;
  // A negative resolution leaves that tag out of the file.
  double xResolution, yResolution;
  bool requireValues, metric;
  // 0 when the record is accepted, 1 when it is refused.
  int result;
  double lineScreen, width, height;  ///< expected when the result is 0
};

class ReadRecordTest : public ::testing::TestWithParam<ReadCase> {
 protected:
  TempFolder folder_;
};

// 1000 x 500 pixels at the given resolutions.
TEST_P(ReadRecordTest, ReadsTheKeysAndDerivesTheSizes) {
  // Every case reads a record written into the Artist text of a fresh 1000 x 500 TIFF.
  const ReadCase& c = GetParam();
  const std::string path = folder_ / "in.tif";
  WriteTaggedTiff(path, 1000, 500, std::string(c.artist), c.xResolution, c.yResolution);
  RasterImage image;
  image.recordLineScreen = -1;  // shows whether anything was stored
  ASSERT_EQ(ReadRecord(path, c.requireValues, c.metric, image), c.result);
  // A refused record does not count as a failure of the file.
  EXPECT_EQ(image.failed, 0u);
  if (c.result != 0) {
    // A refused record stores nothing, so the sentinel survives.
    EXPECT_EQ(image.recordLineScreen, -1);
    return;
  }
  // Sizes are pixels over resolution, e.g. 1000 / 125 = 8 inches; per centimetre they are
  // multiplied by 2.54, so 1000 / 200 × 2.54 = 12.7 cm.
  EXPECT_NEAR(image.recordLineScreen, c.lineScreen, 1e-9);
  EXPECT_NEAR(image.recordWidth, c.width, 1e-4);
  EXPECT_NEAR(image.recordHeight, c.height, 1e-4);
  // A resolution left out of the file reads as 0.
  EXPECT_FLOAT_EQ(static_cast<float>(image.recordXResolution),
                  static_cast<float>(std::max(c.xResolution, 0.0)));
  EXPECT_FLOAT_EQ(static_cast<float>(image.recordYResolution),
                  static_cast<float>(std::max(c.yResolution, 0.0)));
}

// With metric set the line screen is per centimetre, so LPCM=10 reads as 10. PREVIEW and a lone
// IMAGES carry no line screen: they are refused when values are required and otherwise read as
// line screen 0 with sizes still derived, 1000 / 250 = 4 and 500 / 250 = 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRecordTest,
    ::testing::Values(
        // The first "LPI=" of an inch record is its third item.
        ReadCase{"InchRecord", "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8inch Y=4inch LPI=60 VERT SEP=0",
                 125, 125, true, false, 0, 60, 8, 4},
        // A metric record's first "LPI=" is the per-inch item after LPCM.
        ReadCase{"MetricRecordInInches",
                 "FINAL: IMAGES=4 BOOST=2 LPCM=10 X=8cm Y=4cm LPI=25.4 VERT SEP=0", 200, 100, true,
                 false, 0, 25.4, 5, 5},
        ReadCase{"MetricRecordPerCentimetre",
                 "FINAL: IMAGES=4 BOOST=2 LPCM=10 X=8cm Y=4cm LPI=25.4 VERT SEP=0", 200, 100, true,
                 true, 0, 10, 12.7, 12.7},
        ReadCase{"Adjusted", "ADJ: IMAGES=4 BOOST=2 LPI=60 X=8.5in Y=11in", 480, 480, true, false,
                 0, 60, 1000.0 / 480, 500.0 / 480},
        // Without LPI the line screen is x resolution ÷ (BOOST × IMAGES): 480 ÷ 8.
        ReadCase{"NoLpiUsesImagesAndBoost", "ADJ: IMAGES=4 BOOST=2 X=8.5in Y=11in", 480, 240, true,
                 false, 0, 60, 1000.0 / 480, 500.0 / 240},
        ReadCase{"PreviewRefusedWhenValuesRequired", "PREVIEW FILE:", 300, 300, true, false, 1, 0,
                 0, 0},
        ReadCase{"PreviewAcceptedWithoutValues", "PREVIEW FILE:", 250, 250, false, false, 0, 0, 4,
                 2},
        // IMAGES alone passes the acceptance rule but gives nothing to divide by.
        ReadCase{"ImagesWithoutBoostIsNoValues", "VIEW: IMAGES=4", 300, 300, true, false, 1, 0, 0,
                 0},
        ReadCase{"ImagesWithoutBoostNotRequired", "VIEW: IMAGES=4", 250, 250, false, false, 0, 0, 4,
                 2},
        // One resolution is enough; the missing one gives a zero size, not a division by 0.
        ReadCase{"OnlyYResolution", "FINAL: IMAGES=2 BOOST=1 LPI=50", -1, 100, true, false, 0, 50,
                 0, 5},
        ReadCase{"NoResolutionRefused", "FINAL: IMAGES=2 BOOST=1 LPI=50", -1, -1, false, false, 1,
                 0, 0, 0},
        // Out-of-range and non-numbers count as missing keys.
        ReadCase{"GarbageNumbersAreMissing", "IMAGES=99999999999999 BOOST=x LPI=nan", 300, 300,
                 true, false, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadRecordFailures, FilesWithoutARecordOrNotTiffAreRefused) {
  TempFolder folder;
  RasterImage image;
  const std::string noArtist = folder / "plain.tif";
  WriteTaggedTiff(noArtist, 10, 10, std::nullopt, 300, 300);
  // A TIFF without the tag is refused.
  EXPECT_EQ(ReadRecord(noArtist, false, false, image), 1);
  EXPECT_EQ(image.failed, 0u);  // a picture without a record is not a broken file

  const std::string foreign = folder / "foreign.tif";
  std::ofstream(foreign) << "II*\0 this is not a TIFF directory";
  // A file TIFF reading cannot parse is refused and counted as failed; the image is reused, so
  // failed rising from 0 to 1 comes from this call.
  EXPECT_EQ(ReadRecord(foreign, false, false, image), 1);
  EXPECT_EQ(image.failed, 1u);

  RasterImage missing;
  // An absent file also counts as failed.
  EXPECT_EQ(ReadRecord(folder / "absent.tif", false, false, missing), 1);
  EXPECT_EQ(missing.failed, 1u);
}

TEST(ReadRecordText, CopiesTheArtistTextOrNothing) {
  TempFolder folder;
  // The text starts stale so each call shows that it overwrites it.
  std::string text = "stale";
  const std::string withRecord = folder / "a.tif";
  WriteTaggedTiff(withRecord, 4, 4, std::string("VIEW: IMAGES=2 BOOST=1 LPI=40"), 80, 80);
  EXPECT_EQ(ReadRecordText(withRecord, text), 0);
  EXPECT_EQ(text, "VIEW: IMAGES=2 BOOST=1 LPI=40");

  const std::string without = folder / "b.tif";
  WriteTaggedTiff(without, 4, 4, std::nullopt, 80, 80);
  EXPECT_EQ(ReadRecordText(without, text), 0);
  // A TIFF without the tag still returns 0, with empty text.
  EXPECT_EQ(text, "");

  text = "stale";
  EXPECT_EQ(ReadRecordText(folder / "absent.tif", text), 1);
  // An absent file returns 1 and still clears the text.
  EXPECT_EQ(text, "");
}

TEST(RecordRoundTrip, EveryComposedValueVariantReadsBackItsLineScreen) {
  TempFolder folder;
  const std::string path = folder / "r.tif";
  // PREVIEW is left out: it carries no values and would be refused when values are required.
  for (RecordVariant v :
       {RecordVariant::kFinalDirect, RecordVariant::kFinalResampled,
        RecordVariant::kFinalNoSeparators, RecordVariant::kFinalNoBoost,
        RecordVariant::kFinalNoBoostResampled, RecordVariant::kFinalResampledDirect,
        RecordVariant::kFinal3D, RecordVariant::kFinal3DResampled, RecordVariant::kView,
        RecordVariant::kAdjusted}) {
    // At 254 pixels per inch, 100 pixels make 1 cm.
    WriteTaggedTiff(path, 100, 100, ComposeRecord(MetricJob(v)), 254, 254);
    RasterImage image;
    ASSERT_EQ(ReadRecord(path, true, true, image), 0) << ComposeRecord(MetricJob(v));
    // Read per centimetre, LPCM=10 and ADJ's per-inch LPI=25.4 both give back 10.
    EXPECT_NEAR(image.recordLineScreen, 10, 1e-9) << ComposeRecord(MetricJob(v));
  }
}

}  // namespace
}  // namespace vexa::image
