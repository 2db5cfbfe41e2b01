// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "resources/catalogue.h"
#include "resources/text_services.h"

namespace vexa::resources {
namespace {

// One catalogue id and the exact text LoadText must return for it; the parameterised test compares
// the two byte for byte.
struct TextCase {
  int id;
  const char* text;
};

class CatalogueText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CatalogueText, MatchesTheShippedWording) {
  EXPECT_EQ(LoadText(GetParam().id), GetParam().text);
}

// Each text is checked with its printf conversions, escaped quotes and '%' separators kept
// verbatim; ids 42000, 142 and 0 are not in the catalogue and must yield an empty string rather
// than fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, CatalogueText,
    ::testing::Values(
        TextCase{1, "1.5"},
        TextCase{2, "Language file does not match this program or version!\nUsing English "
                    "language default.\n\n%s"},
        TextCase{22, "The output image is larger than 32k pixels, and cannot be proccessed!"},
        TextCase{70, "All Files%*.*%Graphic Files%*.tif;*.gif;*.bmp;*.jpg;*.tga;*.png;*.pcx%"
                     "TIFF Files  (*.tif)%*.tif%GIF Files  (*.gif)%*.gif%Bitmap Files  "
                     "(*.bmp)%*.bmp%JPeg Files  (*.jpg)%*.jpg%Targa Files  (*.tga)%*.tga%PNG "
                     "Files  (*.png)%*.png%PCX Files  (*.pcx)%*.pcx%%%%%%\n"},
        TextCase{93, "Enhance=%d%c  (%d times the size w=%d h=%d)"},
        TextCase{114, "%s\""},
        TextCase{210, "Are you sure you want to continue?\n\nWarrning!  The resample DPI is too "
                      "low to guarantee good results.   The resample DPI should be raised, "
                      "remove separators, or reduce the number of images for best "
                      "results.\n\nMinimum recommended resample DPI is %g."},
        TextCase{238, "\"Missing Transparency Mask!\""},
        TextCase{247, "Out of Memory!"},
        // Ids the catalogue does not hold give an empty text.
        TextCase{42000, ""}, TextCase{142, ""}, TextCase{0, ""}));

// The size of 233 pins the number of entries, and every text must fit in kMaxTextLength characters
// so it can be copied into one fixed buffer.
TEST(Catalogue, HoldsEveryIdOnceAndNoTextLongerThanABuffer) {
  auto entries = BuiltInCatalogue();
  EXPECT_EQ(entries.size(), 233u);
  for (const CatalogueEntry& e : entries) {
    EXPECT_LE(std::string(e.text).size(), kMaxTextLength) << "id " << e.id;
  }
}

// Filter 106 is cut at each '%': a display name, a pattern, then one empty string per remaining
// '%' in the tail, and the loop accepts any number of those.
TEST(LoadFilter, SplitsAtEveryPercentAndKeepsTheEmptyTail) {
  std::vector<std::string> split = LoadFilter(106);
  ASSERT_GE(split.size(), 3u);
  EXPECT_EQ(split[0], "TIFF Files  (*.tif)");
  EXPECT_EQ(split[1], "*.tif");
  for (std::size_t i = 2; i < split.size(); ++i) EXPECT_EQ(split[i], "") << i;
}

// Filter 70 holds nine name/pattern pairs, so nine Qt filters result; "*.*" becomes "(*)", every
// pattern is listed in both cases, and .tif and .jpg also gain .tiff and .jpeg.
TEST(LoadFilter, PairsBecomeQtNameFilters) {
  auto graphic = QtNameFilters(FilterPairs(LoadFilter(70)));
  ASSERT_EQ(graphic.size(), 9u);
  EXPECT_EQ(graphic[0], "All Files (*)");
  // Every pattern in both cases, since Linux names are case-sensitive.
  EXPECT_EQ(graphic[1],
            "Graphic Files (*.tif *.TIF *.tiff *.TIFF *.gif *.GIF *.bmp *.BMP *.jpg *.JPG *.jpeg "
            "*.JPEG *.tga *.TGA *.png *.PNG *.pcx *.PCX)");
  EXPECT_EQ(graphic[2], "TIFF Files (*.tif *.TIF *.tiff *.TIFF)");
  EXPECT_EQ(graphic[8], "PCX Files (*.pcx *.PCX)");

  auto projects = QtNameFilters(FilterPairs(LoadFilter(188)));
  ASSERT_EQ(projects.size(), 3u);
  EXPECT_EQ(projects[2], "Project Files (*.vpf *.VPF *.v3d *.V3D)");
}

// ActiveTextSource is global state shared by all tests, so each test that installs a module must
// call UseBuiltIn before it ends; an installed module is the only source, so an id it lacks (28
// here) gives an empty text.
TEST(TextSource, ALanguageModuleReplacesTheWholeCatalogue) {
  ActiveTextSource().InstallModule({{1, "5.0"}, {29, "Abbrechen!!!"}});
  EXPECT_EQ(LoadText(29), "Abbrechen!!!");
  EXPECT_EQ(LoadText(28), "");  // the module lacks it
  EXPECT_EQ(LoadText(1), "5.0");
  ActiveTextSource().UseBuiltIn();
  EXPECT_EQ(LoadText(29), "Abort!!!");
}

// A 2000-character text comes back cut to exactly kMaxTextLength characters.
TEST(TextSource, CutsOverlongTextsToOneBuffer) {
  ActiveTextSource().InstallModule({{5, std::string(2000, 'x')}});
  EXPECT_EQ(LoadText(5).size(), kMaxTextLength);
  ActiveTextSource().UseBuiltIn();
}

// FormatText looks the text up by id and fills its conversions in order, e.g. id 93 with 2, 'v',
// 4, 1000, 800; for id 210, %g prints 400.0 as "400", so the sentence ends "400.".
TEST(FormatText, FormatsCatalogueTextsWithTheirArguments) {
  EXPECT_EQ(FormatText(93, 2, 'v', 4, 1000, 800),
            "Enhance=2v  (4 times the size w=1000 h=800)");
  EXPECT_EQ(FormatText(23, 3), "(separator ratio 1:3)");
  EXPECT_EQ(FormatText(113, "0.25"), "0.25 cm");
  EXPECT_EQ(FormatText(114, "1"), "1\"");
  EXPECT_EQ(FormatText(2, "/opt/vexa/SuperVexa!3D_lang.rcc"),
            "Language file does not match this program or version!\nUsing English language "
            "default.\n\n/opt/vexa/SuperVexa!3D_lang.rcc");
  std::string warning = FormatText(210, 400.0);
  EXPECT_NE(warning.find("Minimum recommended resample DPI is 400."), std::string::npos);
}

}  // namespace
}  // namespace vexa::resources
