// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/save_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "image/format_plugins.h"
#include "image/raster_image.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/image/tiff_probe.h"
#include "tests/support/small_disk.h"

namespace vexa::image {
namespace {

using testing::ReadTiff;
using testing::TempFolder;

// Tests saving a RasterImage: how separation files are named, the resolution rule, and SavePicture
// runs against the plug-ins of the build and the scripted platform. These runs cover channel files
// written as 8-bit grey TIFFs, the invert option, cancelled dialogs, one overwrite question for
// several channel files, a missing plug-in and refused writes. The fixture builds a 7 × 5 picture
// whose every byte follows from Byte, so each channel file can be checked byte for byte against
// memory. Tests that need the TIFF plug-in skip when it is not there.
struct NameCase {
  const char* name;
  bool cmyk;
  std::vector<std::string> names;
};

class SavePictureNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SavePictureNames, PutsTheChannelBeforeTheExtension) {
  EXPECT_EQ(SeparationNames(GetParam().name, GetParam().cmyk), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavePictureNames,
    ::testing::Values(
        NameCase{"out.tif", true, {"out-y.tif", "out-m.tif", "out-c.tif", "out-k.tif"}},
        NameCase{"/a/out.tif", false, {"/a/out-r.tif", "/a/out-g.tif", "/a/out-b.tif"}},
        NameCase{"out", true, {"out-y", "out-m", "out-c", "out-k"}},
        NameCase{"my.v2/out", false, {"my.v2/out-r", "my.v2/out-g", "my.v2/out-b"}},
        NameCase{"a/b.c.tif", false, {"a/b.c-r.tif", "a/b.c-g.tif", "a/b.c-b.tif"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(SavePictureRules, Resolution) {
  SaveSettings settings;
  settings.lineScreen = 25;
  // With multiplier 8, the picture holds 8 × 25 = 200 pixels per inch. Metric units multiply this
  // by 2.54, and resampled output uses resamplePpi in place of the product.
  EXPECT_DOUBLE_EQ(PictureResolution(8, settings), 200);
  settings.metricUnits = true;
  EXPECT_DOUBLE_EQ(PictureResolution(8, settings), 200 * 2.54);
  settings.resampleOutput = true;
  settings.resamplePpi = 118;
  EXPECT_DOUBLE_EQ(PictureResolution(8, settings), 118 * 2.54);
}

// A picture whose every pixel differs, and the plug-ins of the build.
class SavePictureTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 7;
  static constexpr int kHeight = 5;

  // platform_ is declared before plugins_, so it is built first and can be passed to the plug-ins.
  SavePictureTest() : plugins_(platform_, std::string(VEXA_BIN_DIR) + "/") {}

  // Pixel (x, memory row y): byte k of the packed colour is 10·k + 3·x + 17·y + 1.
  static std::uint8_t Byte(int k, int x, int y) {
    // With k up to 3, x up to 6 and y up to 4, the value peaks at 30 + 18 + 68 + 1 = 117, so no
    // byte wraps.
    return static_cast<std::uint8_t>(10 * k + 3 * x + 17 * y + 1);
  }
  // Creates, fills and unlocks the picture, so each save starts from an unlocked picture. At 32
  // bits all four bytes of a pixel are set; at other depths, three.
  void MakePicture(int bits) {
    ASSERT_EQ(picture_.Create(kWidth, kHeight, bits), 0);
    picture_.Lock();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        PackedColour v = 0;
        for (int k = 0; k < (bits == 32 ? 4 : 3); ++k) v |= PackedColour(Byte(k, x, y)) << (8 * k);
        picture_.SetPixel(x, y, v);
      }
    }
    picture_.Unlock();
  }
  SaveSettings Settings() const {
    SaveSettings settings;
    // Line screen 30 times the request's multiplier of 4 gives the 120 pixels per inch that each
    // channel file must carry.
    settings.lineScreen = 30;
    return settings;
  }
  SavePictureRequest Request(const std::string& name, bool separations) const {
    SavePictureRequest request;
    request.multiplier = 4;
    // This record must reach the Artist tag of every file written.
    request.record = "FINAL: IMAGES=4 BOOST=1 LPI=30 X=1inch Y=1inch LPI=30 VERT SEP=0";
    request.fileName = name;
    request.separations = separations;
    return request;
  }
  bool HaveTiffPlugin() const {
    // Tests that write a whole picture through this plug-in skip without it.
    return std::filesystem::exists(std::string(VEXA_BIN_DIR) + "/ixtif32.so");
  }

  // Checks a channel file: 8-bit grey, the record, 4 × 30 ppi, and file row r
  // holding byte `k` of memory row r.
  void ExpectChannel(const std::string& path, int k, bool inverted) {
    SCOPED_TRACE(path);
    auto tags = ReadTiff(path);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->bitsPerSample, 8);
    EXPECT_EQ(tags->samplesPerPixel, 1);
    EXPECT_EQ(tags->photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(tags->compression, COMPRESSION_LZW);
    EXPECT_FLOAT_EQ(tags->xResolution, 120);
    EXPECT_FLOAT_EQ(tags->yResolution, 120);
    // Request("", false).record is the same fixed record that every request carries.
    EXPECT_EQ(tags->artist, Request("", false).record);
    ASSERT_EQ(tags->rows.size(), static_cast<std::size_t>(kHeight));
    for (int r = 0; r < kHeight; ++r) {
      for (int x = 0; x < kWidth; ++x) {
        std::uint8_t stored = Byte(k, x, r);
        // An inverted channel holds 255 minus the stored byte.
        ASSERT_EQ(tags->rows[r][x], inverted ? 255 - stored : stored) << "x " << x << " row " << r;
      }
    }
  }

  platform::ScriptedPlatform platform_;
  FormatPlugins plugins_;
  RasterImage picture_;
  TempFolder folder_;
};

TEST_F(SavePictureTest, CmykSeparationsAreInvertedGreyFilesPerChannel) {
  MakePicture(32);
  // Because a name is given, no save dialog opens, and the separations of a CMYK picture give four
  // files.
  SavePictureRequest request = Request(folder_ / "out.tif", true);
  ASSERT_EQ(SavePicture(plugins_, {}, picture_, request, Settings()), 0) << request.error;
  // Only the four channel files exist; no out.tif itself is written.
  EXPECT_EQ(folder_.Entries(),
            (std::vector<std::string>{"out-c.tif", "out-k.tif", "out-m.tif", "out-y.tif"}));
  // Yellow is byte 0 of a stored CMYK pixel, magenta 1, cyan 2, black 3.
  ExpectChannel(folder_ / "out-y.tif", 0, true);
  ExpectChannel(folder_ / "out-m.tif", 1, true);
  ExpectChannel(folder_ / "out-c.tif", 2, true);
  ExpectChannel(folder_ / "out-k.tif", 3, true);
  EXPECT_FALSE(picture_.Locked());  // left as it was found
  EXPECT_TRUE(platform_.fileRequests().empty());

  // The "Please Wait ..." window: opened, the file named, closed.
  const auto& events = platform_.progress();
  // Exactly three progress events: the window opening, its text naming the requested file, and the
  // window closing.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, platform::ProgressEvent::Kind::kOpen);
  EXPECT_EQ(events[0].layoutId, kPleaseWaitLayoutId);
  EXPECT_EQ(events[1].kind, platform::ProgressEvent::Kind::kText);
  EXPECT_EQ(events[1].controlId, kPleaseWaitTextId);
  EXPECT_EQ(events[1].text, "Saving file " + (folder_ / "out.tif") + ".");
  EXPECT_EQ(events[2].kind, platform::ProgressEvent::Kind::kClose);
}

TEST_F(SavePictureTest, InvertOptionAndRgbKeepTheStoredValues) {
  MakePicture(32);
  SaveSettings settings = Settings();
  // For CMYK, turning invertSeparations on leaves the stored values as they are, the reverse of
  // the default in the test above.
  settings.invertSeparations = true;
  SavePictureRequest request = Request(folder_ / "cmyk.tif", true);
  ASSERT_EQ(SavePicture(plugins_, {}, picture_, request, settings), 0) << request.error;
  ExpectChannel(folder_ / "cmyk-y.tif", 0, false);
  ExpectChannel(folder_ / "cmyk-k.tif", 3, false);

  // The same object is created again at 24 bits. Under the default settings its RGB channels are
  // not inverted.
  MakePicture(24);
  request = Request(folder_ / "rgb", true);  // no extension: suffix at the end
  ASSERT_EQ(SavePicture(plugins_, {}, picture_, request, Settings()), 0) << request.error;
  ExpectChannel(folder_ / "rgb-r", 0, false);  // red is the low byte
  ExpectChannel(folder_ / "rgb-g", 1, false);
  ExpectChannel(folder_ / "rgb-b", 2, false);
}

TEST_F(SavePictureTest, CancelWritesNothing) {
  MakePicture(24);
  for (bool separations : {false, true}) {
    // With an empty name, SavePicture opens the save dialog, and the queued Cancelled answers it.
    platform_.Answer(platform::Cancelled{});
    SavePictureRequest request = Request("", separations);
    EXPECT_EQ(SavePicture(plugins_, {}, picture_, request, Settings()), 1);
    // Cancelling returns 1 but is not a failure: failed stays 0 and the name stays empty.
    EXPECT_EQ(picture_.failed, 0u);
    EXPECT_EQ(request.fileName, "");
  }
  platform_.Answer(platform::Cancelled{});
  SavePictureRequest request = Request(folder_ / "given.tif", false);
  EXPECT_EQ(SavePictureWithDialog(plugins_, {}, picture_, request, Settings()), 1);
  ASSERT_EQ(platform_.fileRequests().size(), 3u);  // the dialog form asks despite the name
  // The first request comes from a whole-picture save and asks for a tif name with overwrite
  // confirmation.
  EXPECT_EQ(platform_.fileRequests()[0].filterId, 106);
  EXPECT_EQ(platform_.fileRequests()[0].defaultExtension, "tif");
  EXPECT_TRUE(platform_.fileRequests()[0].confirmOverwrite);
  EXPECT_FALSE(platform_.fileRequests()[1].confirmOverwrite);  // separations ask themselves
  // Nothing was started: no progress window opened and no file was written.
  EXPECT_TRUE(platform_.progress().empty());
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(SavePictureTest, ExistingChannelFilesAreNamedInOneQuestion) {
  MakePicture(32);
  // Two of the four channel files already exist.
  std::ofstream(folder_ / "out-m.tif") << "old";
  std::ofstream(folder_ / "out-k.tif") << "old";
  platform_.Answer(platform::FileAnswer{{folder_ / "out.tif"}});
  platform_.Answer(platform::Button::kNo);  // No: the dialog again
  platform_.Answer(platform::FileAnswer{{folder_ / "out.tif"}});
  // The second round answers Yes, so the save goes ahead and replaces both files.
  platform_.Answer(platform::Button::kYes);
  SavePictureRequest request = Request("", true);
  ASSERT_EQ(SavePicture(plugins_, {}, picture_, request, Settings()), 0) << request.error;
  EXPECT_EQ(request.fileName, folder_ / "out.tif");
  EXPECT_EQ(platform_.fileRequests().size(), 2u);
  // The question was asked in each round, two messages in all, and each names both existing files
  // in one text, one per line.
  ASSERT_EQ(platform_.messages().size(), 2u);
  const platform::Message& question = platform_.messages()[0];
  EXPECT_EQ(question.caption, "File Exists");
  EXPECT_EQ(question.flags, platform::kExclamationYesNo);
  EXPECT_EQ(question.text, (folder_ / "out-m.tif") + "\n" + (folder_ / "out-k.tif") +
                               "\nDo you want to replace it?");
  ExpectChannel(folder_ / "out-m.tif", 1, true);  // replaced
  // All four queued answers were used: two dialogs and two questions.
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
}

TEST_F(SavePictureTest, AMissingPluginFailsThePicture) {
  MakePicture(24);
  // A plug-in folder that does not exist. If the library search path still finds the TIFF library,
  // the test cannot show the failure.
  FormatPlugins nowhere(platform_, folder_ / "no-plugins/");
  if (nowhere.Library(FileType::kTiff)) GTEST_SKIP() << "ixtif32.so is on the library search path";
  SavePictureRequest request = Request(folder_ / "out.tif", false);
  EXPECT_EQ(SavePicture(nowhere, {}, picture_, request, Settings()), 1);
  // A missing plug-in marks the picture as failed, fills request.error and writes nothing.
  EXPECT_EQ(picture_.failed, 1u);
  EXPECT_FALSE(request.error.empty());
  EXPECT_TRUE(folder_.Entries().empty());
}

// Needs the TIFF plug-in of the build (ixtif32.so in the bin folder).
TEST_F(SavePictureTest, WholePictureGoesThroughWriteTiffFile) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built yet";
  MakePicture(24);
  SaveSettings settings = Settings();
  // With compression off, the file must record COMPRESSION_NONE.
  settings.compression = false;
  SavePictureRequest request = Request(folder_ / "whole.tif", false);
  ASSERT_EQ(SavePicture(plugins_, {}, picture_, request, settings), 0) << request.error;
  auto tags = ReadTiff(folder_ / "whole.tif");
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->width, static_cast<std::uint32_t>(kWidth));
  EXPECT_EQ(tags->height, static_cast<std::uint32_t>(kHeight));
  EXPECT_EQ(tags->compression, COMPRESSION_NONE);
  EXPECT_FLOAT_EQ(tags->xResolution, 120);
  EXPECT_FLOAT_EQ(tags->yResolution, 120);
  EXPECT_EQ(tags->software, "Vexa 5.0");
  EXPECT_EQ(tags->artist, request.record);

  // The channel files of the same picture are the same way up as the whole file,
  // memory row 0 first.
  SavePictureRequest channels = Request(folder_ / "sep.tif", true);
  ASSERT_EQ(SavePicture(plugins_, {}, picture_, channels, settings), 0) << channels.error;
  auto red = ReadTiff(folder_ / "sep-r.tif");
  ASSERT_TRUE(red);
  // Sample 0 of each whole-file pixel is red, Byte(0, x, r), and must match the red channel file
  // at the same row and column.
  ASSERT_EQ(tags->samplesPerPixel, 3);
  for (int r = 0; r < kHeight; ++r) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(tags->rows[r][3 * x], red->rows[r][x]) << "x " << x << " row " << r;
      ASSERT_EQ(tags->rows[r][3 * x], Byte(0, x, r)) << "x " << x << " row " << r;
    }
  }
}

TEST_F(SavePictureTest, AFailingWriteTiffFileFailsThePictureAndSaysWhy) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built yet";
  MakePicture(24);
  // A folder path that does not exist makes the plug-in's write fail.
  SavePictureRequest request = Request(folder_ / "no/such/folder/out.tif", false);
  EXPECT_EQ(SavePicture(plugins_, {}, picture_, request, Settings()), 1);
  EXPECT_EQ(picture_.failed, 1u);
  // The error names the failing WriteTIFFFile call and includes the system error text.
  EXPECT_NE(request.error.find("WriteTIFFFile"), std::string::npos) << request.error;
  EXPECT_NE(request.error.find("No such file or directory"), std::string::npos) << request.error;
}

TEST_F(SavePictureTest, AWholePictureTheDiskCannotHoldIsNamedAndLeavesNothing) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built yet";
  // 200 × 200 × 3 = 120000 bytes, more than both the 16 KB file limit and the 64 KB disk.
  ASSERT_EQ(picture_.Create(200, 200, 24), 0);  // 120 KB uncompressed
  SaveSettings settings = Settings();
  settings.compression = false;
  auto expectRefused = [&](const std::string& folder, const std::string& cause) {
    SCOPED_TRACE(cause);
    const std::string path = folder + "/out.tif";
    // A previous file sits at the target. After the refused save it must be unchanged and still
    // alone in its folder, with no partial or temporary file left behind.
    std::ofstream(path) << "the previous picture";
    // failed is reset first because each refused save sets it.
    picture_.failed = 0;
    SavePictureRequest request = Request(path, false);
    EXPECT_EQ(SavePicture(plugins_, {}, picture_, request, settings), 1);
    EXPECT_NE(request.error.find(cause), std::string::npos) << request.error;
    std::ifstream in(path);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "the previous picture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
  };
  {
    // The size limit lasts only for this block, so it is lifted before the small disk is tried.
    testing::FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.active());
    expectRefused(folder_.path(), "File too large");
  }
  testing::SmallDisk disk(64 * 1024);
  // Mounting needs rights the test may not have, so it skips instead.
  if (!disk.available()) GTEST_SKIP() << "no right to mount a small file system here";
  expectRefused(disk.path(), "No space left on device");
}

TEST_F(SavePictureTest, ALongNameIsSavedWithoutALongerTemporaryName) {
  if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built yet";
  MakePicture(24);
  // 250 bytes, within the 255 a name may have; a temporary name built from it would not be.
  const std::string name = std::string(246, 'n') + ".tif";
  SavePictureRequest request = Request(folder_ / name, false);
  ASSERT_EQ(SavePicture(plugins_, {}, picture_, request, Settings()), 0) << request.error;
  auto tags = ReadTiff(folder_ / name);
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->width, static_cast<std::uint32_t>(kWidth));
  // The folder holds only the saved name, so no temporary file outlived the save.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{name});
}

}  // namespace
}  // namespace vexa::image
