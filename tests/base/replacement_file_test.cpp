// SPDX-License-Identifier: GPL-3.0-or-later
// A replaced file is the old one or the complete new one, written through
// links, never over a device, keeping its permissions; nothing of an
// unfinished write survives its writer, not even a kill -9.
#include "base/replacement_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fixture_images.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using Method = ReplacementFile::Method;

std::vector<std::string> Entries(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteAll(int fd, const std::string& text) {
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Every test runs with the unnamed file and with the named fallback, which is
// what file systems without unnamed files get.
class ReplacementFileTest : public ::testing::TestWithParam<Method> {
 protected:
  bool Replace(const std::string& destination, const std::string& text) {
    ReplacementFile file;
    if (!file.Open(destination, GetParam())) {
      lastError_ = file.error();
      return false;
    }
    EXPECT_TRUE(WriteAll(file.fd(), text));
    const bool committed = file.Commit();
    lastError_ = file.error();
    return committed;
  }

  TempFolder folder_;
  std::string lastError_;
};

// Each test body runs twice, once per Method value from the instantiation below. Here the target
// holds "old" until Commit. A ReplacementFile destroyed without Commit must leave exactly the one
// original entry, whether its temporary was named or unnamed.
TEST_P(ReplacementFileTest, TheTargetIsTheOldFileUntilCommitAndNothingIsLeftAfterAnAbandon) {
  const std::string path = folder_.File("out.tif");
  // The old contents are what every check compares against, so the replacement can be told apart
  // from the original.
  std::ofstream(path) << "old";
  {
    ReplacementFile file;
    ASSERT_TRUE(file.Open(path, GetParam())) << file.error();
    ASSERT_TRUE(WriteAll(file.fd(), "half of the new"));
    EXPECT_EQ(Contents(path), "old");
    // What was written can be read back before it has the target's name.
    EXPECT_EQ(Contents(file.ReadPath()), "half of the new");
  }  // destroyed without Commit
  // Only "out.tif" may remain, so the abandoned write left no temporary name behind in the folder.
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"out.tif"});

  ASSERT_TRUE(Replace(path, "new")) << lastError_;
  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"out.tif"});
}

// Each case must fail in Open and leave the object closed. Its error must contain the cause: the
// library's own wording for a wrong file type or an empty name, and the system's message for a
// trailing slash or a missing parent folder.
TEST_P(ReplacementFileTest, RefusesWhatIsNotARegularFileAndLeavesItAlone) {
  const std::string fifo = folder_.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder_.File("folder"));
  struct Case {
    std::string destination;
    std::string cause;
  };
  const Case cases[] = {
      {fifo, "not a regular file (a named pipe)"},
      {folder_.File("folder"), "not a regular file (a folder)"},
      {folder_.File("folder/"), "Is a directory"},
      {folder_.File("new/"), "Is a directory"},
      // As root, replacing this would break the whole system.
      {"/dev/null", "not a regular file (a device)"},
      {folder_.File("missing/out.tif"), "No such file or directory"},
      {"", "no file name"},
  };
  for (const Case& c : cases) {
    ReplacementFile file;
    EXPECT_FALSE(file.Open(c.destination, GetParam())) << c.destination;
    EXPECT_FALSE(file.isOpen());
    EXPECT_NE(file.error().find(c.cause), std::string::npos) << file.error();
  }
  // After all the refusals, nothing was replaced or created. /dev/null is still a character
  // device, the pipe is still a pipe, no temporaries were left, and the folder is still empty.
  struct stat st {};
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"folder", "pipe"}));
  EXPECT_TRUE(fs::is_empty(folder_.File("folder")));
}

// "chain" is absolute and "link" is relative to the folder holding it. Resolution has to follow
// both, and the write lands on the final target while each link is kept as a link.
TEST_P(ReplacementFileTest, WritesThroughSymbolicLinksToTheirTarget) {
  fs::create_directory(folder_.File("real"));
  const std::string real = folder_.File("real/picture.tif");
  std::ofstream(real) << "old";
  // link -> real/picture.tif (relative), chain -> link (absolute)
  fs::create_symlink("real/picture.tif", folder_.File("link"));
  fs::create_symlink(folder_.File("link"), folder_.File("chain"));
  ASSERT_TRUE(Replace(folder_.File("chain"), "new")) << lastError_;
  EXPECT_TRUE(fs::is_symlink(folder_.File("chain")));
  EXPECT_TRUE(fs::is_symlink(folder_.File("link")));
  EXPECT_EQ(Contents(real), "new");
  // Only the three original names are in the top folder, so no temporary was left beside the
  // links.
  EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"chain", "link", "real"}));

  // A dangling link makes the file it names.
  fs::create_symlink("real/made.tif", folder_.File("dangling"));
  ASSERT_TRUE(Replace(folder_.File("dangling"), "made")) << lastError_;
  EXPECT_TRUE(fs::is_symlink(folder_.File("dangling")));
  EXPECT_EQ(Contents(folder_.File("real/made.tif")), "made");

  // A loop is refused with the system's words.
  fs::create_symlink("loop-b", folder_.File("loop-a"));
  fs::create_symlink("loop-a", folder_.File("loop-b"));
  // The two links point at each other, so resolving them never ends and the system reports ELOOP.
  EXPECT_FALSE(Replace(folder_.File("loop-a"), "x"));
  EXPECT_NE(lastError_.find("Too many levels of symbolic links"), std::string::npos) << lastError_;
}

// A replaced file keeps its exact earlier mode, including unusual ones such as 0604 and executable
// bits. A new file gets 0640 under umask 027, which is 0666 & ~027.
TEST_P(ReplacementFileTest, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  const std::string kept = folder_.File("kept.tif");
  for (unsigned mode : {0640u, 0604u, 0755u}) {
    std::ofstream(kept) << "old";
    ASSERT_EQ(::chmod(kept.c_str(), mode), 0);
    ASSERT_TRUE(Replace(kept, "new")) << lastError_;
    EXPECT_EQ(ModeOf(kept), mode);
    EXPECT_EQ(Contents(kept), "new");
  }
  // The umask is restored before the ASSERT, because a failing ASSERT returns at once and would
  // leave 027 in force for later tests.
  const mode_t previous = ::umask(027);
  const bool made = Replace(folder_.File("fresh.tif"), "new");
  ::umask(previous);
  ASSERT_TRUE(made) << lastError_;
  EXPECT_EQ(ModeOf(folder_.File("fresh.tif")), 0640u);
}

// Root bypasses permission bits, so refusing 0444 can only be seen as another user.
TEST_P(ReplacementFileTest, AFileItsOwnerMayNotWriteIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const std::string path = folder_.File("locked.tif");
  std::ofstream(path) << "old";
  // With 0444 the owner has no write bit, so Open or Commit must fail with EACCES text and leave
  // the contents untouched.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(Replace(path, "new"));
  EXPECT_NE(lastError_.find("Permission denied"), std::string::npos) << lastError_;
  EXPECT_EQ(Contents(path), "old");
}

// 246 'n' plus ".tif" gives a 250-byte base name. Appending any prefix or suffix of 6 or more
// bytes would pass the 255-byte limit, and only the target must remain afterwards.
TEST_P(ReplacementFileTest, LongNamesNeedNoLongerTemporaryNames) {
  // 250 bytes: a temporary name made by adding to it would pass the 255-byte limit.
  const std::string path = folder_.File(std::string(246, 'n') + ".tif");
  ASSERT_TRUE(Replace(path, "new")) << lastError_;
  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(Entries(folder_).size(), 1u);
}

TEST_P(ReplacementFileTest, AKilledWriterLeavesNothingThatOutlivesTheNextWrite) {
  const std::string path = folder_.File("out.tif");
  std::ofstream(path) << "old";
  // The child writes part of a file and then kills itself with SIGKILL, so no destructor or
  // cleanup code runs. It reaches _exit(1) only when Open or the write failed, and the parent
  // reports that through WIFSIGNALED. _exit skips the atexit handlers the child inherited from the
  // test process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacementFile file;
    if (file.Open(path, GetParam()) && WriteAll(file.fd(), "half")) ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not open its file";
  EXPECT_EQ(Contents(path), "old");
  // With the named method the dead writer's temporary stays next to "out.tif", giving two entries.
  // With the unnamed one, nothing of it has a name.
  if (GetParam() == Method::kNamed) {
    // The dead writer's file is there, but no longer locked.
    EXPECT_EQ(Entries(folder_).size(), 2u);
  }

  // A live writer's file is not touched by another write into the folder.
  ReplacementFile live;
  ASSERT_TRUE(live.Open(folder_.File("other.tif"), GetParam()));
  ASSERT_TRUE(WriteAll(live.fd(), "live"));
  ASSERT_TRUE(Replace(path, "new")) << lastError_;
  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(Contents(live.ReadPath()), "live");
  ASSERT_TRUE(live.Commit()) << live.error();
  EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"other.tif", "out.tif"}));
}

// kAutomatic is named "Unnamed" because that is what it tests on file systems that have unnamed
// files.
INSTANTIATE_TEST_SUITE_P(Methods, ReplacementFileTest,
                         ::testing::Values(Method::kAutomatic, Method::kNamed),
                         [](const auto& info) {
                           return info.param == Method::kNamed ? "Named" : "Unnamed";
                         });

// The accepted form is ".vexa-", then exactly 16 lowercase hex digits, then ".tmp". The rejected
// names differ in one point each: 15 or 17 digits, uppercase, another extension, no leading dot,
// another prefix, or a '-' among the digits. RemoveStaleTemporaries returns how many names it
// removed, here 1, and keeps the look-alike.
TEST(ReplacementFileNames, OnlyOurOwnTemporaryNamesAreEverRemoved) {
  EXPECT_TRUE(ReplacementFile::IsTemporaryName(".vexa-0123456789abcdef.tmp"));
  for (const char* other :
       {".vexa-0123456789abcde.tmp", ".vexa-0123456789ABCDEF.tmp", ".vexa-0123456789abcdef.tif",
        "vexa-0123456789abcdef.tmp", ".vexa-0123456789abcdefa.tmp", ".vexa-save-0123456789abcdef",
        ".vexa-012345678-abcdef.tmp"}) {
    EXPECT_FALSE(ReplacementFile::IsTemporaryName(other)) << other;
  }
  TempFolder folder;
  std::ofstream(folder.File(".vexa-0123456789abcdef.tmp")) << "stale";
  std::ofstream(folder.File(".vexa-0123456789abcdef.tif")) << "someone else's";
  EXPECT_EQ(RemoveStaleTemporaries(folder.path()), 1);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{".vexa-0123456789abcdef.tif"});
}

}  // namespace
}  // namespace vexa
