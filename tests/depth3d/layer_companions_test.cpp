// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "depth3d/layer_companions.h"
#include "image/format_plugins.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/depth3d/layer_files.h"
#include "tests/support/named_pipe.h"

namespace vexa::depth3d {
namespace {

using testing::TempFolder;

// Each test gets its own temporary folder, a scripted platform that collects messages instead of
// showing them, and format plugins loaded from the build's binary folder; files named after a
// layer with -mask and -depth suffixes are written there and FindLayerCompanions is checked for
// what it picks and warns about.
class LayerCompanions : public ::testing::Test {
 protected:
  // A row as the list holds it: its header read, its layer fields as given.
  image::RasterImage Row(const std::string& name) {
    image::RasterImage row;
    row.fileName = folder_.File(name);
    // A failed header read is recorded but the row is still returned, so the test goes on and
    // reports its own failures too.
    EXPECT_EQ(row.ReadHeader(plugins_), 0) << name;
    return row;
  }
  // Reduces each collected message to its text and caption ids, in order, so a test can compare
  // the sequence without the full text.
  std::vector<std::pair<int, int>> Messages() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& m : platform_.messages()) out.emplace_back(m.textId, m.captionId);
    return out;
  }

  TempFolder folder_;
  platform::ScriptedPlatform platform_;
  // Declared after platform_ so that the platform already exists when the plugins are constructed
  // with it.
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

// The 5 × 4 TIFF mask does not fit the 6 × 4 image, so it draws a warning and the search goes on
// to the BMP of the right size.
TEST_F(LayerCompanions, AMaskOfTheWrongSizeIsPassedOverForTheNextExtension) {
  testing::WriteRgb(folder_.File("a.tif"), 6, 4);
  testing::WriteRgb(folder_.File("a-mask.tif"), 5, 4);
  // Lower-case extensions are found too: Linux names are case-sensitive.
  testing::WriteGreyBmp(folder_.File("a-mask.bmp"), 6, 4);
  image::RasterImage row = Row("a.tif");
  FindLayerCompanions(platform_, {}, plugins_, row);

  // Only the size warning is raised; the fitting BMP adds none.
  ASSERT_EQ(platform_.messages().size(), 1u);
  const platform::Message& warning = platform_.messages()[0];
  EXPECT_EQ(warning.textId, 230);
  EXPECT_EQ(warning.caption, "Mask File Warning!");
  EXPECT_EQ(warning.flags, platform::kExclamationOk);
  EXPECT_EQ(warning.text,
            "Size of Mask file does not match image thus cannot be used!\n\nIMAGE:\t" +
                folder_.File("a.tif") + "\nMASK:\t" + folder_.File("a-mask.tif"));
  ASSERT_TRUE(row.maskImage);
  EXPECT_EQ(row.maskImage->fileName, folder_.File("a-mask.bmp"));
  // A usable mask sets mask transparency (1), while the depth stays fixed (1) with no depth map
  // found.
  EXPECT_EQ(row.transparencyMode, 1u);
  EXPECT_FALSE(row.depthImage);
  EXPECT_EQ(row.depthMode, 1u);
}

TEST_F(LayerCompanions, DepthMapsAndMasksOfAnUnusableDepthAreRefusedWithAWarning) {
  testing::WriteRgb(folder_.File("b.tif"), 4, 3);
  testing::WriteRgb(folder_.File("b-depth.TIF"), 4, 3);      // 24 bits: no depth map
  testing::WriteRgb(folder_.File("b-mask.TIF"), 4, 3);       // 24 bits: no mask value
  testing::WriteGreyBmp(folder_.File("b-depth.gif"), 4, 3);  // not a GIF inside: passed over
  testing::WriteGreyBmp(folder_.File("b-depth.PCX"), 9, 3);  // not a PCX either
  testing::WriteGreyBmp(folder_.File("b-depth.bmp"), 4, 2);  // wrong size
  testing::WriteGreyBmp(folder_.File("b-depth.png"), 4, 3);  // not a PNG: passed over
  image::RasterImage row = Row("b.tif");
  FindLayerCompanions(platform_, {}, plugins_, row);

  // Warnings come in order: first the 24-bit mask, then the 24-bit depth candidate, then one more
  // under the depth caption.
  EXPECT_EQ(Messages(), (std::vector<std::pair<int, int>>{{271, 231}, {234, 233}, {232, 233}}));
  EXPECT_EQ(platform_.messages()[0].text,
            "Mask file is not 1, 4 or 8 bits deep thus cannot be used!\n\nIMAGE:\t" +
                folder_.File("b.tif") + "\nMASK:\t" + folder_.File("b-mask.TIF"));
  EXPECT_EQ(platform_.messages()[1].text,
            "Depth file is not 8 bits deep thus cannot be used!\n\nIMAGE:\t" +
                folder_.File("b.tif") + "\nDEPTH:\t" + folder_.File("b-depth.TIF"));
  EXPECT_FALSE(row.maskImage);
  EXPECT_FALSE(row.depthImage);
  EXPECT_EQ(row.depthMode, 1u);
  // With no usable mask and no alpha channel, the layer falls back to key-colour transparency (3).
  EXPECT_EQ(row.transparencyMode, 3u);

  // An 8-bit one of the right size is the depth map.
  std::remove(folder_.File("b-depth.bmp").c_str());
  testing::WriteGreyBmp(folder_.File("b-depth.BMP"), 4, 3);
  // A depth mode already settled at 1 would stay 1 even with a depth map present (see
  // SettledModesStay), so it is reset to 0 to let the row take what is found.
  row.depthMode = 0;
  FindLayerCompanions(platform_, {}, plugins_, row);
  ASSERT_TRUE(row.depthImage);
  EXPECT_EQ(row.depthImage->fileName, folder_.File("b-depth.BMP"));
  EXPECT_EQ(row.depthMode, 2u);
}

TEST_F(LayerCompanions, ANamedPipeIsNoCompanionAndDoesNotBlock) {
  testing::WriteRgb(folder_.File("c.tif"), 4, 3);
  // The pipe takes the first mask name, the upper-case TIFF, so reading it would block if it were
  // opened as an image.
  testing::NamedPipe pipe(folder_.File("c-mask.TIF"));
  testing::WriteGreyBmp(folder_.File("c-mask.bmp"), 4, 3);
  image::RasterImage row = Row("c.tif");
  // Passes only if the search returns although nothing ever writes to the pipe.
  EXPECT_TRUE(testing::FinishesWithoutAWriter(
      pipe.path(), [&] { FindLayerCompanions(platform_, {}, plugins_, row); }));
  ASSERT_TRUE(row.maskImage);
  EXPECT_EQ(row.maskImage->fileName, folder_.File("c-mask.bmp"));
  // The pipe is passed over silently and the BMP is taken as the mask.
  EXPECT_TRUE(platform_.messages().empty());
}

struct ModeCase {
  const char* name;
  bool mask, alpha, depthMap;
  std::uint32_t transparencyBefore, depthBefore;
  std::uint32_t transparencyAfter, depthAfter;
  std::vector<std::pair<int, int>> messages;  ///< text and caption ids
};

// Reuses the fixture's folder, platform and plugins for each row of the case table.
class ModeSettling : public LayerCompanions, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSettling, NewRowsTakeWhatIsFoundAndMissingCompanionsFallBack) {
  const ModeCase& c = GetParam();
  if (c.alpha) {
    testing::WriteRgbaTiff(folder_.File("d.tif"), 4, 3);
  } else {
    testing::WriteRgb(folder_.File("d.tif"), 4, 3);
  }
  if (c.mask) testing::WriteGreyBmp(folder_.File("d-mask.bmp"), 4, 3);
  if (c.depthMap) testing::WriteGreyBmp(folder_.File("d-depth.bmp"), 4, 3);
  image::RasterImage row = Row("d.tif");
  // Checks that the header read found an alpha channel exactly when the case wrote one; otherwise
  // the case would not test what its name says.
  ASSERT_EQ(row.hasExtraChannel != 0, c.alpha);
  row.transparencyMode = c.transparencyBefore;
  row.depthMode = c.depthBefore;
  FindLayerCompanions(platform_, {}, plugins_, row);
  EXPECT_EQ(row.transparencyMode, c.transparencyAfter);
  EXPECT_EQ(row.depthMode, c.depthAfter);
  EXPECT_EQ(Messages(), c.messages);
  for (const auto& m : platform_.messages()) {
    EXPECT_EQ(m.flags, platform::kExclamationOk);
    EXPECT_NE(m.text.find(folder_.File("d.tif")), std::string::npos) << m.text;
  }
}

// Mode 0 marks a new row: it takes a mask (1), else alpha (2), else the key colour (3), and a
// depth map (2), else a fixed depth (1). Settled modes stay even when companions exist. A lost
// companion falls back with one warning: lost alpha goes to the mask if one is found, else to the
// key colour; a lost mask goes to alpha if present, else to the key colour; a lost depth map goes
// to 1. Unknown values such as 9 and 7 settle as new.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeSettling,
    ::testing::Values(ModeCase{"NewWithEverything", true, true, true, 0, 0, 1, 2, {}},
                      ModeCase{"NewWithAlphaOnly", false, true, false, 0, 0, 2, 1, {}},
                      ModeCase{"NewWithNothing", false, false, false, 0, 0, 3, 1, {}},
                      ModeCase{"SettledModesStay", true, true, true, 3, 1, 3, 1, {}},
                      ModeCase{"AlphaLost", false, false, false, 2, 1, 3, 1, {{239, 240}}},
                      ModeCase{"AlphaLostMaskFound", true, false, false, 2, 1, 1, 1, {{239, 240}}},
                      ModeCase{"MaskLostAlphaThere", false, true, false, 1, 1, 2, 1, {{237, 238}}},
                      ModeCase{"MaskLost", false, false, false, 1, 1, 3, 1, {{237, 238}}},
                      ModeCase{"DepthMapLost", false, false, false, 3, 2, 3, 1, {{235, 236}}},
                      ModeCase{"UnknownModesSettleAfresh", true, false, true, 9, 7, 1, 2, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vexa::depth3d
