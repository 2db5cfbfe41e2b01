// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/file_type.h"

#include <cctype>

namespace vexa::image {
namespace {

// Compares the last tail.size() characters of name, upper-cased, with tail, so tail must be
// written in upper case; a name shorter than tail never matches.
bool EndsWithIgnoringCase(std::string_view name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  std::string_view end = name.substr(name.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(end[i])) != tail[i]) return false;
  }
  return true;
}

}  // namespace

FileType FileTypeOf(std::string_view name) {
  if (!name.empty() && name.front() == '*') return FileType::kSeparatorEntry;
  // An absolute Linux path starts with one "/": objects are marked by three.
  if (name.substr(0, 3) == "///") return FileType::kObjectEntry;
  // The table's order matches FileType values 0 to 6, so index i casts straight to its kind:
  // ".PNG" at index 5 gives kPng.
  static constexpr std::string_view kExtensions[] = {".TIF", ".GIF", ".PCX", ".BMP",
                                                     ".TGA", ".PNG", ".JPG"};
  for (std::size_t i = 0; i < std::size(kExtensions); ++i) {
    if (EndsWithIgnoringCase(name, kExtensions[i])) return static_cast<FileType>(i);
  }
  // "a.TIFF" does not end in ".TIF", so the four-letter spellings need their own checks after the
  // table.
  if (EndsWithIgnoringCase(name, ".TIFF")) return FileType::kTiff;
  if (EndsWithIgnoringCase(name, ".JPEG")) return FileType::kJpeg;
  return FileType::kUnrecognised;
}

}  // namespace vexa::image
