// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/format_plugins.h"

#include <cstring>

#include "platform/messages.h"

namespace vexa::image {
namespace {

constexpr int kCannotOpenLibrary = 220;  // "Cannot open library %s"
constexpr int kFileProcessingError = 221;  // "File Processing ERROR!"

}  // namespace

// Kinds 0 to 6 map to a plug-in stem; kUnrecognised, separator and object entries give the empty
// string, which Library takes as having no plug-in.
const char* FormatPlugins::Stem(FileType type) {
  switch (type) {
    case FileType::kTiff: return "ixtif32";
    case FileType::kGif: return "ixgif32";
    case FileType::kPcx: return "ixpcx32";
    case FileType::kBmp: return "ixbmp32";
    case FileType::kTarga: return "ixtga32";
    case FileType::kPng: return "ixpng32";
    case FileType::kJpeg: return "ixjpg32";
    default: return "";
  }
}

// Loads afresh on every call. A kind without a stem returns nullptr with no message; a failed load
// is reported with the stem plus ".so" and no owner window.
std::shared_ptr<PluginLibrary> FormatPlugins::Library(FileType type) {
  const char* stem = Stem(type);
  if (!*stem) return nullptr;
  auto library = PluginLibrary::Load(programFolder_, stem);
  if (!library) {
    platform::ShowMessage(platform_, platform::Owner{}, kCannotOpenLibrary, kFileProcessingError,
                          platform::kExclamationOk, std::string(stem) + ".so");
  }
  return library;
}

std::optional<FileInformation> FormatPlugins::Information(FileType type, const std::string& path) {
  auto library = Library(type);
  // Both entry points are required before the call, because the block getFileInformation returns
  // is handed back through freeBlock.
  if (!library || !library->getFileInformation() || !library->freeBlock()) return std::nullopt;
  void* block = library->getFileInformation()(path.c_str());
  if (!block) return std::nullopt;
  // The fields are copied with memcpy from fixed offsets, which avoids unaligned reads; the bit
  // count is a 16-bit field.
  const auto* b = static_cast<const std::uint8_t*>(block);
  FileInformation info;
  std::uint16_t bits;
  std::uint32_t model;
  std::memcpy(&info.width, b + kInfoOffsetWidth, 4);
  std::memcpy(&info.height, b + kInfoOffsetHeight, 4);
  std::memcpy(&bits, b + kInfoOffsetBitCount, 2);
  std::memcpy(&model, b + kInfoOffsetColourModel, 4);
  info.bitsPerPixel = bits;
  info.isCmyk = model == kColourModelCmyk;
  // Freed only after every field has been copied out; `library` keeps the plug-in loaded until
  // then.
  library->freeBlock()(block);
  return info;
}

PixelBlock FormatPlugins::ReadPicture(FileType type, const std::string& path) {
  auto library = Library(type);
  if (!library || !library->readGraphicFile() || !library->freeBlock()) return {};
  void* block = library->readGraphicFile()(path.c_str());
  if (!block) return {};
  // The deleter holds a copy of the shared_ptr, so the library stays loaded while the block lives
  // and its own freeBlock releases it.
  return PixelBlock::Adopt(static_cast<std::uint8_t*>(block),
                           [library](std::uint8_t* p) { library->freeBlock()(p); });
}

}  // namespace vexa::image
