// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/program_path.h"

namespace vexa::platform {
namespace {

// One command line, the program path and argument SplitCommandLine must return for it, and the
// folder ProgramFolder derives from that path.
struct SplitCase {
  const char* commandLine;
  const char* programPath;
  const char* argument;  // nullptr: none
  const char* folder;
};

class SplitCommandLineCase : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineCase, SplitsPathArgumentAndFolder) {
  const SplitCase& c = GetParam();
  // Starts non-empty to show that SplitCommandLine replaces the path rather than appending to it.
  std::string path = "stale";
  auto argument = SplitCommandLine(c.commandLine, path);
  EXPECT_EQ(path, c.programPath);
  if (c.argument) {
    ASSERT_TRUE(argument.has_value());
    EXPECT_EQ(*argument, c.argument);
  } else {
    EXPECT_FALSE(argument.has_value());
  }
  EXPECT_EQ(ProgramFolder(path), c.folder);
}

// Quotes keep spaces inside the program path, and any run of spaces or tabs ends an unquoted path.
// The argument keeps its inner spaces. Trailing blanks give no argument. The folder is the path up
// to and including its last slash, or empty when there is no slash.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCommandLineCase,
    ::testing::Values(
        SplitCase{"\"/opt/My Programs/vexa\"  /home/a b/job.vpf", "/opt/My Programs/vexa",
                  "/home/a b/job.vpf", "/opt/My Programs/"},
        SplitCase{"/usr/bin/vexa /tmp/job.vpf", "/usr/bin/vexa", "/tmp/job.vpf", "/usr/bin/"},
        SplitCase{"/usr/bin/vexa\t\tjob.v3d", "/usr/bin/vexa", "job.v3d", "/usr/bin/"},
        SplitCase{"vexa job.vpf", "vexa", "job.vpf", ""},
        SplitCase{"vexa", "vexa", nullptr, ""},
        SplitCase{"\"/opt/vexa\"", "/opt/vexa", nullptr, "/opt/"},
        SplitCase{"/usr/bin/vexa   ", "/usr/bin/vexa", nullptr, "/usr/bin/"},
        // An unterminated quote takes the rest of the line as the path.
        SplitCase{"\"/opt/a b/vexa", "/opt/a b/vexa", nullptr, "/opt/a b/"},
        SplitCase{"", "", nullptr, ""}));

TEST(SplitCommandLine, CutsOverlongPathsToOneBuffer) {
  std::string path;
  SplitCommandLine(std::string(3000, 'a'), path);
  // 3000 characters are cut to exactly kMaxPathLength.
  EXPECT_EQ(path.size(), kMaxPathLength);
}

}  // namespace
}  // namespace vexa::platform
