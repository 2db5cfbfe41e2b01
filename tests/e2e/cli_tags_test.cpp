// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of an interlaced file as three TIFF clients nobody here wrote read them: tiffdump,
// tiffinfo (libtiff-tools) and exiftool (libimage-exiftool-perl). A RIP or layout program
// trusts these tags for the printed size, so they are checked with the tools, not our reader.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/cli_runner.h"

namespace vexa::testing {
namespace {

struct TagCase {
  const char* name;
  bool cmyk;
  const char* flags;  // after the three inputs and -o OUT
  int width, height;
  // For example, RgbLzw has 3 images × boost 1 × 20 lpi = 60 pixels per inch, so 1.5 × 1 inch
  // gives 90 × 60 pixels. RgbBoosted has 3 × 2 × 20 = 120, so 1 inch wide gives 120 pixels, and 80
  // high keeps the inputs' 3:2 shape.
  int resolution;  // pixels per inch: images × boost × line screen
  const char* artist;
  int compression, photometric, samples;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const TagCase& c) {
  return out << c.name;
}

// stdout of a shell command; status gets its exit status.
std::string Capture(const std::string& command, int& status) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return text;
  }
  // Reads stdout to EOF before pclose, which waits for the command to finish; stderr is captured
  // only if the command redirects it.
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    text.append(buffer.data(), got);
  const int raw = pclose(pipe);
  // A command ended by a signal gives -1, as does a failed popen.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

// command -v exits 0 only when the shell finds the tool, so a missing tool skips its test and does
// not fail it.
bool Installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The interlaced file of a case, written on first use and kept for the other tools.
struct Output {
  std::string path;
  std::string error;  // vexa-cli's stderr when it failed
};

// Results are cached by case name, so names must be unique. Each case runs vexa-cli once, however
// many tools read its file. A failed run is cached too, so every tool test reports the same
// stderr. References stay valid because std::map insertion moves no elements.
const Output& OutputFor(const TagCase& c) {
  static TempFolder folder;
  static std::map<std::string, Output> made;
  auto found = made.find(c.name);
  if (found != made.end()) return found->second;
  std::string inputs;
  for (int i = 0; i < 3; ++i) {
    const std::string input = folder.File(std::string(c.name) + std::to_string(i) + ".tif");
    // Each pixel differs by column, row and input index, so the three frames are distinct.
    const auto value = [i](int x, int y) {
      return static_cast<std::uint32_t>((x * 4) | ((y * 6) << 8) | ((i * 80) << 16));
    };
    if (c.cmyk) {
      WriteCmykTiff(input, 60, 40, [value](int x, int y) { return value(x, y) | 0x20000000u; });
    } else {
      WriteRgbTiff(input, 60, 40, value);
    }
    inputs += Quote(input) + " ";
  }
  Output out;
  const std::string path = folder.File(std::string(c.name) + "-out.tif");
  CliResult r = RunCli("interlace " + inputs + "-o " + Quote(path) + " --settings " +
                       Quote(folder.path()) + " " + c.flags);
  // Only a zero exit sets path. An empty path is how Run tells that the file is missing.
  if (r.exitCode == 0) {
    out.path = path;
  } else {
    out.error = "exit " + std::to_string(r.exitCode) + ": " + r.err;
  }
  return made.emplace(c.name, out).first->second;
}

class CliTags : public ::testing::TestWithParam<TagCase> {
 protected:
  // Output of TOOL OPTIONS on the case's interlaced file.
  std::string Run(const std::string& tool, const std::string& options) {
    // An empty path fails the test with vexa-cli's error and returns empty text. The callers'
    // parsing then finds nothing, and tiffdump's ASSERT stops its test.
    const Output& out = OutputFor(GetParam());
    EXPECT_FALSE(out.path.empty()) << out.error;
    if (out.path.empty()) return {};
    int status = 0;
    // 2>&1 puts the tool's complaints into the text printed when the status is not 0.
    std::string text = Capture(tool + " " + options + " " + Quote(out.path) + " 2>&1", status);
    EXPECT_EQ(status, 0) << text;
    return text;
  }
};

TEST_P(CliTags, TiffdumpShowsTheRawTags) {
  const TagCase& c = GetParam();
  if (!Installed("tiffdump")) GTEST_SKIP() << "tiffdump is not installed (package libtiff-tools)";
  // -m 1000 raises tiffdump's limit on printed values per tag, so long strings show in full.
  const std::string text = Run("tiffdump", "-m 1000");
  ASSERT_FALSE(text.empty());
  // "Name (number) TYPE (code) count<values>", one tag a line.
  std::map<int, std::string> tags;
  // Keeps the tag number and the count with its values. Lines that do not match, such as headers,
  // are ignored.
  const std::regex line(R"(^\w+ \((\d+)\) \w+ \(\d+\) (\d+)<(.*)>$)");
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) tags[std::stoi(m[1])] = m[2].str() + "<" + m[3].str() + ">";
  }
  const std::string eights = c.samples == 3 ? "3<8 8 8>" : "4<8 8 8 8>";
  const std::string record(c.artist);
  EXPECT_EQ(tags[256], "1<" + std::to_string(c.width) + ">");
  EXPECT_EQ(tags[257], "1<" + std::to_string(c.height) + ">");
  EXPECT_EQ(tags[258], eights);
  EXPECT_EQ(tags[259], "1<" + std::to_string(c.compression) + ">");
  EXPECT_EQ(tags[262], "1<" + std::to_string(c.photometric) + ">");
  // These are the standard TIFF tag numbers: Orientation 1 is top-left, and PlanarConfiguration 1
  // is interleaved (chunky) samples.
  EXPECT_EQ(tags[274], "1<1>");
  EXPECT_EQ(tags[277], "1<" + std::to_string(c.samples) + ">");
  EXPECT_EQ(tags[282], "1<" + std::to_string(c.resolution) + ">");
  EXPECT_EQ(tags[283], "1<" + std::to_string(c.resolution) + ">");
  EXPECT_EQ(tags[284], "1<1>");
  EXPECT_EQ(tags.count(296), 0u) << "ResolutionUnit must not be written: " << tags[296];
  // An ASCII tag's count includes its terminating NUL, so "Vexa 5.0" (8 characters) has count 9
  // and tiffdump prints the NUL as \0.
  EXPECT_EQ(tags[305], "9<Vexa 5.0\\0>");
  EXPECT_EQ(tags[315], std::to_string(record.size() + 1) + "<" + record + "\\0>");
}

TEST_P(CliTags, TiffinfoReadsTheDirectory) {
  const TagCase& c = GetParam();
  if (!Installed("tiffinfo")) GTEST_SKIP() << "tiffinfo is not installed (package libtiff-tools)";
  const std::string text = Run("tiffinfo", "");
  // The two leading spaces and the trailing newline make each check match a whole tiffinfo field
  // line, not part of a longer value.
  auto has = [&text](const std::string& line) {
    return text.find("  " + line + "\n") != std::string::npos;
  };
  const std::string resolution = std::to_string(c.resolution);
  EXPECT_TRUE(
      has("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)))
      << text;
  // Without a ResolutionUnit tiffinfo names no unit after the numbers.
  EXPECT_TRUE(has("Resolution: " + resolution + ", " + resolution)) << text;
  EXPECT_TRUE(has("Bits/Sample: 8")) << text;
  // Compression 5 is LZW and 1 is none; photometric 2 is RGB and 5 is separated (CMYK).
  EXPECT_TRUE(has(std::string("Compression Scheme: ") + (c.compression == 5 ? "LZW" : "None")))
      << text;
  EXPECT_TRUE(has(std::string("Photometric Interpretation: ") +
                  (c.photometric == 2 ? "RGB color" : "separated")))
      << text;
  EXPECT_TRUE(has("Orientation: row 0 top, col 0 lhs")) << text;
  EXPECT_TRUE(has("Samples/Pixel: " + std::to_string(c.samples))) << text;
  EXPECT_TRUE(has("Planar Configuration: single image plane")) << text;
  EXPECT_TRUE(has("Software: Vexa 5.0")) << text;
  EXPECT_TRUE(has(std::string("Artist: ") + c.artist)) << text;
}

TEST_P(CliTags, ExiftoolReadsTheTags) {
  const TagCase& c = GetParam();
  if (!Installed("exiftool")) {
    GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  }
  // -s prints tag names instead of descriptions, and -n prints raw numbers instead of converted
  // text. This lets the values compare directly with the case's integers.
  const std::string text =
      Run("exiftool",
          "-s -n -ImageWidth -ImageHeight -BitsPerSample -Compression -PhotometricInterpretation "
          "-Orientation -SamplesPerPixel -PlanarConfiguration -XResolution -YResolution "
          "-ResolutionUnit -Software -Artist");
  std::map<std::string, std::string> tags;
  // Each line is a name, padding, a colon and a value. A tag absent from the file prints no line,
  // which is why ResolutionUnit's count is checked.
  const std::regex line(R"(^(\w+)\s+: (.*)$)");
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) tags[m[1]] = m[2];
  }
  const std::string resolution = std::to_string(c.resolution);
  EXPECT_EQ(tags["ImageWidth"], std::to_string(c.width));
  EXPECT_EQ(tags["ImageHeight"], std::to_string(c.height));
  EXPECT_EQ(tags["BitsPerSample"], c.samples == 3 ? "8 8 8" : "8 8 8 8");
  EXPECT_EQ(tags["Compression"], std::to_string(c.compression));
  EXPECT_EQ(tags["PhotometricInterpretation"], std::to_string(c.photometric));
  EXPECT_EQ(tags["Orientation"], "1");
  EXPECT_EQ(tags["SamplesPerPixel"], std::to_string(c.samples));
  EXPECT_EQ(tags["PlanarConfiguration"], "1");
  EXPECT_EQ(tags["XResolution"], resolution);
  EXPECT_EQ(tags["YResolution"], resolution);
  EXPECT_EQ(tags.count("ResolutionUnit"), 0u) << tags["ResolutionUnit"];
  EXPECT_EQ(tags["Software"], "Vexa 5.0");
  EXPECT_EQ(tags["Artist"], c.artist);
}

// 60 × 40 inputs. 3 images at 20 lpi make 60 pixels per inch; 1 inch wide needs only 40 of each
// input's 60 columns, so enhancement 2 doubles that to 120 (and the 3:2 inputs keep their shape).
INSTANTIATE_TEST_SUITE_P(
    Outputs, CliTags,
    ::testing::Values(
        TagCase{"RgbLzw", false, "--lpi 20 --width 1.5 --height 1", 90, 60, 60,
                "FINAL: IMAGES=3 BOOST=1 LPI=20 X=1.5inch Y=1inch LPI=20 VERT SEP=0", 5, 2, 3},
        TagCase{"CmykUncompressed", true, "--lpi 20 --width 1.5 --height 1 --no-compression", 90,
                60, 60, "FINAL: IMAGES=3 BOOST=1 LPI=20 X=1.5inch Y=1inch LPI=20 VERT SEP=0", 1, 5,
                4},
        TagCase{"RgbBoosted", false, "--lpi 20 --width 1 --height 1 --enhance 2", 120, 80, 120,
                "FINAL: IMAGES=3 BOOST=2 LPI=20 X=1inch Y=0.666667inch LPI=20 VERT SEP=0", 5, 2,
                3}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexa::testing
