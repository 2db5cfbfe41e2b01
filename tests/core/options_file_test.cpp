// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "core/options_file.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/named_pipe.h"

namespace vexa::core {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, named from the process id and the test name, so
// concurrent runs do not collide. SetUp first clears anything left behind by an earlier run.
class OptionsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("vexa-options-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // Owner permissions are restored first because one test removes write permission from the
    // folder, and remove_all could not delete its contents without it.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  // The folder is passed with a trailing slash because the error text shows the record's name
  // joined directly onto it ("…/USER.cfg").
  std::string Folder() const { return folder_.string() + "/"; }
  std::string CfgPath() const { return (folder_ / "USER.cfg").string(); }

  std::vector<std::uint8_t> ReadCfg() const {
    std::ifstream in(CfgPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteCfg(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(CfgPath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path folder_;
  // Collects the messages that SaveOptions reports, so the tests can inspect them instead of
  // having them shown.
  platform::ScriptedPlatform platform_;
};

// SaveOptions returns 0 on success. A load sets working equal to saved, and saving the loaded
// record again must reproduce the same bytes.
TEST_F(OptionsFileTest, ASavedRecordLoadsBackByteIdentical) {
  OptionsState state;
  LoadOptions(state, Folder(), false);  // no file yet: defaults
  state.saved.lineScreen = 60.5;
  state.saved.alignmentMarks = 1;
  state.saved.markLeft = 3;
  state.saved.customColours[0] = 0xFF00FF;
  ASSERT_EQ(SaveOptions(platform_, state, Folder()), 0);
  std::vector<std::uint8_t> first = ReadCfg();
  ASSERT_EQ(first.size(), kSettingsRecordSize);

  OptionsState again;
  LoadOptions(again, Folder(), false);
  EXPECT_EQ(EncodeSettings(again.saved), EncodeSettings(state.saved));
  EXPECT_EQ(EncodeSettings(again.working), EncodeSettings(again.saved));
  ASSERT_EQ(SaveOptions(platform_, again, Folder()), 0);
  EXPECT_EQ(ReadCfg(), first);
  EXPECT_TRUE(platform_.messages().empty());
  // No temporary file is left beside the record.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(OptionsFileTest, SaveStoresTheCurrentFolder) {
  OptionsState state;
  LoadOptions(state, Folder(), false);
  ASSERT_EQ(SaveOptions(platform_, state, Folder()), 0);
  // Saving records the process's current directory into saved.workingFolder, so it changes the
  // state it writes.
  EXPECT_EQ(std::string(state.saved.workingFolder.data()), fs::current_path().string());
}

// Magic bytes that differ by a single byte make the record count as foreign. Defaults then replace
// the fields that have one (line screen 25, mode 17). Fields without a default, such as
// alignmentMarks, resampleOutput and the reserved byte 1000, keep the file's values.
TEST_F(OptionsFileTest, AForeignRecordGetsDefaultsButKeepsFieldsWithoutOne) {
  std::vector<std::uint8_t> bytes(kSettingsRecordSize, 0);
  bytes[0] = 0x09;
  bytes[1] = 0xDE;
  bytes[2] = 0x34;
  bytes[3] = 0xAD;  // one byte off
  bytes[588] = 1;   // alignmentMarks
  bytes[687] = 1;   // resampleOutput
  bytes[24] = 0x40;  // a line screen the defaults replace
  bytes[1000] = 0x5A;  // reserved
  WriteCfg(bytes);

  OptionsState state;
  LoadOptions(state, Folder(), false);
  EXPECT_EQ(state.saved.magic, kSettingsMagic);
  EXPECT_EQ(state.saved.lineScreen, 25.0);
  EXPECT_EQ(state.saved.productMode, 17);
  EXPECT_EQ(state.saved.alignmentMarks, 1);
  EXPECT_EQ(state.saved.resampleOutput, 1);
  EXPECT_EQ(EncodeSettings(state.saved)[1000], 0x5A);
  EXPECT_EQ(EncodeSettings(state.working), EncodeSettings(state.saved));
}

TEST_F(OptionsFileTest, AShortFileOverlaysOnlyItsLength) {
  OptionsState written;
  LoadOptions(written, Folder(), false);
  written.saved.outputWidth = 4.0;
  SettingsBytes full = EncodeSettings(written.saved);
  // Only the first 16 bytes are written, so the loaded record must take those from the file and
  // leave every later field as it was held before loading.
  WriteCfg(std::vector<std::uint8_t>(full.begin(), full.begin() + 16));  // magic and width only

  OptionsState state;
  state.saved.alignmentMarks = 1;  // held before loading; the short file does not reach it
  LoadOptions(state, Folder(), false);
  // The magic came through, so no defaults are applied: the rest stays as held.
  EXPECT_EQ(state.saved.magic, kSettingsMagic);
  EXPECT_EQ(state.saved.outputWidth, 4.0);
  // The height of 0.0 is the pre-load value; it comes neither from the file nor from the defaults.
  EXPECT_EQ(state.saved.outputHeight, 0.0);
  EXPECT_EQ(state.saved.alignmentMarks, 1);
}

TEST_F(OptionsFileTest, MissingOrEmptyFileGivesDefaults) {
  OptionsState state;
  LoadOptions(state, Folder(), false);
  EXPECT_EQ(state.saved.magic, kSettingsMagic);
  EXPECT_EQ(state.working.outputHeight, 10.0);
  // An empty file is treated like a missing one and yields the defaults.
  WriteCfg({});
  OptionsState empty;
  LoadOptions(empty, Folder(), false);
  EXPECT_EQ(empty.saved.lineScreen, 25.0);
}

TEST_F(OptionsFileTest, ANamedPipeInPlaceOfTheFileGivesDefaultsWithoutWaiting) {
  // A FIFO with no writer would block a plain open. FinishesWithoutAWriter checks that LoadOptions
  // returns anyway, and it must then fall back to the defaults.
  testing::NamedPipe pipe(CfgPath());
  OptionsState state;
  EXPECT_TRUE(
      testing::FinishesWithoutAWriter(pipe.path(), [&] { LoadOptions(state, Folder(), false); }));
  EXPECT_EQ(state.saved.magic, kSettingsMagic);
  EXPECT_EQ(state.working.lineScreen, 25.0);
}

TEST_F(OptionsFileTest, LoadingEntersTheStoredFolderOnlyWhenAsked) {
  fs::path before = fs::current_path();
  OptionsState state;
  LoadOptions(state, Folder(), false);
  // Saving from inside folder_ makes folder_ the stored working folder.
  fs::current_path(folder_);
  ASSERT_EQ(SaveOptions(platform_, state, Folder()), 0);
  fs::current_path(before);

  OptionsState cli;
  LoadOptions(cli, Folder(), false);
  EXPECT_EQ(fs::current_path(), before);

  OptionsState desktop;
  // Only a true third argument makes LoadOptions change into the stored folder; with false the
  // current directory stays as it was.
  LoadOptions(desktop, Folder(), true);
  EXPECT_EQ(fs::current_path(), folder_);
  fs::current_path(before);
}

TEST_F(OptionsFileTest, AnUnwritableFolderReportsAndLeavesTheRecordIntact) {
  // Root ignores folder permissions, so this save would succeed and the test could not check the
  // failure.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes through folder permissions";
  OptionsState state;
  LoadOptions(state, Folder(), false);
  ASSERT_EQ(SaveOptions(platform_, state, Folder()), 0);
  std::vector<std::uint8_t> before = ReadCfg();

  fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
  state.saved.lineScreen = 99.0;
  // A failed save returns 1 and reports exactly one message. Its text is the fixed lead, the
  // record's path and the system's reason for the failure. The earlier record must keep its exact
  // bytes.
  EXPECT_EQ(SaveOptions(platform_, state, Folder()), 1);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].textId, 228);
  EXPECT_EQ(platform_.messages()[0].captionId, 229);
  EXPECT_EQ(platform_.messages()[0].flags, 16u);
  EXPECT_EQ(platform_.messages()[0].text,
            "Unable to save options file!\n\n" + CfgPath() + ": Permission denied");
  EXPECT_EQ(platform_.messages()[0].caption, "Save ERROR!");
  EXPECT_EQ(ReadCfg(), before);
}

TEST_F(OptionsFileTest, PlacesThatCannotTakeTheRecordReportAndLeaveNoTemporaryFile) {
  OptionsState state;
  LoadOptions(state, Folder(), false);
  // A regular file where the folder should be; a folder where USER.cfg should
  // be (the final rename fails after the record was written); a system folder
  // nobody may create files in, root included.
  std::ofstream(folder_ / "blocker") << "x";
  // A directory named USER.cfg stands where the record should go, so the record can be written but
  // not moved into place.
  fs::create_directories(folder_ / "taken" / "USER.cfg");
  // Each message names the file and why it could not be written.
  const std::pair<std::string, std::string> places[] = {
      {(folder_ / "blocker").string() + "/", "Not a directory"},
      {(folder_ / "taken").string() + "/", "not a regular file"},
      {"/proc/", ""}};
  for (const auto& [place, cause] : places) {
    // A fresh platform per place lets each place be held to exactly one message.
    platform::ScriptedPlatform platform;
    EXPECT_EQ(SaveOptions(platform, state, place), 1) << place;
    ASSERT_EQ(platform.messages().size(), 1u) << place;
    EXPECT_EQ(platform.messages()[0].textId, 228);
    const std::string& text = platform.messages()[0].text;
    const std::string named = "Unable to save options file!\n\n" + place + "USER.cfg: ";
    EXPECT_EQ(text.substr(0, named.size()), named) << text;
    EXPECT_GT(text.size(), named.size()) << "no cause given";
    EXPECT_NE(text.find(cause), std::string::npos) << text;
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "taken" / "USER.cfg"));
  // The blocking directory survives, and "taken" holds only that directory, so the failed save
  // left no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "taken"), fs::directory_iterator()), 1);
}

// A USER.cfg that is a link (to a shared or versioned copy) stays a link:
// the record is written into the file it names.
TEST_F(OptionsFileTest, ALinkedRecordIsWrittenThroughAndStaysALink) {
  fs::create_directories(folder_ / "shared");
  const fs::path target = folder_ / "shared" / "real.cfg";
  std::ofstream(target) << "old";
  // The record's path is a symlink to a file in another folder. After saving it must still be a
  // link, and the target must hold the full record.
  fs::create_symlink(target, CfgPath());
  OptionsState state;
  LoadOptions(state, Folder(), false);
  state.saved.lineScreen = 75;
  ASSERT_EQ(SaveOptions(platform_, state, Folder()), 0);
  EXPECT_TRUE(fs::is_symlink(CfgPath()));
  EXPECT_EQ(fs::file_size(target), kSettingsRecordSize);
  OptionsState again;
  LoadOptions(again, Folder(), false);
  EXPECT_EQ(again.saved.lineScreen, 75);
}

// Reset applies the defaults to both records and writes nothing to disk. The working record keeps
// its own product mode (1), while saved has the default (17). alignmentMarks has no default, so
// the saved 1 reaches working.
TEST_F(OptionsFileTest, ResetKeepsTheWorkingModeAndWritesNothing) {
  OptionsState state;
  LoadOptions(state, Folder(), false);
  state.saved.outputWidth = 2.0;
  state.working.outputWidth = 3.0;
  state.working.productMode = kModeLenticular;  // 2D
  state.saved.alignmentMarks = 1;
  ResetOptions(state);
  EXPECT_EQ(state.saved.outputWidth, 8.0);
  EXPECT_EQ(state.working.outputWidth, 8.0);
  EXPECT_EQ(state.working.productMode, 1);
  EXPECT_EQ(state.saved.productMode, 17);
  EXPECT_EQ(state.working.alignmentMarks, 1);  // no default: kept
  EXPECT_FALSE(fs::exists(CfgPath()));
}

TEST(SettingsFolder, OverridePortableCopyThenXdg) {
  // A non-empty override wins and gets a trailing slash.
  EXPECT_EQ(SettingsFolder("/opt/vexa/", "/tmp/s"), "/tmp/s/");
  fs::path portable = fs::temp_directory_path() / ("vexa-portable-" + std::to_string(::getpid()));
  fs::create_directories(portable);
  std::string programFolder = portable.string() + "/";
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-home", 1);
  // Without a USER.cfg beside the program, the result is XDG_CONFIG_HOME plus "vexa/".
  EXPECT_EQ(SettingsFolder(programFolder, ""), "/tmp/xdg-home/vexa/");
  std::ofstream(portable / "USER.cfg") << "";
  // Once a USER.cfg exists in the program folder, even an empty one, the program folder itself is
  // the settings folder.
  EXPECT_EQ(SettingsFolder(programFolder, ""), programFolder);
  ::unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(portable);
}

}  // namespace
}  // namespace vexa::core
