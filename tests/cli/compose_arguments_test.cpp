// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/compose_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::cli {
namespace {

using Args = std::vector<std::string>;

// Settings are zeroed first and then given their defaults, so every test starts from the same
// values. That includes the forward and rear travels that --parallax divides by.
core::ProcessSettings Defaults() {
  core::ProcessSettings s = core::ZeroSettings();
  core::ApplyDefaults(s);
  return s;
}

// The layer fields the transparency and depth dialogs set, side by side.
struct LayerFields {
  std::uint32_t transparencyMode = 0, variableTransparency = 0, colourVariation = 0,
                invertTransparency = 0;
  image::PackedColour keyColour = 0;
  std::uint32_t depthMode = 0;
  std::int32_t depth = 0;
  std::uint32_t depthEdited = 0, zeroLock = 0, scaledDepth = 0;
  std::int32_t scaledBack = 0, scaledForward = 0;
  bool operator==(const LayerFields&) const = default;
};

// Aggregate initialisation fills the fields in declaration order, so this list must keep the
// struct's order or values would land in the wrong fields.
LayerFields FieldsOf(const image::RasterImage& r) {
  return {r.transparencyMode,
          r.variableTransparency,
          r.colourVariation,
          r.invertTransparency,
          r.keyColour,
          r.depthMode,
          r.depth,
          r.depthEdited,
          r.zeroLock,
          r.scaledDepth,
          r.scaledBack,
          r.scaledForward};
}

// gtest prints LayerFields through this on a mismatch. The key is printed in hex, and std::dec is
// restored so the depth fields after it print in decimal.
std::ostream& operator<<(std::ostream& out, const LayerFields& f) {
  return out << "mode " << f.transparencyMode << " variable " << f.variableTransparency
             << " variation " << f.colourVariation << " invert " << f.invertTransparency << " key "
             << std::hex << f.keyColour << std::dec << " depthMode " << f.depthMode << " depth "
             << f.depth << " edited " << f.depthEdited << " zeroLock " << f.zeroLock << " scaled "
             << f.scaledDepth << " " << f.scaledBack << ".." << f.scaledForward;
}

// A case has a name used as the test name suffix, the flags placed between the back layer and
// "layer.png", and the fields expected on that second row.
struct LayerCase {
  const char* name;
  Args flags;  // given before the second layer
  LayerFields expected;
};

class ComposeLayerFlags : public ::testing::TestWithParam<LayerCase> {};

// The arguments become "back.tif", then the case's flags, then "layer.png -o out.tif".
// ReadComposeArguments returns an empty string on success and fills job.rows with one row per
// layer.
TEST_P(ComposeLayerFlags, SetTheFieldsTheDialogsWould) {
  Args args{"back.tif"};
  args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
  args.insert(args.end(), {"layer.png", "-o", "out.tif"});
  core::ProcessSettings settings = Defaults();
  ComposeJob job;
  ASSERT_EQ(ReadComposeArguments(args, settings, job), "");
  ASSERT_EQ(job.rows.size(), 2u);
  EXPECT_EQ(FieldsOf(job.rows[1]), GetParam().expected);
  // The flags belong to the file after them, never to the one before.
  EXPECT_EQ(FieldsOf(job.rows[0]), LayerFields{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComposeLayerFlags,
    ::testing::Values(
        LayerCase{"None", {}, {}},
        // Tenths of a percent by floor(pct × 10 + 0.4999): 2.25 % is 22, not 23.
        LayerCase{"DepthRoundsAsTheDialog",
                  {"--depth", "2.25"},
                  {.depthMode = 1, .depth = 22, .depthEdited = 1}},
        LayerCase{
            "DepthTenths", {"--depth", "33.3"}, {.depthMode = 1, .depth = 333, .depthEdited = 1}},
        LayerCase{
            "DepthFront", {"--depth", "100"}, {.depthMode = 1, .depth = 1000, .depthEdited = 1}},
        // With the default travels of 1 and 1: parallax 0 is the middle, 0.5 is 75 %.
        LayerCase{
            "ParallaxZero", {"--parallax", "0"}, {.depthMode = 1, .depth = 500, .depthEdited = 1}},
        LayerCase{"ParallaxHalf",
                  {"--parallax", "0.5"},
                  {.depthMode = 1, .depth = 750, .depthEdited = 1}},
        LayerCase{"ParallaxRearPlane",
                  {"--parallax", "-1"},
                  {.depthMode = 1, .depth = 0, .depthEdited = 1}},
        LayerCase{"ZeroLock", {"--zero-lock"}, {.depthMode = 1, .zeroLock = 1}},
        LayerCase{"ZeroLockWithDepth",
                  {"--zero-lock", "--depth", "40"},
                  {.depthMode = 1, .depth = 400, .depthEdited = 1, .zeroLock = 1}},
        LayerCase{"DepthMap", {"--depth-map"}, {.depthMode = 2}},
        LayerCase{"ScaledDepthMap",
                  {"--depth-map", "--scaled", "20:60.05"},
                  {.depthMode = 2,
                   .depthEdited = 1,
                   .scaledDepth = 1,
                   .scaledBack = 200,
                   .scaledForward = 600}},
        LayerCase{"ScaledAloneIsADepthMap",
                  {"--scaled", "75:0"},
                  {.depthMode = 2,
                   .depthEdited = 1,
                   .scaledDepth = 1,
                   .scaledBack = 750,
                   .scaledForward = 0}},
        LayerCase{"MaskGradedInverted",
                  {"--mask", "--variable", "--invert"},
                  {.transparencyMode = 1, .variableTransparency = 1, .invertTransparency = 1}},
        LayerCase{"Alpha", {"--alpha"}, {.transparencyMode = 2}},
        LayerCase{"AlphaInverted",
                  {"--invert", "--alpha"},
                  {.transparencyMode = 2, .invertTransparency = 1}},
        // RRGGBB packs red low; C,M,Y,K packs yellow low and black high.
        LayerCase{"KeyRgb", {"--key", "0A141e"}, {.transparencyMode = 3, .keyColour = 0x1E140A}},
        LayerCase{"KeyCmykWithVariation",
                  {"--key", "1,2,3,255", "--variation"},
                  {.transparencyMode = 3, .colourVariation = 1, .keyColour = 0xFF010203}},
        LayerCase{"EverythingAtOnce",
                  {"--key", "FFFFFF", "--depth", "12.5"},
                  {.transparencyMode = 3,
                   .keyColour = 0xFFFFFF,
                   .depthMode = 1,
                   .depth = 125,
                   .depthEdited = 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Flags before a file go to that file, also inside an animation object. "--alpha" marks f1,
// "--depth 10" marks f2 as 100, and "--parallax 0.25" marks f3. The object and the --new-image
// separator become rows with fixed names. Every row takes its file type from its name and its fill
// colour from separatorColourRgb. "--forward 0.5 --rear 0.25" at the end still counts for f3,
// which shows that parallax is turned into depth only after all arguments are read.
TEST(ComposeScene, SeparatorsAndAnAnimationObjectWithFramesInListOrder) {
  core::ProcessSettings settings = Defaults();
  settings.separatorColourRgb = 0x00123456;
  ComposeJob job;
  // The travels given after the frame placed by parallax still decide its depth:
  // (0.25 + 0.25) × 1000 ÷ 0.75 = 666.7, stored 667.
  Args args{"back.tif",  "--depth",    "50",          "mid.png",   "--anim",      "--alpha",
            "f1.png",    "--depth",    "10",          "f2.png",    "--parallax",  "0.25",
            "f3.png",    "--end-anim", "--new-image", "back2.tif", "--depth-map", "front2.tif",
            "--forward", "0.5",        "--rear",      "0.25",      "-o",          "out.tif"};
  // Six rows: back.tif, mid.png, the object row holding the three frames, the separator, back2.tif
  // and front2.tif.
  ASSERT_EQ(ReadComposeArguments(args, settings, job), "");
  ASSERT_EQ(job.rows.size(), 6u);
  const std::vector<std::string> names{"back.tif",
                                       "mid.png",
                                       "/// 3D Animation Object (double click to expand) ///",
                                       "*** New 3D Image ***",
                                       "back2.tif",
                                       "front2.tif"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(job.rows[i].fileName, names[i]);
    EXPECT_EQ(job.rows[i].fileType, image::FileTypeOf(names[i]));
    EXPECT_EQ(job.rows[i].fillColour, 0x00123456u) << i;
  }
  // "--depth 50" before mid.png gives 50 × 10 = 500.
  EXPECT_EQ(job.rows[1].depth, 500);
  const image::RasterImage& object = job.rows[2];
  // The object row itself carries none of its frames' flags.
  EXPECT_EQ(FieldsOf(object), LayerFields{});
  ASSERT_EQ(object.children.size(), 3u);
  EXPECT_EQ(FieldsOf(object.children[2]),
            (LayerFields{.depthMode = 1, .depth = 667, .depthEdited = 1}));
  EXPECT_EQ(object.children[0].fileName, "f1.png");
  EXPECT_EQ(FieldsOf(object.children[0]), LayerFields{.transparencyMode = 2});
  EXPECT_EQ(object.children[1].fileName, "f2.png");
  EXPECT_EQ(FieldsOf(object.children[1]),
            (LayerFields{.depthMode = 1, .depth = 100, .depthEdited = 1}));
  // "--depth-map" before front2.tif gives it depth mode 2.
  EXPECT_EQ(job.rows[5].depthMode, 2u);
  // Only the object row holds children; the plain layers and the separator hold none.
  for (std::size_t i : {0u, 3u, 4u}) EXPECT_TRUE(job.rows[i].children.empty());
  EXPECT_EQ(job.job.output, "out.tif");
}

// The table pairs saved options with flags and the product mode and line screen expected
// afterwards: a saved mode of 1 gives 17, 2 gives 18, and --barrier gives 18 from 17. For a metric
// user entering lines per inch, 50.8 ÷ 2.54 = 20 per cm.
TEST(ComposeSettings, JobFlagsOverTheSavedOptions) {
  struct Case {
    const char* name;
    std::uint16_t savedMode;
    bool savedMetricPerInch;
    Args flags;
    std::uint16_t mode;
    double lineScreen;
  };
  const Case cases[] = {
      {"SavedLenticular2D", 1, false, {}, 17, 60},
      {"SavedBarrier2D", 2, false, {}, 18, 60},
      {"BarrierFlag", 17, false, {"--barrier"}, 18, 60},
      // 50.8 lines per inch typed by a metric user are 20 per cm.
      {"MetricPerInch", 17, false, {"--cm", "--lpi-in-inches", "--lpi", "50.8"}, 17, 20},
      {"SavedMetricPerInchTyped", 17, true, {"--lpi", "50.8"}, 17, 20},
      // The saved value is stored per cm already: it is not converted again.
      {"SavedMetricPerInchKept", 17, true, {}, 17, 60},
  };
  // Switches saved on (the 3D Options keep both) can be turned off again.
  {
    // The later switch wins. "--no-view-files" after "--view-files v" turns the setting off and
    // also clears the base name that was just given.
    core::ProcessSettings settings = Defaults();
    settings.generateViewFiles = 1;
    settings.freeDepthOrder = 1;
    ComposeJob job;
    ASSERT_EQ(ReadComposeArguments({"a.tif", "--view-files", "v", "--no-view-files",
                                    "--no-free-order", "-o", "o.tif"},
                                   settings, job),
              "");
    EXPECT_EQ(settings.generateViewFiles, 0);
    EXPECT_EQ(settings.freeDepthOrder, 0);
    EXPECT_EQ(job.job.viewBaseName, "");
  }
  // Each case starts with the same job flags, then adds its own. Views, travels, free order, view
  // files, size and the project path must come through unchanged. Vertical interlace ends as 1
  // although it was saved as 0. No -o is given, so --save-project alone is enough and the output
  // stays empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::ProcessSettings settings = Defaults();
    settings.productMode = c.savedMode;
    // The chained assignment sets both metric units and per-inch entry from one case value.
    settings.metricUnits = settings.lineScreenInInches = c.savedMetricPerInch;
    settings.lineScreen = settings.lineScreenY = 60;
    settings.verticalInterlace = 0;
    settings.generateViewFiles = 0;
    Args args{"a.tif",
              "--views",
              "8",
              "--forward",
              "0.5",
              "--rear",
              "0.25",
              "--free-order",
              "--view-files",
              "/tmp/views/v",
              "--width",
              "4",
              "--height",
              "3",
              "--save-project",
              "p.v3d",
              "--yes"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    ComposeJob job;
    ASSERT_EQ(ReadComposeArguments(args, settings, job), "");
    EXPECT_EQ(settings.productMode, c.mode);
    EXPECT_DOUBLE_EQ(settings.lineScreen, c.lineScreen);
    EXPECT_DOUBLE_EQ(settings.lineScreenY, c.lineScreen);
    EXPECT_EQ(settings.viewCount, 8);
    EXPECT_EQ(settings.forwardSeparation, 0.5);
    EXPECT_EQ(settings.rearSeparation, 0.25);
    EXPECT_EQ(settings.freeDepthOrder, 1);
    EXPECT_EQ(settings.generateViewFiles, 1);
    EXPECT_EQ(settings.verticalInterlace, 1);
    EXPECT_EQ(settings.outputWidth, 4);
    EXPECT_EQ(settings.outputHeight, 3);
    EXPECT_EQ(job.job.viewBaseName, "/tmp/views/v");
    EXPECT_EQ(job.saveProject, "p.v3d");
    EXPECT_TRUE(job.job.output.empty());
    EXPECT_TRUE(job.job.policy.answerYes);
  }
}

// "says" is matched as a substring of the returned message, so the wording around it may change.
struct RefusalCase {
  const char* name;
  Args args;
  const char* says;  // a part of the message
};

class ComposeRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Only the message is checked. What settings and job hold after a refusal is not.
TEST_P(ComposeRefusals, SayWhatIsWrong) {
  core::ProcessSettings settings = Defaults();
  ComposeJob job;
  const std::string problem = ReadComposeArguments(GetParam().args, settings, job);
  EXPECT_NE(problem.find(GetParam().says), std::string::npos) << problem;
}

// Depth takes 0 to 100 as a plain number, with no "nan", trailing text or missing value. Depth and
// parallax both set the layer's depth, so giving both counts as "given twice". Fixed depth, map
// and parallax exclude each other, as do zero lock with scaled and any two transparencies. The
// back layer of each image, and the first frame of an object standing at the back, take no
// transparency. Flags need a following file. Names may not begin with '*' or "///", the prefixes
// of separator and object row names. --horizontal and --separators are refused here with a message
// naming them as 2D settings.
INSTANTIATE_TEST_SUITE_P(
    Table, ComposeRefusals,
    ::testing::Values(
        RefusalCase{"NoLayer", {"-o", "o.tif"}, "no layer given"},
        RefusalCase{"NoOutput", {"a.tif"}, "-o or --save-project is needed"},
        RefusalCase{"DepthAbove100",
                    {"a.tif", "--depth", "100.1", "b.tif", "-o", "o.tif"},
                    "--depth takes"},
        RefusalCase{
            "DepthNegative", {"a.tif", "--depth", "-1", "b.tif", "-o", "o.tif"}, "--depth takes"},
        RefusalCase{"DepthNotANumber",
                    {"a.tif", "--depth", "nan", "b.tif", "-o", "o.tif"},
                    "--depth takes"},
        RefusalCase{"DepthTrailingText",
                    {"a.tif", "--depth", "5%", "b.tif", "-o", "o.tif"},
                    "--depth takes"},
        RefusalCase{"DepthMissing", {"a.tif", "--depth"}, "--depth takes"},
        RefusalCase{"DepthTwice",
                    {"a.tif", "--depth", "1", "--depth", "2", "b.tif", "-o", "o.tif"},
                    "given twice"},
        RefusalCase{"ParallaxBeyondFront",
                    {"a.tif", "--parallax", "1.5", "b.tif", "-o", "o.tif"},
                    "--parallax takes a shift from -1 (rear) to 1 (front)"},
        RefusalCase{
            "ParallaxWithoutTravel",
            {"a.tif", "--parallax", "0", "b.tif", "--forward", "0", "--rear", "0", "-o", "o.tif"},
            "--parallax needs a forward or rear travel above 0"},
        RefusalCase{"ParallaxNotANumber",
                    {"a.tif", "--parallax", "x", "b.tif", "-o", "o.tif"},
                    "--parallax takes"},
        RefusalCase{"DepthAndParallax",
                    {"a.tif", "--depth", "1", "--parallax", "0", "b.tif", "-o", "o.tif"},
                    "given twice"},
        RefusalCase{"ParallaxAndMap",
                    {"a.tif", "--parallax", "0", "--depth-map", "b.tif", "-o", "o.tif"},
                    "exclude each other"},
        RefusalCase{"FixedAndMap",
                    {"a.tif", "--depth", "10", "--depth-map", "b.tif", "-o", "o.tif"},
                    "exclude each other"},
        RefusalCase{"ZeroLockAndScaled",
                    {"a.tif", "--zero-lock", "--scaled", "1:2", "b.tif", "-o", "o.tif"},
                    "exclude each other"},
        RefusalCase{"TwoTransparencies",
                    {"a.tif", "--mask", "--key", "00FF00", "b.tif", "-o", "o.tif"},
                    "exclude each other"},
        RefusalCase{"VariationWithoutKey",
                    {"a.tif", "--alpha", "--variation", "b.tif", "-o", "o.tif"},
                    "--variation needs --key"},
        RefusalCase{"InvertWithKey",
                    {"a.tif", "--invert", "--key", "000000", "b.tif", "-o", "o.tif"},
                    "--invert needs --mask or --alpha"},
        RefusalCase{"VariableAlone",
                    {"a.tif", "--variable", "b.tif", "-o", "o.tif"},
                    "--variable needs --mask or --alpha"},
        RefusalCase{
            "KeyNotHex", {"a.tif", "--key", "GG0000", "b.tif", "-o", "o.tif"}, "--key takes"},
        RefusalCase{"KeyInkAbove255",
                    {"a.tif", "--key", "1,2,3,256", "b.tif", "-o", "o.tif"},
                    "--key takes"},
        RefusalCase{
            "KeyThreeInks", {"a.tif", "--key", "1,2,3", "b.tif", "-o", "o.tif"}, "--key takes"},
        RefusalCase{"KeyTrailingComma",
                    {"a.tif", "--key", "1,2,3,4,", "b.tif", "-o", "o.tif"},
                    "--key takes"},
        RefusalCase{"ScaledOneValue",
                    {"a.tif", "--scaled", "20", "b.tif", "-o", "o.tif"},
                    "--scaled takes"},
        RefusalCase{"ScaledAbove100",
                    {"a.tif", "--scaled", "20:101", "b.tif", "-o", "o.tif"},
                    "--scaled takes"},
        RefusalCase{"BackLayerTransparency", {"--mask", "a.tif", "-o", "o.tif"}, "back layer"},
        RefusalCase{"SecondImageBackLayer",
                    {"a.tif", "--new-image", "--alpha", "b.tif", "-o", "o.tif"},
                    "back layer"},
        RefusalCase{"BackObjectFrame",
                    {"--anim", "--key", "000000", "f.tif", "--end-anim", "-o", "o.tif"},
                    "back layer"},
        RefusalCase{"FlagsBeforeNothing",
                    {"a.tif", "--depth", "10", "-o", "o.tif"},
                    "must come before the file"},
        RefusalCase{"FlagsBeforeSeparator",
                    {"a.tif", "--alpha", "--new-image", "b.tif", "-o", "o.tif"},
                    "not --new-image"},
        RefusalCase{"EmptyImageFirst",
                    {"--new-image", "a.tif", "-o", "o.tif"},
                    "--new-image must follow a layer"},
        RefusalCase{"TwoSeparators",
                    {"a.tif", "--new-image", "--new-image", "b.tif", "-o", "o.tif"},
                    "--new-image must follow a layer"},
        RefusalCase{"SeparatorLast",
                    {"a.tif", "--new-image", "-o", "o.tif"},
                    "--new-image must be followed by a layer"},
        RefusalCase{
            "SeparatorInObject", {"a.tif", "--anim", "f.tif", "--new-image"}, "inside --anim"},
        RefusalCase{"ObjectWithoutFrames",
                    {"a.tif", "--anim", "--end-anim", "-o", "o.tif"},
                    "at least one frame"},
        RefusalCase{
            "ObjectNotEnded", {"a.tif", "--anim", "f.tif", "-o", "o.tif"}, "needs its --end-anim"},
        RefusalCase{"EndWithoutObject",
                    {"a.tif", "--end-anim", "-o", "o.tif"},
                    "--end-anim without --anim"},
        RefusalCase{"ObjectInObject", {"a.tif", "--anim", "--anim"}, "frames cannot hold frames"},
        RefusalCase{"OneView", {"a.tif", "--views", "1", "-o", "o.tif"}, "--views takes"},
        RefusalCase{
            "NegativeForward", {"a.tif", "--forward", "-0.5", "-o", "o.tif"}, "--forward takes"},
        RefusalCase{"RearNotANumber", {"a.tif", "--rear", "x", "-o", "o.tif"}, "--rear takes"},
        RefusalCase{"Horizontal", {"a.tif", "--horizontal", "-o", "o.tif"}, "setting of 2D jobs"},
        RefusalCase{
            "Separators", {"a.tif", "--separators", "3", "-o", "o.tif"}, "setting of 2D jobs"},
        RefusalCase{"BadLineScreen",
                    {"a.tif", "--lpi", "x", "-o", "o.tif"},
                    "bad or missing value for --lpi"},
        RefusalCase{
            "BadCrop", {"a.tif", "--crop", "7", "-o", "o.tif"}, "bad or missing value for --crop"},
        RefusalCase{
            "EmptyViewBase", {"a.tif", "--view-files", "", "-o", "o.tif"}, "--view-files takes"},
        RefusalCase{
            "NameReadAsSeparator", {"a.tif", "*b.tif", "-o", "o.tif"}, "cannot begin with '*'"},
        RefusalCase{"NameReadAsObject", {"///a.tif", "-o", "o.tif"}, "cannot begin with '*'"},
        RefusalCase{"UnknownFlag", {"a.tif", "--bogus", "-o", "o.tif"}, "unknown flag --bogus"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexa::cli
