// SPDX-License-Identifier: GPL-3.0-or-later
// What a streamed job with resampling leaves at its output name, when jobs
// share a folder and when the resampled file cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/process_record.h"
#include "tests/e2e/cli_runner.h"

namespace vexa::testing {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Three 240 × 180 RGB frames.
std::vector<std::string> MakeFrames(const TempFolder& folder) {
  std::vector<std::string> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(folder.File("frame" + std::to_string(i) + ".tif"));
    WriteRgbTiff(frames.back(), 240, 180, [i](int x, int y) {
      return static_cast<std::uint32_t>((x & 255) | ((y & 255) << 8) | ((i * 70) << 16));
    });
  }
  return frames;
}

// The vexa-cli command line of a streamed, resampled job writing `out`.
std::string JobCommand(const std::vector<std::string>& frames, const std::string& settings,
                       const std::string& out, const std::string& flags) {
  std::string command = Quote(std::string(VEXA_BIN_DIR) + "/vexa-cli") + " interlace";
  for (const std::string& frame : frames) command += " " + Quote(frame);
  return command + " -o " + Quote(out) + " --settings " + Quote(settings) +
         " --engine stream --quiet " + flags + " >/dev/null";
}

struct Job {
  std::string name;
  std::string flags;
};

// Until each job had a name of its own for its intermediate picture, jobs in
// one folder took each other's pictures (and a user's file that happened to
// carry that name).
TEST(CliStreamedResample, JobsSharingAFolderEachWriteTheirOwnOutput) {
  TempFolder inputs;
  const std::vector<std::string> frames = MakeFrames(inputs);
  const std::vector<Job> jobs = {
      {"a.tif", "--lpi 20 --width 4 --height 3 --resample 300"},
      {"b.tif", "--lpi 25 --width 3 --height 2.5 --resample 240"},
      {"c.tif", "--lpi 20 --width 4 --height 3 --resample 200 --horizontal"},
      {"d.tif", "--lpi 30 --width 2 --height 3 --resample 360 --no-compression"},
  };

  // Each job alone, in a folder of its own.
  TempFolder alone;
  for (const Job& job : jobs) {
    const std::string command =
        JobCommand(frames, inputs.path(), alone.File(job.name), job.flags) + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << job.name;
  }

  // All at once, into one folder that also holds someone's file.
  TempFolder shared;
  const std::string bystander = shared.File("!@#$%^()##.TIF");
  std::ofstream(bystander) << "not ours";
  std::string together;
  for (const Job& job : jobs) {
    together += "(" + JobCommand(frames, inputs.path(), shared.File(job.name), job.flags) +
                " 2>/dev/null; echo $? >" + Quote(shared.File(job.name + ".rc")) + ") & ";
  }
  together += "wait";
  ASSERT_EQ(std::system(together.c_str()), 0);

  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    EXPECT_EQ(Bytes(shared.File(job.name + ".rc")), "0\n");
    const std::string expected = Bytes(alone.File(job.name));
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(Bytes(shared.File(job.name)) == expected);
    std::string record;
    ASSERT_EQ(image::ReadRecordText(shared.File(job.name), record), 0);
    EXPECT_NE(record.find("RESAMPLE="), std::string::npos) << record;
    fs::remove(shared.File(job.name + ".rc"));
  }
  EXPECT_EQ(Bytes(bystander), "not ours");
  EXPECT_EQ(Names(shared.path()),
            (std::vector<std::string>{"!@#$%^()##.TIF", "a.tif", "b.tif", "c.tif", "d.tif"}));
}

// The unresampled picture never stands at the output name: when the resampled
// file cannot be written, the previous output stays and the job fails,
// saying why.
class CliStreamedResampleFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(CliStreamedResampleFailure, LeavesThePreviousOutputAndExitsOne) {
  TempFolder inputs;
  const std::vector<std::string> frames = MakeFrames(inputs);
  TempFolder work;
  const std::string out = work.File("out.tif");
  std::ofstream(out) << "the previous output";
  const std::string err = work.File("err.txt");
  // The streamed picture (90 × 60 pixels, 16 KB) fits under the file size
  // limit; the resampled one (900 × 600, 1.6 MB) does not. SIGXFSZ is
  // ignored so that the write fails with EFBIG instead of ending the program.
  const std::string command =
      "trap '' XFSZ; ulimit -f 200; " +
      JobCommand(frames, inputs.path(), out,
                 std::string("--lpi 20 --width 1.5 --height 1 --resample 600 --no-compression ") +
                     GetParam()) +
      " 2>" + Quote(err);
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Bytes(out), "the previous output");
  EXPECT_NE(Bytes(err).find("File too large"), std::string::npos) << Bytes(err);
  EXPECT_EQ(Names(work.path()), (std::vector<std::string>{"err.txt", "out.tif"}));
}

INSTANTIATE_TEST_SUITE_P(Directions, CliStreamedResampleFailure,
                         ::testing::Values("", "--horizontal"), [](const auto& info) {
                           return std::string(*info.param ? "Horizontal" : "Vertical");
                         });

}  // namespace
}  // namespace vexa::testing
