// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace vexa::image {

/// The kind of an image-list row, decided from its name.
enum class FileType : std::uint32_t {
  kTiff = 0,
  kGif = 1,
  kPcx = 2,
  kBmp = 3,
  kTarga = 4,
  kPng = 5,
  kJpeg = 6,
  kUnrecognised = 7,
  kSeparatorEntry = 8,  ///< a row whose name begins with "*"
  kObjectEntry = 9,     ///< a 3D animation object row, beginning with "///"
};

/// The kind of a name: "*" starts a separator entry, "///" a 3D object entry;
/// otherwise the extension, ignoring case: .tif .gif .pcx .bmp .tga .png .jpg,
/// and the longer .tiff and .jpeg, which name the same formats.
FileType FileTypeOf(std::string_view name);

}  // namespace vexa::image
