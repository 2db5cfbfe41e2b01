// SPDX-License-Identifier: GPL-3.0-or-later
// "Choose how to crop the image": the thumbnail clicked places the input as
// the job needs it, the thumbnails show what that placement reads, and the
// fill colour can be changed from the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "app/job_dialogs/crop_chooser_dialog.h"
#include "app/job_dialogs/qt_job_dialogs.h"
#include "app/ui/layout.h"
#include "tests/app/modal_window.h"
#include "app/ui/layout_ids.h"
#include "core/input_preparation.h"
#include "image/format_plugins.h"
#include "platform/qt/qt_platform.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::app {
namespace {

using image::PackedColour;
using image::RasterImage;

bool HaveTiffPlugin() {
  return std::ifstream(std::string(VEXA_BIN_DIR) + "/ixtif32.so").good();
}

// Blocks of 10 × 10 pixels in distinct colours, none of them near the fill
// colours the tests use (their blue byte stays in 100..150).
PackedColour BlockPixel(int x, int y) {
  return image::PackRgb(static_cast<std::uint8_t>(30 * ((x / 10) % 8)),
                        static_cast<std::uint8_t>(30 * ((y / 10) % 8)),
                        static_cast<std::uint8_t>(100 + 10 * ((x / 10 + y / 10) % 5)));
}

bool Near(QRgb shown, PackedColour expected, int tolerance) {
  return std::abs(qRed(shown) - static_cast<int>(expected & 0xFF)) <= tolerance &&
         std::abs(qGreen(shown) - static_cast<int>((expected >> 8) & 0xFF)) <= tolerance &&
         std::abs(qBlue(shown) - static_cast<int>((expected >> 16) & 0xFF)) <= tolerance;
}

class CropChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTiffPlugin()) GTEST_SKIP() << "ixtif32.so is not built";
  }

  // A picture as the job hands it over: header read, and for the window
  // itself loaded, locked and with placement on.
  RasterImage Picture(int width, int height, bool load) {
    const std::string name = folder_.File("in" + std::to_string(count_++) + ".tif");
    testing::WriteRgbTiff(name, width, height, BlockPixel);
    RasterImage picture;
    picture.fileName = name;
    EXPECT_EQ(picture.ReadHeader(plugins_), 0);
    if (load) {
      EXPECT_EQ(picture.LoadPicture(plugins_), 0);
      picture.Lock();
      picture.placedWidth = picture.width;
      picture.placedHeight = picture.height;
      picture.placementOn = 1;
    }
    return picture;
  }

  // Runs `act` on the modal window once an exec() loop turns. The timer dies
  // with the test, so an action never lands in another test's window.
  void WhenModal(std::function<void(QWidget*)> act) {
    test_windows::WhenModal([this, act](QWidget* window) {
      acted_ = true;
      act(window);
    });
  }

  testing::TempFolder folder_;
  platform::ScriptedPlatform platform_;
  image::FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
  bool acted_ = false;
  int count_ = 0;
};

QPushButton* Thumb(QWidget* root, int option) {
  return platform::RequireControl<QPushButton>(root,
                                               CropChooserDialog::kFirstThumbnailId + option - 1);
}

// ---- The clicked thumbnail places the picture ---------------------------------------

struct PlacementCase {
  const char* name;
  int width, height;  // at r = 4 ÷ 3
  int option;
  bool tall;
  int placedWidth, placedHeight, offsetX, offsetY, rowOffset;
};
void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

class CropChooserPlacement : public CropChooser,
                             public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(CropChooserPlacement, TheClickedThumbnailPlacesThePicture) {
  const PlacementCase& c = GetParam();
  RasterImage input = Picture(c.width, c.height, false);
  QtJobDialogs dialogs(platform_, platform::Owner{});
  WhenModal([&](QWidget* window) {
    EXPECT_EQ(window->windowTitle(), "Choose how to crop the image");
    // Drawing the thumbnails tried every option on a copy only.
    EXPECT_EQ(input.placedWidth, c.width);
    EXPECT_EQ(input.placedHeight, c.height);
    EXPECT_EQ(input.offsetX, 0);
    EXPECT_EQ(input.offsetY, 0);
    EXPECT_EQ(input.rowOffset, 0);
    Thumb(window, c.option)->click();
  });

  ASSERT_EQ(core::ChooseCrop(input, 4.0 / 3.0, 0x0000FF, plugins_, dialogs), 0);
  EXPECT_TRUE(acted_);
  EXPECT_EQ(input.placementOn, 1u);
  EXPECT_EQ(input.placedWidth, c.placedWidth);
  EXPECT_EQ(input.placedHeight, c.placedHeight);
  EXPECT_EQ(input.offsetX, c.offsetX);
  EXPECT_EQ(input.offsetY, c.offsetY);
  EXPECT_EQ(input.rowOffset, c.rowOffset);
  EXPECT_TRUE(platform_.choices().empty());  // the window answered, not a numbered choice
}

// At r = 4/3: 81 × 50 is wider (50 × r rounds to 67 columns, 81 ÷ r to 61
// rows); 40 × 57 is narrower (57 × r rounds to 76 columns, 40 ÷ r to 30 rows).
// The odd differences (-11, -36, 27) show the halves truncated toward zero; of
// spare rows, the truncated half lies above the picture (rowOffset), the rest
// below it (offsetY).
INSTANTIATE_TEST_SUITE_P(
    Options, CropChooserPlacement,
    ::testing::Values(PlacementCase{"wide_1_fit_first", 81, 50, 1, false, 81, 61, 0, -11, 0},
                      PlacementCase{"wide_2_fit_centred", 81, 50, 2, false, 81, 61, 0, -6, -5},
                      PlacementCase{"wide_3_fit_last", 81, 50, 3, false, 81, 61, 0, 0, -11},
                      PlacementCase{"wide_4_crop_first", 81, 50, 4, false, 67, 50, 0, 0, 0},
                      PlacementCase{"wide_5_crop_centred", 81, 50, 5, false, 67, 50, 7, 0, 0},
                      PlacementCase{"wide_6_crop_last", 81, 50, 6, false, 67, 50, 14, 0, 0},
                      PlacementCase{"tall_1_fit_first", 40, 57, 1, true, 76, 57, 0, 0, 0},
                      PlacementCase{"tall_2_fit_centred", 40, 57, 2, true, 76, 57, -18, 0, 0},
                      PlacementCase{"tall_3_fit_last", 40, 57, 3, true, 76, 57, -36, 0, 0},
                      PlacementCase{"tall_4_crop_first", 40, 57, 4, true, 40, 30, 0, 0, 27},
                      PlacementCase{"tall_5_crop_centred", 40, 57, 5, true, 40, 30, 0, 14, 13},
                      PlacementCase{"tall_6_crop_last", 40, 57, 6, true, 40, 30, 0, 27, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CropChooser, CancelStopsTheJobWithThePictureUnplaced) {
  RasterImage input = Picture(81, 50, false);
  QtJobDialogs dialogs(platform_, platform::Owner{});
  WhenModal(
      [](QWidget* window) { platform::RequireControl<QPushButton>(window, kCancelId)->click(); });
  EXPECT_EQ(core::ChooseCrop(input, 4.0 / 3.0, 0x0000FF, plugins_, dialogs), 1);
  EXPECT_TRUE(acted_);
  EXPECT_EQ(input.placedWidth, 81);
  EXPECT_EQ(input.placedHeight, 50);
  EXPECT_FALSE(input.block());

  // The dialog itself: Cancel and closing the window both give nullopt.
  RasterImage picture = Picture(81, 50, true);
  core::CropOffer offer{picture, 4.0 / 3.0, false, 0x0000FF};
  std::array<std::uint32_t, 16> colours{};
  CropChooserDialog dialog(offer, platform_, colours, nullptr);
  acted_ = false;
  WhenModal([&dialog](QWidget*) { dialog.dialog()->close(); });
  EXPECT_FALSE(dialog.Run().has_value());
  EXPECT_TRUE(acted_);
}

// ---- What the thumbnails show -----------------------------------------------------

struct ShapeCase {
  const char* name;
  int width, height;
  double ratio;
  bool tall;
};
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class CropChooserThumbnails : public CropChooser,
                              public ::testing::WithParamInterface<ShapeCase> {};

// Each thumbnail must show what the engine will read once its option is
// applied: every tile pixel inside the field, away from colour edges, has
// the colour PixelAtPlaced gives at the placed point it stands for.
TEST_P(CropChooserThumbnails, ShowWhatThePlacementReads) {
  const ShapeCase& c = GetParam();
  RasterImage picture = Picture(c.width, c.height, true);
  const PackedColour fill = image::PackRgb(250, 0, 250);
  picture.fillColour = fill;
  core::CropOffer offer{picture, c.ratio, c.tall, fill};
  std::array<std::uint32_t, 16> colours{};
  CropChooserDialog dialog(offer, platform_, colours, nullptr);

  for (int option = 1; option <= 6; ++option) {
    SCOPED_TRACE(option);
    picture.placedWidth = picture.width;
    picture.placedHeight = picture.height;
    core::ApplyCropOption(picture, option, c.ratio, c.tall);
    const int w = picture.placedWidth, h = picture.placedHeight;
    const QImage tile = dialog.Thumbnail(option);
    const QRect field = dialog.FieldRect(option);
    ASSERT_FALSE(tile.isNull());
    ASSERT_FALSE(field.isEmpty());
    // The field has the output's shape within a pixel.
    EXPECT_NEAR(static_cast<double>(field.width()) / field.height(), c.ratio,
                c.ratio * 2.0 / std::min(field.width(), field.height()));
    // Outside the field the tile is left clear for the button face.
    if (field.top() > 0) {
      EXPECT_EQ(qAlpha(tile.pixel(field.center().x(), 0)), 0);
    }
    if (field.left() > 0) {
      EXPECT_EQ(qAlpha(tile.pixel(0, field.center().y())), 0);
    }

    // The placed point (x, top-down row t) is memory row h - 1 - t.
    auto read = [&](int x, int t) { return picture.PixelAtPlaced(x, h - 1 - t); };
    int compared = 0, margin = 0;
    for (int ty = field.top() + 1; ty < field.bottom(); ty += 5) {
      for (int tx = field.left() + 1; tx < field.right(); tx += 5) {
        const int x = static_cast<int>((tx - field.left() + 0.5) * w / field.width());
        const int t = static_cast<int>((ty - field.top() + 0.5) * h / field.height());
        const PackedColour expected = read(x, t);
        bool steady = true;
        for (int dy = -2; dy <= 2 && steady; dy += 4) {
          for (int dx = -2; dx <= 2 && steady; dx += 4) {
            const int nx = std::clamp(x + dx, 0, w - 1), nt = std::clamp(t + dy, 0, h - 1);
            steady = read(nx, nt) == expected;
          }
        }
        if (!steady) continue;
        ++compared;
        margin += expected == fill;
        EXPECT_TRUE(Near(tile.pixel(tx, ty), expected, 8))
            << "tile (" << tx << ", " << ty << ") placed (" << x << ", " << t << ") shows "
            << std::hex << tile.pixel(tx, ty) << " for " << expected;
      }
    }
    EXPECT_GT(compared, 200);
    // Fit options (1-3) leave a margin of the fill colour; crop options none.
    const bool fit = option <= 3;
    if (fit) {
      EXPECT_GT(margin, 20);
    } else {
      EXPECT_EQ(margin, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, CropChooserThumbnails,
                         ::testing::Values(ShapeCase{"wide", 120, 40, 1.25, false},
                                           ShapeCase{"tall", 40, 110, 1.25, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CropChooser, AChosenColourBecomesTheFillAndRedrawsTheMargins) {
  // 120 × 40 fitted centred into a square: margins above and below.
  RasterImage picture = Picture(120, 40, true);
  const PackedColour first = image::PackRgb(0, 0, 255), second = image::PackRgb(0, 255, 0);
  core::CropOffer offer{picture, 1.0, false, first};
  std::array<std::uint32_t, 16> colours{};
  colours[3] = 0x123456;
  CropChooserDialog dialog(offer, platform_, colours, nullptr);
  QWidget* root = dialog.layout();
  auto marginPixel = [&dialog] {
    const QRect field = dialog.FieldRect(2);
    return dialog.Thumbnail(2).pixel(field.center().x(), field.top() + 2);
  };
  auto swatch = [root] {
    return platform::RequireControl<QLabel>(root, CropChooserDialog::kSwatchId)
        ->palette()
        .color(QPalette::Window);
  };
  EXPECT_TRUE(Near(marginPixel(), first, 0));
  EXPECT_EQ(swatch(), platform::ColourFromPacked(first));
  EXPECT_EQ(platform::RequireControl<QPushButton>(root, CropChooserDialog::kChooseColourId)->text(),
            "&Choose Color");

  // A cancelled chooser changes nothing.
  platform_.Answer(platform::Cancelled{});
  platform::RequireControl<QPushButton>(root, CropChooserDialog::kChooseColourId)->click();
  EXPECT_EQ(offer.fill, first);
  EXPECT_TRUE(Near(marginPixel(), first, 0));

  platform_.Answer(platform::ColourAnswer{second});
  platform::RequireControl<QPushButton>(root, CropChooserDialog::kChooseColourId)->click();
  EXPECT_EQ(offer.fill, second);
  EXPECT_EQ(swatch(), platform::ColourFromPacked(second));
  for (int option = 1; option <= 3; ++option) {
    const QRect field = dialog.FieldRect(option);
    const QImage tile = dialog.Thumbnail(option);
    // Option 1 keeps its margin below the picture, 3 above it, 2 on both sides.
    const int row = option == 1 ? field.bottom() - 2 : field.top() + 2;
    EXPECT_TRUE(Near(tile.pixel(field.center().x(), row), second, 0)) << option;
  }
  // The button shows the redrawn picture, not the first one.
  QPushButton* thumb = Thumb(root, 2);
  const QImage shown = thumb->icon().pixmap(thumb->iconSize()).toImage();
  const QRect field = dialog.FieldRect(2);
  EXPECT_TRUE(Near(shown.pixel(field.center().x(), field.top() + 2), second, 0));
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
  EXPECT_EQ(colours[3], 0x123456u);  // the scripted chooser keeps the palette as it was
}

// ---- The reduced copy -------------------------------------------------------------

TEST_F(CropChooser, ReducedCopyKeepsOrientationAndShapeAndBoundsItsSize) {
  // Left half red, right half blue; the top 100 rows lighter, so a flip
  // between the bottom-up memory rows and the top-down copy shows.
  const std::string name = folder_.File("large.tif");
  testing::WriteRgbTiff(name, 1600, 400, [](int x, int y) {
    const std::uint8_t light = y < 100 ? 100 : 0;
    return x < 800 ? image::PackRgb(255, light, light) : image::PackRgb(light, light, 255);
  });
  RasterImage picture;
  picture.fileName = name;
  ASSERT_EQ(picture.LoadPicture(plugins_), 0);
  picture.Lock();

  const QImage reduced = ReducedPicture(picture, 400);
  ASSERT_EQ(reduced.size(), QSize(400, 100));
  EXPECT_EQ(reduced.pixel(10, 5), qRgb(255, 100, 100));
  EXPECT_EQ(reduced.pixel(390, 5), qRgb(100, 100, 255));
  EXPECT_EQ(reduced.pixel(10, 90), qRgb(255, 0, 0));
  EXPECT_EQ(reduced.pixel(390, 90), qRgb(0, 0, 255));
  // Row 24 of the copy stands for rows 96..99 and row 25 for 100..103.
  EXPECT_EQ(reduced.pixel(10, 24), qRgb(255, 100, 100));
  EXPECT_EQ(reduced.pixel(10, 25), qRgb(255, 0, 0));

  // A smaller bound scales both sides alike; a picture within it is copied as it is.
  EXPECT_EQ(ReducedPicture(picture, 100).size(), QSize(100, 25));
  EXPECT_EQ(ReducedPicture(picture, 5000).size(), QSize(1600, 400));
  EXPECT_TRUE(ReducedPicture(picture, 0).isNull());
  picture.Unlock();
  EXPECT_TRUE(ReducedPicture(picture, 400).isNull());

  // A tall picture is bounded by its height.
  const std::string tallName = folder_.File("tall.tif");
  testing::WriteRgbTiff(tallName, 30, 900, [](int, int y) {
    return y < 450 ? image::PackRgb(0, 200, 0) : image::PackRgb(0, 0, 200);
  });
  RasterImage tall;
  tall.fileName = tallName;
  ASSERT_EQ(tall.LoadPicture(plugins_), 0);
  tall.Lock();
  const QImage tallCopy = ReducedPicture(tall, 300);
  ASSERT_EQ(tallCopy.size(), QSize(10, 300));
  EXPECT_EQ(tallCopy.pixel(5, 10), qRgb(0, 200, 0));
  EXPECT_EQ(tallCopy.pixel(5, 290), qRgb(0, 0, 200));
}

}  // namespace
}  // namespace vexa::app
