// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recent_projects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fixture_images.h"
#include "tests/support/named_pipe.h"

namespace vexa::core {
namespace {

using Paths = std::vector<std::string>;

// Binary mode keeps the "\r\n" pairs that the saver writes, so the file can be compared byte for
// byte with the expected text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode writes the line ends exactly as each case spells them, so the loader sees "\n" and
  // "\r\n" unchanged.
  std::ofstream(path, std::ios::binary) << text;
}

RecentProjects WithPaths(const Paths& oldestFirst) {
  RecentProjects recent;
  for (const std::string& p : oldestFirst) recent.AddRecentProject(p);
  return recent;
}

TEST(RecentProjects, ReopeningTheFourthEntryMovesItOnTopAndRenumbers) {
  RecentProjects recent = WithPaths({"/j/a.vpf", "/j/b.vpf", "/j/c.vpf", "/j/d.vpf", "/j/e.vpf"});
  ASSERT_EQ(recent.Entries(), (Paths{"/j/e.vpf", "/j/d.vpf", "/j/c.vpf", "/j/b.vpf", "/j/a.vpf"}));
  // What the handler of the fourth item does: look the path up, then open it.
  std::optional<std::string> path = recent.PathForCommand(RecentProjects::CommandOf(3));
  // The fourth menu item is index 3. After five adds the list is e, d, c, b, a, so index 3 is b.
  ASSERT_EQ(path, "/j/b.vpf");
  // Re-adding a listed path moves it to the top instead of duplicating it, and the others keep
  // their order below it.
  recent.AddRecentProject(*path);

  EXPECT_EQ(recent.Entries(), (Paths{"/j/b.vpf", "/j/e.vpf", "/j/d.vpf", "/j/c.vpf", "/j/a.vpf"}));
  // Menu text is an ampersand, the one-based position, a space and the path. An index past the
  // last entry gives an empty string.
  EXPECT_EQ(recent.MenuText(0), "&1 /j/b.vpf");
  EXPECT_EQ(recent.MenuText(1), "&2 /j/e.vpf");
  EXPECT_EQ(recent.MenuText(3), "&4 /j/c.vpf");
  EXPECT_EQ(recent.MenuText(4), "&5 /j/a.vpf");
  EXPECT_EQ(recent.MenuText(5), "");
  // Command ids are consecutive from CommandOf(0): index 4 maps to 32788 + 4 = 32792, which is the
  // fifth entry, a.
  EXPECT_EQ(RecentProjects::CommandOf(0), 32788);
  EXPECT_EQ(RecentProjects::CommandOf(8), 32796);
  EXPECT_EQ(recent.PathForCommand(32788), "/j/b.vpf");
  EXPECT_EQ(recent.PathForCommand(32792), "/j/a.vpf");
  // 32793 is index 5, one past the five entries.
  EXPECT_EQ(recent.PathForCommand(32793), std::nullopt);  // no sixth entry
  EXPECT_EQ(recent.PathForCommand(RecentProjects::kPlaceholderCommand), std::nullopt);
}

TEST(RecentProjects, LetterCaseAndSpellingMakeDistinctEntries) {
  // Entries are matched by exact string, so case and an unnormalised ".." make distinct entries.
  // The repeated "/j/a.vpf" moves to the top instead of adding a fourth entry.
  RecentProjects recent = WithPaths({"/j/a.vpf", "/j/A.vpf", "/j/../j/a.vpf", "/j/a.vpf"});
  EXPECT_EQ(recent.Entries(), (Paths{"/j/a.vpf", "/j/../j/a.vpf", "/j/A.vpf"}));
  // An empty path is not added, so the size stays 3.
  recent.AddRecentProject("");
  EXPECT_EQ(recent.size(), 3u);
}

TEST(RecentProjects, ATenthProjectDropsTheOldestAndTheFileHasNineFullLines) {
  testing::TempFolder folder;
  RecentProjects recent;
  // Ten adds against a nine-entry limit drop p1, the oldest, leaving p10 newest and p2 oldest.
  for (int i = 1; i <= 10; ++i) recent.AddRecentProject("/j/p" + std::to_string(i) + ".v3d");
  ASSERT_EQ(recent.size(), 9u);
  EXPECT_EQ(recent.Entries().front(), "/j/p10.v3d");
  EXPECT_EQ(recent.Entries().back(), "/j/p2.v3d");

  // The folder ends in a slash because the file name is appended to it; 0 means the save
  // succeeded.
  ASSERT_EQ(recent.SaveRecentProjects(folder.path() + "/"), 0);
  std::string expected;
  // The file holds the entries oldest first, one per line, each ending in "\r\n": p2 through p10.
  for (int i = 2; i <= 10; ++i) expected += "/j/p" + std::to_string(i) + ".v3d\r\n";
  EXPECT_EQ(ReadText(folder.File("HIST.dat")), expected);
}

TEST(RecentProjects, TwoProjectsSaveAsSevenEmptyLinesThenOlderThenNewer) {
  testing::TempFolder folder;
  RecentProjects recent = WithPaths({"/j/old.vpf", "/j/new.vpf"});
  ASSERT_EQ(recent.SaveRecentProjects(folder.path() + "/"), 0);
  // With two entries the file still has nine lines: the seven unused slots come first as empty
  // lines, then the older path, then the newer one.
  EXPECT_EQ(ReadText(folder.File("HIST.dat")),
            "\r\n\r\n\r\n\r\n\r\n\r\n\r\n/j/old.vpf\r\n/j/new.vpf\r\n");
  // Only HIST.dat is left behind: the temporary file became it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);

  // Loading the saved file gives back the same newest-first list, so the save order and the load
  // order undo each other.
  RecentProjects loaded;
  loaded.LoadRecentProjects(folder.path() + "/");
  EXPECT_EQ(loaded.Entries(), recent.Entries());
}

TEST(RecentProjects, SavingCreatesTheSettingsFolderAndReplacesTheOldFileThroughALink) {
  testing::TempFolder folder;
  // The settings folder does not exist yet, so the first save must create it, including
  // config/vexa.
  std::string settings = folder.File("config/vexa/");
  ASSERT_EQ(WithPaths({"/j/a.vpf"}).SaveRecentProjects(settings), 0);
  // A second save replaces the first file's content entirely: only b remains, after eight empty
  // lines.
  ASSERT_EQ(WithPaths({"/j/b.vpf"}).SaveRecentProjects(settings), 0);
  EXPECT_EQ(ReadText(settings + "HIST.dat"), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n/j/b.vpf\r\n");

  // A HIST.dat that is a link stays one; the list goes into the file it names.
  const std::string target = folder.File("elsewhere.dat");
  // Moving the file aside and linking HIST.dat to it checks that saving writes through the link
  // instead of replacing the link with a plain file.
  std::filesystem::rename(settings + "HIST.dat", target);
  std::filesystem::create_symlink(target, settings + "HIST.dat");
  ASSERT_EQ(WithPaths({"/j/c.vpf"}).SaveRecentProjects(settings), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(settings + "HIST.dat"));
  EXPECT_EQ(ReadText(target), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n/j/c.vpf\r\n");
}

TEST(RecentProjects, APathWithALineEndIsGivenUpRatherThanShiftTheLines) {
  testing::TempFolder folder;
  // The middle path contains a newline; written as is, it would push the later paths out of their
  // line slots.
  RecentProjects recent = WithPaths({"/j/a.vpf", "/j/odd\nname.vpf", "/j/b.vpf"});
  ASSERT_EQ(recent.SaveRecentProjects(folder.path() + "/"), 0);
  // Its slot is written as an empty line instead, so nine lines remain and a and b keep their
  // positions.
  EXPECT_EQ(ReadText(folder.File("HIST.dat")),
            "\r\n\r\n\r\n\r\n\r\n\r\n/j/a.vpf\r\n\r\n/j/b.vpf\r\n");
}

TEST(RecentProjects, PlacesThatCannotTakeTheFileFailSilently) {
  testing::TempFolder folder;
  // "blocker" is a plain file, so "blocker/" cannot serve as a folder.
  WriteText(folder.File("blocker"), "x");
  // A directory named HIST.dat occupies the file's name.
  std::filesystem::create_directories(folder.File("taken/HIST.dat"));
  RecentProjects recent = WithPaths({"/j/a.vpf"});
  // Each place that cannot take the file makes the save return 1, and no message is shown.
  EXPECT_EQ(recent.SaveRecentProjects(folder.File("blocker/")), 1);
  EXPECT_EQ(recent.SaveRecentProjects(folder.File("taken/")), 1);
  EXPECT_EQ(recent.SaveRecentProjects("/proc/"), 1);
  // The directory in the way is left as it was, and no temporary file remains beside it.
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("taken/HIST.dat")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("taken")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(RecentProjects, AMissingFileLoadsNothing) {
  testing::TempFolder folder;
  RecentProjects recent;
  // The folder has no HIST.dat, so the list stays empty.
  recent.LoadRecentProjects(folder.path() + "/");
  EXPECT_TRUE(recent.empty());
}

TEST(RecentProjects, ANamedPipeInPlaceOfTheFileLoadsNothingWithoutWaiting) {
  testing::TempFolder folder;
  // A FIFO at the file's name would block a plain open for reading until a writer appears, so the
  // loader must decline it.
  testing::NamedPipe pipe(folder.File(kRecentProjectsFileName));
  RecentProjects recent;
  EXPECT_TRUE(testing::FinishesWithoutAWriter(
      pipe.path(), [&] { recent.LoadRecentProjects(folder.path() + "/"); }));
  EXPECT_TRUE(recent.empty());
}

// One file's text and the list it should load to, newest first.
struct LoadCase {
  const char* label;
  std::string text;
  Paths newestFirst;
};

// Lets gtest print a case by its label in failure messages.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.label;
}

class RecentProjectsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(RecentProjectsLoad, GivesTheListNewestFirst) {
  testing::TempFolder folder;
  // Each case writes its text as HIST.dat and then loads it from the folder.
  WriteText(folder.File("HIST.dat"), GetParam().text);
  RecentProjects recent;
  recent.LoadRecentProjects(folder.path() + "/");
  EXPECT_EQ(recent.Entries(), GetParam().newestFirst);
}

// Both line ends load alike, and blank lines add no entry. A last line without a line end still
// counts. A later duplicate moves that path to the top. Only the first nine lines are read, so
// "10" is dropped and "9" ends up newest. A 600-character line keeps its first 511 characters, and
// the rest of it is not read as another entry.
INSTANTIATE_TEST_SUITE_P(
    Files, RecentProjectsLoad,
    ::testing::Values(
        LoadCase{
            "UnixLineEnds", "\n\n\n\n\n\n\n/j/old.vpf\n/j/new.vpf\n", {"/j/new.vpf", "/j/old.vpf"}},
        LoadCase{"WindowsLineEnds",
                 "\r\n\r\n\r\n\r\n\r\n\r\n\r\n/j/old.vpf\r\n/j/new.vpf\r\n",
                 {"/j/new.vpf", "/j/old.vpf"}},
        LoadCase{
            "TrailingBlankLines", "/j/old.vpf\n/j/new.vpf\n\n\r\n\n", {"/j/new.vpf", "/j/old.vpf"}},
        LoadCase{"NoFinalLineEnd", "/j/old.vpf\n/j/new.vpf", {"/j/new.vpf", "/j/old.vpf"}},
        LoadCase{"DuplicateLinesCollapseAndTheLaterWins",
                 "/j/a.vpf\n/j/b.vpf\n/j/a.vpf\n",
                 {"/j/a.vpf", "/j/b.vpf"}},
        LoadCase{"CaseDiffersSoBothStay", "/j/A.vpf\n/j/a.vpf\n", {"/j/a.vpf", "/j/A.vpf"}},
        LoadCase{"OnlyNineLinesAreRead",
                 "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
                 {"9", "8", "7", "6", "5", "4", "3", "2", "1"}},
        LoadCase{"ALongLineIsCutAndItsRestDropped",
                 std::string(600, 'x') + "\n/j/b.vpf\n",
                 {"/j/b.vpf", std::string(511, 'x')}},
        LoadCase{"EmptyFile", "", {}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vexa::core
