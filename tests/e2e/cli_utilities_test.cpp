// SPDX-License-Identifier: GPL-3.0-or-later
// vexa-cli pitch-test, adjust and resample run as a script would run them,
// their files checked with libtiff's own tools.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "core/process_settings.h"
#include "tests/e2e/cli_runner.h"

namespace vexa::testing {
namespace {

// Lets a std::unique_ptr own a popen stream, so pclose runs on every return path of Tool,
// including the early one.
struct PipeCloser {
  void operator()(std::FILE* f) const { ::pclose(f); }
};

// What a libtiff tool prints (stdout and stderr) about `path`.
std::string Tool(const std::string& tool, const std::string& path) {
  // The command goes through the shell, so the path is quoted, and "2>&1" folds the tool's stderr
  // into the pipe so its warnings and errors reach the text the tests search.
  std::unique_ptr<std::FILE, PipeCloser> pipe(
      ::popen((tool + " " + Quote(path) + " 2>&1").c_str(), "r"));
  // If popen fails, the result is empty, so any later ExpectHas on it fails rather than passing.
  if (!pipe) return {};
  std::string text;
  char buffer[4096];
  // fread returns 0 at end of output or on error, which ends the loop; each partial chunk is
  // appended with its real length.
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
    text.append(buffer, got);
  return text;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes; a missing file yields an empty string, which lets byte
  // comparisons still run.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A processed file as the engines write it: RGB, a record, `ppi` both ways.
void WriteProcessedFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                        double ppi, const char* record, const char* mode = "w") {
  struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
  };
  // `mode` goes straight to TIFFOpen, so a "b" flag writes big-endian; the Closer runs TIFFClose
  // on return, and that writes the directory.
  std::unique_ptr<TIFF, Closer> tif(TIFFOpen(path.c_str(), mode));
  // ASSERT_* in a void helper only returns from this function, so callers still continue with
  // whatever file exists.
  ASSERT_TRUE(tif);
  TIFF* p = tif.get();
  TIFFSetField(p, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(p, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(p, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(p, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(p, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(p, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(p, TIFFTAG_ROWSPERSTRIP, 8);
  TIFFSetField(p, TIFFTAG_XRESOLUTION, ppi);
  TIFFSetField(p, TIFFTAG_YRESOLUTION, ppi);
  // A null `record` leaves out the Artist tag entirely, which gives the files the utilities must
  // refuse as unprocessed.
  if (record) TIFFSetField(p, TIFFTAG_ARTIST, record);
  std::vector<std::uint8_t> row(3 * width);
  for (std::uint32_t y = 0; y < height; ++y) {
    // x ^ y gives every row different bytes, so a rewrite that disturbed pixel data would show up.
    for (std::uint32_t x = 0; x < 3 * width; ++x) row[x] = static_cast<std::uint8_t>(x ^ y);
    // TIFFWriteScanline returns 1 on success; rows go in order 0..height-1 into strips of 8 rows.
    ASSERT_EQ(TIFFWriteScanline(p, row.data(), y, 0), 1);
  }
}

void ExpectHas(const std::string& text, const std::string& part) {
  // On failure the whole searched text is printed, so the tool's full report shows what was there
  // instead.
  EXPECT_NE(text.find(part), std::string::npos) << "missing \"" << part << "\" in:\n" << text;
}

// ---- pitch-test ---------------------------------------------------------------------

struct PitchCase {
  const char* name;
  const char* flags;
  // Each entry must appear as a substring somewhere in tiffinfo's output; order is not checked.
  std::vector<const char*> facts;  // lines tiffinfo must print
};

class CliUtilitiesPitchTest : public ::testing::TestWithParam<PitchCase> {};

TEST_P(CliUtilitiesPitchTest, WritesATestFileTiffinfoReadsCleanly) {
  TempFolder folder;
  const std::string out = folder.File("pitch.tif");
  CliResult r = RunCli("pitch-test -o " + Quote(out) + " " + GetParam().flags);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // All variants pass flags with no stderr output expected, so any diagnostic, even on success,
  // fails the case.
  EXPECT_EQ(r.err, "");
  const std::string info = Tool("tiffinfo", out);
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  // Checked for every variant on top of its own facts: the record always starts with this prefix.
  ExpectHas(info, "Artist: PRINT TEST: LPI=");
  for (const char* fact : GetParam().facts) ExpectHas(info, fact);
}

// Test names come from PitchCase::name, so each variant reports under a readable label.
INSTANTIATE_TEST_SUITE_P(
    Variants, CliUtilitiesPitchTest,
    ::testing::Values(
        PitchCase{"FourBitDefaults600",
                  "--start 60 --accuracy 0.1 --quiet",
                  {"Image Width: 4500 Image Length: 4950", "Bits/Sample: 4",
                   "Photometric Interpretation: palette color", "Resolution: 600, 600",
                   "Artist: PRINT TEST: LPI=600 X=8inch Y=10inch VERT"}},
        PitchCase{
            "TwentyFourBitTripletWhite",
            "--start 60 --dpi 300 --width 2.5 --strip-height 1 --bands triplet --white --24bit",
            {"Image Width: 750 Image Length: 4125", "Samples/Pixel: 3",
             "Photometric Interpretation: RGB color"}},
        PitchCase{"NarrowWidthRaised",
                  "--start 40 --accuracy 1 --dpi 300 --width 1 --bands doublet --strip-height 0.5",
                  {"Image Width: 750 Image Length: 2475"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliUtilitiesPitchTestSettings, MetricSettingsTypeCentimetresAndNameLpcm) {
  TempFolder folder;
  core::ProcessSettings s = core::ZeroSettings();
  core::ApplyDefaults(s);
  // With metric units the record names the screen LPCM and gives X and Y in cm, as the expected
  // Artist line below shows.
  s.metricUnits = 1;
  s.lineScreenInInches = 0;
  s.outputWidth = 20;
  s.outputHeight = 30;
  // The encoded settings bytes are written unchanged as USER.cfg in the temp folder, and that
  // folder is then passed with --settings.
  const core::SettingsBytes bytes = core::EncodeSettings(s);
  {
    std::ofstream cfg(folder.File("USER.cfg"), std::ios::binary);
    cfg.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  const std::string out = folder.File("pitch.tif");
  // 10 cm at 300 dpi: 3.937 inches, 1181 pixels.
  CliResult r = RunCli("pitch-test -o " + Quote(out) +
                       " --start 24 --dpi 300 --width 10 --settings " + Quote(folder.path()));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string info = Tool("tiffinfo", out);
  ExpectHas(info, "Image Width: 1181 Image Length: 2475");
  ExpectHas(info, "Artist: PRINT TEST: LPCM=300 X=20cm Y=30cm VERT");
}

TEST(CliUtilitiesPitchTestUsage, BadFlagsAreUsageErrors) {
  TempFolder folder;
  const std::string o = " -o " + Quote(folder.File("p.tif"));
  // Each string is one usage error: no -o, no --start, a zero or non-numeric start, an
  // out-of-range dpi, accuracy, band kind or strip height, --width with no value, and an unknown
  // flag.
  for (const std::string& flags :
       {std::string("--start 60"), o, o + " --start 0", o + " --start abc",
        o + " --start 60 --dpi 500", o + " --start 60 --accuracy 0.5",
        o + " --start 60 --bands none", o + " --start 60 --strip-height 3",
        o + " --start 60 --width", o + " --start 60 --frobnicate"}) {
    // Exit code 2 marks a usage error, kept apart from 1, which marks a failure while running.
    EXPECT_EQ(RunCli("pitch-test " + flags).exitCode, 2) << flags;
  }
  // No usage error may create the output file.
  EXPECT_FALSE(std::ifstream(folder.File("p.tif")).good());  // nothing written
  // --help is no error: it exits 0 and prints the usage line on stdout.
  CliResult help = RunCli("pitch-test --help");
  EXPECT_EQ(help.exitCode, 0);
  ExpectHas(help.out, "usage: vexa-cli pitch-test -o OUT.tif --start L");
}

TEST(CliUtilitiesPitchTestFailure, UnwritableOutputSaysErrorCreatingFile) {
  TempFolder folder;
  // The "missing" subfolder does not exist, so the output cannot be created and the run must fail
  // with 1.
  CliResult r =
      RunCli("pitch-test -o " + Quote(folder.File("missing/p.tif")) + " --start 60 --dpi 300");
  EXPECT_EQ(r.exitCode, 1);
  ExpectHas(r.err, "Error!: Error creating file, out of memory!");
}

// ---- adjust ----------------------------------------------------------------------------

constexpr const char* kFinal =
    "FINAL: IMAGES=4 BOOST=2 LPI=60 X=8.5inch Y=11inch LPI=60 VERT SEP=2";

TEST(CliUtilitiesAdjust, AsksFirstThenRewritesTheFile) {
  TempFolder folder;
  const std::string file = folder.File("picture.tif");
  WriteProcessedFile(file, 510, 660, 60, kFinal);
  const std::string before = Slurp(file);

  // Without --yes the confirmation takes its default answer [No], so the command exits 1 after
  // showing both sizes.
  CliResult no = RunCli("adjust " + Quote(file) + " --lpi 62");
  EXPECT_EQ(no.exitCode, 1);
  // 8.5 × 60/62 = 8.22581 and 11 × 60/62 = 10.6452: the sizes scale by the inverse of the line
  // screen ratio.
  ExpectHas(no.out,
            "from file: 8.5 x 11 inch at 60 lpi\nadjust to: 8.22581 x 10.6452 inch at 62 lpi\n");
  ExpectHas(no.err,
            "Warning!: This procedure will modify the file on your disk to change the line "
            "screen.\n\nAre you sure you want to do this? [No]");
  // A declined run must leave every byte of the file as it was.
  EXPECT_EQ(Slurp(file), before);

  CliResult yes = RunCli("adjust " + Quote(file) + " --lpi 62 --yes");
  ASSERT_EQ(yes.exitCode, 0) << yes.err;
  const std::string info = Tool("tiffinfo", file);
  ExpectHas(info, "Resolution: 62, 62");
  ExpectHas(info, "Artist: ADJ: IMAGES=4 BOOST=2 LPI=62 X=8.22581in Y=10.6452in");
  // The shorter record is NUL-padded to the old length: TIFF allows several
  // NUL-terminated strings in one ASCII value, libtiff only warns that it
  // keeps the first. Nothing else may be wrong.
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    // The one warning allowed is libtiff's note about the NUL padding; any other warning line
    // fails.
    if (line.find("Warning") != std::string::npos) ExpectHas(line, "\"Artist\" contains null byte");
  }
  const std::string dump = Tool("tiffdump", file);
  // tiffdump shows the new rational in place with its tag number and type intact.
  ExpectHas(dump, "XResolution (282) RATIONAL (5) 1<62>");
  // The edit is made in place: the file keeps its exact length.
  EXPECT_EQ(Slurp(file).size(), before.size());

  // The adjusted file adjusts again: back to 60.
  ASSERT_EQ(RunCli("adjust " + Quote(file) + " --lpi 60 --yes").exitCode, 0);
  // The rewritten record is itself readable as a source, so a second adjust can reverse the first.
  ExpectHas(Tool("tiffinfo", file), "Resolution: 60, 60");
}

TEST(CliUtilitiesAdjust, RefusesWhatItCannotEditSafely) {
  TempFolder folder;
  const std::string bigEndian = folder.File("motorola.tif");
  // "wb" makes libtiff write big-endian, which adjust refuses without touching the file.
  WriteProcessedFile(bigEndian, 16, 16, 60, kFinal, "wb");
  const std::string before = Slurp(bigEndian);
  CliResult r = RunCli("adjust " + Quote(bigEndian) + " --lpi 62 --yes");
  EXPECT_EQ(r.exitCode, 1);
  ExpectHas(r.err, "Error!: Cannot process file!\nUnable to locate the required tags.");
  EXPECT_EQ(Slurp(bigEndian), before);

  const std::string bare = folder.File("bare.tif");
  // No record at all is a different refusal from the big-endian one, with its own caption and
  // text.
  WriteProcessedFile(bare, 16, 16, 60, nullptr);
  CliResult none = RunCli("adjust " + Quote(bare) + " --lpi 62 --yes");
  EXPECT_EQ(none.exitCode, 1);
  ExpectHas(none.err, "Adjust Error!: This file cannot be processed.");

  // A missing --lpi, a negative one and two input files are usage errors (2); --help alone exits
  // 0.
  EXPECT_EQ(RunCli("adjust " + Quote(bare)).exitCode, 2);
  EXPECT_EQ(RunCli("adjust " + Quote(bare) + " --lpi -3").exitCode, 2);
  EXPECT_EQ(RunCli("adjust " + Quote(bare) + " " + Quote(bare) + " --lpi 3").exitCode, 2);
  EXPECT_EQ(RunCli("adjust --help").exitCode, 0);
}

// ---- resample --------------------------------------------------------------------------

TEST(CliUtilitiesResample, HalvesTheResolutionKeepingTheRecord) {
  TempFolder folder;
  const std::string in = folder.File("in.tif"), out = folder.File("out.tif");
  WriteProcessedFile(in, 1000, 800, 300, kFinal);
  // --quiet still leaves the size summary on stdout.
  CliResult r = RunCli("resample " + Quote(in) + " --ppi 150 -o " + Quote(out) + " --quiet");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 1000 × 800 at 300 ppi resampled to 150 ppi halves each side: 500 × 400.
  ExpectHas(r.out, "size: 1000 x 800 -> 500 x 400 pixels");
  const std::string info = Tool("tiffinfo", out);
  ExpectHas(info, "Image Width: 500 Image Length: 400");
  ExpectHas(info, "Resolution: 150, 150");
  // The Artist record is copied over verbatim, not rewritten as adjust does.
  ExpectHas(info, std::string("Artist: ") + kFinal);
  // The input is written uncompressed, so LZW here comes from resample's own output.
  ExpectHas(info, "Compression Scheme: LZW");
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
}

TEST(CliUtilitiesResample, FailuresAndUsage) {
  TempFolder folder;
  const std::string in = folder.File("in.tif");
  WriteProcessedFile(in, 20, 20, 300, nullptr);
  CliResult none = RunCli("resample " + Quote(in) + " --ppi 150 -o " + Quote(folder.File("o.tif")));
  EXPECT_EQ(none.exitCode, 1);
  ExpectHas(none.err, "Resample Error!: This file cannot be processed.");

  // Mode "w" truncates and rewrites the same input, this time with a record, so the next failure
  // is about the output.
  WriteProcessedFile(in, 20, 20, 300, kFinal);
  const std::string missing = folder.File("missing/o.tif");
  CliResult create = RunCli("resample " + Quote(in) + " --ppi 150 -o " + Quote(missing));
  EXPECT_EQ(create.exitCode, 1);
  // The message names the output path and then the system error text in parentheses.
  ExpectHas(create.err, "Creation Error!: Unable to create output image " + missing + " (");
  ExpectHas(create.err, ": No such file or directory)!");

  // A missing -o, a --ppi of 0 and a missing input are usage errors (2).
  EXPECT_EQ(RunCli("resample " + Quote(in) + " --ppi 150").exitCode, 2);
  EXPECT_EQ(RunCli("resample " + Quote(in) + " --ppi 0 -o x.tif").exitCode, 2);
  EXPECT_EQ(RunCli("resample -o x.tif --ppi 10").exitCode, 2);
  EXPECT_EQ(RunCli("resample --help").exitCode, 0);
}

}  // namespace
}  // namespace vexa::testing
