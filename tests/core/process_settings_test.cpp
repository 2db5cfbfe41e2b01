// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/process_settings.h"

namespace vexa::core {
namespace {

// Checks the fixed-layout settings record that EncodeSettings and DecodeSettings convert to and
// from SettingsBytes, and the values ApplyDefaults puts in it. The first test sends random bytes
// through decode and then encode. The second places known values and reads them back at their byte
// offsets. The third shows which fields the defaults overwrite, and the last maps saved product
// modes to their two-dimensional counterparts.
TEST(SettingsRecord, AnyRecordGoesThroughDecodeAndEncodeUnchanged) {
  // A fixed seed keeps the 20 rounds the same on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    SettingsBytes bytes;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // Random bytes reach every byte of the record, reserved ones included, so any byte that decode
    // drops or encode rewrites shows up as a mismatch.
    EXPECT_EQ(EncodeSettings(DecodeSettings(bytes)), bytes) << "round " << round;
  }
}

TEST(SettingsRecord, FieldsLieLittleEndianAtTheirOffsets) {
  ProcessSettings s{};
  ApplyDefaults(s);
  s.outputWidth = 8.5;
  s.selectedRow = -2;
  s.markDutyPercent = 0x01020304;
  s.customColours[15] = 0xA1B2C3D4;
  std::strcpy(s.workingFolder.data(), "/home/print");
  s.invertOpticalFocus = 1;
  SettingsBytes b = EncodeSettings(s);

  const std::uint8_t magic[] = {0x09, 0xDE, 0x34, 0xAC};
  // ApplyDefaults sets the magic and encoding writes it in this byte order.
  EXPECT_EQ(std::memcmp(b.data(), magic, 4), 0);
  double width;
  std::memcpy(&width, b.data() + 8, 8);  // the test machine is little-endian like the file
  EXPECT_EQ(width, 8.5);
  EXPECT_EQ(b[56], 17);
  EXPECT_EQ(b[57], 0);
  EXPECT_EQ(b[60], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 66)), "/home/print");
  EXPECT_EQ(b[578], 1);  // saveAfterProcessing
  EXPECT_EQ(b[580], 1);  // the reserved flag the defaults set
  EXPECT_EQ(b[586], 1);  // verticalInterlace
  const std::uint8_t colour[] = {0xD4, 0xC3, 0xB2, 0xA1};
  // customColours starts at 608 with four bytes per entry, so entry 15 sits at 608 + 15 × 4 = 668,
  // low byte first.
  EXPECT_EQ(std::memcmp(b.data() + 608 + 60, colour, 4), 0);
  // selectedRow −2 is 0xFFFFFFFE as 32 bits, so its first byte is 0xFE and its last 0xFF.
  EXPECT_EQ(b[676], 0xFE);
  EXPECT_EQ(b[679], 0xFF);
  double ppi;
  std::memcpy(&ppi, b.data() + 688, 8);
  // The 300.0 here comes from ApplyDefaults, not from the test.
  EXPECT_EQ(ppi, 300.0);
  const std::uint8_t grey[] = {0x7F, 0x7F, 0x7F, 0x00};
  EXPECT_EQ(std::memcmp(b.data() + 696, grey, 4), 0);
  EXPECT_EQ(b[704], 2);
  EXPECT_EQ(std::memcmp(b.data() + 712, grey, 4), 0);
  const std::uint8_t duty[] = {0x04, 0x03, 0x02, 0x01};
  // markDutyPercent 0x01020304 comes out low byte first.
  EXPECT_EQ(std::memcmp(b.data() + 716, duty, 4), 0);
  EXPECT_EQ(b[722], 1);
}

TEST(SettingsRecord, DefaultsLeaveTheFieldsThatHaveNone) {
  ProcessSettings s{};
  s.alignmentMarks = 1;
  s.resampleOutput = 1;
  s.useSeparators = 1;
  s.noCompression = 1;
  s.ignoreAspect = 1;
  s.invertSeparations = 1;
  s.selectedRow = 4;
  s.customColours[3] = 0x123456;
  s.workingFolder[0] = 'x';
  s.outputWidth = 3.0;
  s.productMode = 2;
  // Each field set above comes back either as the checked default or, in the second group,
  // untouched, so ApplyDefaults writes over only some fields.
  ApplyDefaults(s);
  EXPECT_EQ(s.magic, kSettingsMagic);
  EXPECT_EQ(s.outputWidth, 8.0);
  EXPECT_EQ(s.outputHeight, 10.0);
  EXPECT_EQ(s.lineScreen, 25.0);
  EXPECT_EQ(s.lineScreenY, 25.0);
  EXPECT_EQ(s.productMode, 17);
  EXPECT_EQ(s.boost, 1);
  EXPECT_EQ(s.markDutyPercent, 50);
  EXPECT_EQ(s.barrierSetting, 50.0);
  EXPECT_EQ(s.clearStrips, 1.0);
  EXPECT_EQ(s.clearStripsAuto, 1);
  EXPECT_EQ(s.barrierSettingAuto, 1);
  // Not set by the defaults: kept as held.
  EXPECT_EQ(s.alignmentMarks, 1);
  EXPECT_EQ(s.resampleOutput, 1);
  EXPECT_EQ(s.useSeparators, 1);
  EXPECT_EQ(s.noCompression, 1);
  EXPECT_EQ(s.ignoreAspect, 1);
  EXPECT_EQ(s.invertSeparations, 1);
  EXPECT_EQ(s.selectedRow, 4);
  EXPECT_EQ(s.customColours[3], 0x123456u);
  EXPECT_EQ(s.workingFolder[0], 'x');
}

TEST(ProductMode, TwoDimensionalJobsKeepTheSavedBarrierChoice) {
  struct Case {
    std::uint16_t saved, twoD;
  };
  const Case cases[] = {{kModeLenticular | kMode3D, kModeLenticular},
                        {kModeBarrier | kMode3D, kModeBarrier},
                        {kModeLenticular, kModeLenticular},
                        {kModeBarrier, kModeBarrier},
                        {0, kModeLenticular}};
  // The 3D bit is dropped and the barrier or lenticular choice is kept; a saved mode of 0 gives
  // kModeLenticular. Printing c.saved names the failing case.
  for (const Case& c : cases) EXPECT_EQ(TwoDimensionalMode(c.saved), c.twoD) << c.saved;
}

}  // namespace
}  // namespace vexa::core
