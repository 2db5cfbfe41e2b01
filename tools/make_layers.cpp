// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the layers of the sample 3D scene, back to front, each showing one
// way a layer can say which of its pixels are transparent:
//   back.tif                       opaque sky and ground
//   hills.png                      RGBA: the alpha channel cuts out the sky
//   tree.tif + tree-mask.tif       a grey mask: black keeps, white lets through
//   sign.tif                       pure green (00FF00) is the key colour
//   ball.tif + ball-depth.tif      a ball on magenta (FF00FF) with a depth map,
//                                  white nearest
// Usage: make_layers FOLDER [WIDTH] [HEIGHT]
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr double kPi = 3.14159265358979323846;

// `samples` 3 (RGB) or 1 (grey, black 0); `pixel` fills the samples of (x, y).
bool WriteTiff(const std::string& path, int width, int height, int samples,
               const std::function<void(int, int, std::uint8_t*)>& pixel) {
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "w"));
  if (!tif) return false;
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC,
               samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * samples);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixel(x, y, &row[static_cast<std::size_t>(x) * samples]);
    if (TIFFWriteScanline(tif.get(), row.data(), static_cast<std::uint32_t>(y), 0) < 0)
      return false;
  }
  return true;
}

// An RGBA PNG; alpha 255 is opaque.
bool WriteRgbaPng(const std::string& path, int width, int height,
                  const std::function<void(int, int, std::uint8_t*)>& pixel) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixel(x, y, &pixels[(static_cast<std::size_t>(y) * width + x) * 4]);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return written;
}

void Put(std::uint8_t* p, Rgb c) {
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

class Scene {
 public:
  Scene(int width, int height) : w_(width), h_(height) {}

  void Back(int x, int y, std::uint8_t* p) const {
    if (y > h_ * 0.75) {
      Put(p, {static_cast<std::uint8_t>(110 + (x * 7 + y * 3) % 30), 80, 50});
    } else {
      Put(p, {static_cast<std::uint8_t>(90 + 100 * y / h_),
              static_cast<std::uint8_t>(150 + 60 * y / h_), 235});
    }
  }

  void Hills(int x, int y, std::uint8_t* p) const {
    const double ridge = h_ * (0.55 + 0.08 * std::sin(x * 4 * kPi / w_));
    Put(p, {60, static_cast<std::uint8_t>(120 + 60 * ((x / 24 + y / 24) % 2)), 60});
    p[3] = y >= ridge ? 255 : 0;
  }

  bool InCrown(int x, int y) const {
    const double dx = x - w_ * 0.25, dy = y - h_ * 0.42, r = h_ * 0.16;
    return dx * dx + dy * dy < r * r;
  }
  bool InTree(int x, int y) const {
    return InCrown(x, y) || (std::abs(x - w_ * 0.25) < w_ * 0.02 && y > h_ * 0.42 && y < h_ * 0.8);
  }
  void Tree(int x, int y, std::uint8_t* p) const {
    // What the mask hides is painted a loud grey, so a mask ignored shows.
    if (!InTree(x, y)) return Put(p, {128, 128, 128});
    Put(p, InCrown(x, y) ? Rgb{20, static_cast<std::uint8_t>(90 + (x + y) % 40), 30}
                         : Rgb{100, 60, 30});
  }
  void TreeMask(int x, int y, std::uint8_t* p) const { p[0] = InTree(x, y) ? 0 : 255; }

  void Sign(int x, int y, std::uint8_t* p) const {
    const bool board = x > w_ * 0.45 && x < w_ * 0.6 && y > h_ * 0.55 && y < h_ * 0.68;
    const bool post = std::abs(x - w_ * 0.525) < w_ * 0.01 && y >= h_ * 0.68 && y < h_ * 0.88;
    if (board) return Put(p, (x / 8 + y / 8) % 2 ? Rgb{230, 30, 30} : Rgb{250, 250, 250});
    Put(p, post ? Rgb{90, 70, 50} : Rgb{0, 255, 0});
  }

  // Distance from the ball's centre over its radius.
  double BallRadius(int x, int y) const {
    const double dx = x - w_ * 0.75, dy = y - h_ * 0.35, r = h_ * 0.15;
    return std::sqrt(dx * dx + dy * dy) / r;
  }
  void Ball(int x, int y, std::uint8_t* p) const {
    const double d = BallRadius(x, y);
    if (d >= 1) return Put(p, {255, 0, 255});
    const double shade = std::sqrt(1 - d * d);
    Put(p,
        {static_cast<std::uint8_t>(120 + 130 * shade), static_cast<std::uint8_t>(40 * shade), 30});
  }
  // White nearest: the ball's centre bulges towards the viewer.
  void BallDepth(int x, int y, std::uint8_t* p) const {
    const double d = BallRadius(x, y);
    p[0] = d >= 1 ? 0 : static_cast<std::uint8_t>(std::lround(128 + 127 * std::sqrt(1 - d * d)));
  }

 private:
  int w_, h_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_layers FOLDER [WIDTH] [HEIGHT]\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const int width = argc > 2 ? std::atoi(argv[2]) : 480;
  const int height = argc > 3 ? std::atoi(argv[3]) : 360;
  if (width < 1 || height < 1) return 2;
  const Scene s(width, height);
  // Each layer's pixel function, bound to the scene.
  auto of = [&s](void (Scene::*f)(int, int, std::uint8_t*) const) {
    return [&s, f](int x, int y, std::uint8_t* p) { (s.*f)(x, y, p); };
  };
  struct Layer {
    const char* name;
    bool written;
  };
  const Layer layers[] = {
      {"back.tif", WriteTiff(folder + "back.tif", width, height, 3, of(&Scene::Back))},
      {"hills.png", WriteRgbaPng(folder + "hills.png", width, height, of(&Scene::Hills))},
      {"tree.tif", WriteTiff(folder + "tree.tif", width, height, 3, of(&Scene::Tree))},
      {"tree-mask.tif",
       WriteTiff(folder + "tree-mask.tif", width, height, 1, of(&Scene::TreeMask))},
      {"sign.tif", WriteTiff(folder + "sign.tif", width, height, 3, of(&Scene::Sign))},
      {"ball.tif", WriteTiff(folder + "ball.tif", width, height, 3, of(&Scene::Ball))},
      {"ball-depth.tif",
       WriteTiff(folder + "ball-depth.tif", width, height, 1, of(&Scene::BallDepth))},
  };
  for (const Layer& layer : layers) {
    if (!layer.written) {
      std::fprintf(stderr, "make_layers: cannot write %s%s\n", folder.c_str(), layer.name);
      return 1;
    }
  }
  return 0;
}
