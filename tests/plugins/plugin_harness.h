// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a built format plug-in the way the program does (dlopen by path, the
// C entry points by name) and decodes what it returns, so the tests check
// the real shared objects through their real interface.
#pragma once

#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plugins/plugin_abi.h"

namespace vexa::testing {

inline std::string SamplePath(const std::string& relative) {
  return std::string(VEXA_SAMPLES_DIR) + "/" + relative;
}

/// Header facts from GetFileInformation.
struct PluginInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t colourModel = 0;
};

/// A decoded packed bitmap, copied out of the plug-in's block.
struct PluginBitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitCount = 0;
  std::vector<std::uint32_t> palette;  // entries as stored: 0x00RRGGBB from bytes B,G,R,0
  std::vector<std::uint8_t> rows;      // bottom row first, rows padded to 4 bytes
  std::size_t stride = 0;

  /// Bytes of the pixel at (x, y) with y counted from the top of the picture.
  const std::uint8_t* PixelTopDown(int x, int y) const {
    return rows.data() + static_cast<std::size_t>(height - 1 - y) * stride +
           static_cast<std::size_t>(x) * (bitCount / 8);
  }
  /// Palette index at (x, y) top-down for 1, 4 and 8 bits.
  int IndexTopDown(int x, int y) const {
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    switch (bitCount) {
      case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
      case 4: return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 15;
      default: return row[x];
    }
  }
  /// The colour at (x, y) top-down as 0x00RRGGBB for palette and 24/32-bit RGB.
  std::uint32_t RgbTopDown(int x, int y) const {
    if (bitCount <= 8) return palette.at(static_cast<std::size_t>(IndexTopDown(x, y)));
    const std::uint8_t* p = PixelTopDown(x, y);
    return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
  }
};

class Plugin {
 public:
  explicit Plugin(const std::string& stem) {
    std::string path = std::string(VEXA_BIN_DIR) + "/" + stem + ".so";
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      ADD_FAILURE() << "cannot load " << path << ": " << ::dlerror();
      return;
    }
    getInfo_ = reinterpret_cast<GetFileInformationFn>(::dlsym(handle_, "GetFileInformation"));
    read_ = reinterpret_cast<ReadGraphicFileFn>(::dlsym(handle_, "ReadGraphicFile"));
    free_ = reinterpret_cast<FreeBlockFn>(::dlsym(handle_, "FreeBlock"));
    write_ = reinterpret_cast<WriteTIFFFileFn>(::dlsym(handle_, "WriteTIFFFile"));
    EXPECT_TRUE(getInfo_ && read_ && free_) << stem << " lacks an entry point";
  }
  ~Plugin() {
    if (handle_) ::dlclose(handle_);
  }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  bool Loaded() const { return getInfo_ && read_ && free_; }
  WriteTIFFFileFn Writer() const { return write_; }
  FreeBlockFn Freer() const { return free_; }

  /// nullptr-equivalent (false) when the plug-in returned no block.
  bool Info(const std::string& path, PluginInfo& info) const {
    void* block = getInfo_(path.c_str());
    if (!block) return false;
    const auto* b = static_cast<const std::uint8_t*>(block);
    std::memcpy(&info.width, b + kInfoOffsetWidth, 4);
    std::memcpy(&info.height, b + kInfoOffsetHeight, 4);
    std::memcpy(&info.bitCount, b + kInfoOffsetBitCount, 2);
    std::memcpy(&info.colourModel, b + kInfoOffsetColourModel, 4);
    free_(block);
    return true;
  }

  bool Read(const std::string& path, PluginBitmap& bitmap) const {
    void* block = read_(path.c_str());
    if (!block) return false;
    bitmap = Decode(static_cast<const std::uint8_t*>(block));
    free_(block);
    return true;
  }

  static PluginBitmap Decode(const std::uint8_t* b) {
    PluginBitmap bitmap;
    std::uint32_t headerSize, coloursUsed;
    std::memcpy(&headerSize, b, 4);
    std::memcpy(&bitmap.width, b + kDibOffsetWidth, 4);
    std::memcpy(&bitmap.height, b + kDibOffsetHeight, 4);
    std::memcpy(&bitmap.bitCount, b + kDibOffsetBitCount, 2);
    std::memcpy(&coloursUsed, b + kDibOffsetColoursUsed, 4);
    EXPECT_EQ(headerSize, 40u);
    const std::uint8_t* pal = b + headerSize;
    for (std::uint32_t i = 0; i < coloursUsed; ++i) {
      bitmap.palette.push_back((std::uint32_t(pal[4 * i + 2]) << 16) |
                               (std::uint32_t(pal[4 * i + 1]) << 8) | pal[4 * i]);
    }
    bitmap.stride = ((static_cast<std::size_t>(bitmap.width) * bitmap.bitCount + 31) / 32) * 4;
    const std::uint8_t* rows = pal + 4 * coloursUsed;
    bitmap.rows.assign(rows, rows + bitmap.stride * static_cast<std::size_t>(bitmap.height));
    return bitmap;
  }

 private:
  void* handle_ = nullptr;
  GetFileInformationFn getInfo_ = nullptr;
  ReadGraphicFileFn read_ = nullptr;
  FreeBlockFn free_ = nullptr;
  WriteTIFFFileFn write_ = nullptr;
};

/// A file written for one test from bytes built in it, removed afterwards.
class TempFile {
 public:
  TempFile(const std::vector<std::uint8_t>& bytes, const std::string& extension) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = ::testing::TempDir() + "vexa_" + name + "_" + std::to_string(::getpid()) + "_" +
            std::to_string(counter_++) + extension;
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

/// The header facts of a sample agree with the bitmap read from it and with
/// the size and depth the test expects.
inline void ExpectHeaderFactsMatchBitmap(const Plugin& plugin, const std::string& path, int width,
                                         int height, int bits) {
  ASSERT_TRUE(plugin.Loaded());
  PluginInfo info;
  ASSERT_TRUE(plugin.Info(path, info));
  PluginBitmap bitmap;
  ASSERT_TRUE(plugin.Read(path, bitmap));
  EXPECT_EQ(info.width, width);
  EXPECT_EQ(info.height, height);
  EXPECT_EQ(info.bitCount, bits);
  EXPECT_NE(info.colourModel, std::uint32_t(kColourModelCmyk));
  EXPECT_EQ(bitmap.width, width);
  EXPECT_EQ(bitmap.height, height);
  EXPECT_EQ(bitmap.bitCount, info.bitCount);
  EXPECT_EQ(bitmap.palette.size(), bits <= 8 ? std::size_t(1) << bits : 0);
}

}  // namespace vexa::testing
