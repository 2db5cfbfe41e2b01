// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the plug-in for a file kind and asking it for a header or a picture.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/file_type.h"
#include "image/pixel_block.h"
#include "image/plugin_library.h"
#include "platform/platform.h"

namespace vexa::image {

/// Header facts as a plug-in reports them.
struct FileInformation {
  std::int32_t width = 0;
  std::int32_t height = 0;
  int bitsPerPixel = 0;
  bool isCmyk = false;
};

/// The plug-ins of the running program. Libraries are loaded for each use
/// and let go right after, as a plug-in replaced on disk must be picked up.
class FormatPlugins {
 public:
  FormatPlugins(platform::Platform& platform, std::string programFolder)
      : platform_(platform), programFolder_(std::move(programFolder)) {}

  /// The library stem of a file kind ("ixtif32"); empty for kinds without one.
  static const char* Stem(FileType type);

  /// Loads the library of `type`. When neither the program's folder nor the
  /// search path has it: "Cannot open library %s" / "File Processing ERROR!"
  /// (warning icon) and nullptr.
  std::shared_ptr<PluginLibrary> Library(FileType type);

  /// The header of a file through its plug-in; nullopt when the library, its
  /// entry point or the information is missing.
  std::optional<FileInformation> Information(FileType type, const std::string& path);

  /// The picture of a file as a bottom-up packed bitmap; empty when unreadable.
  /// The block keeps its library loaded until it is freed, so it is always
  /// freed by the code that allocated it.
  PixelBlock ReadPicture(FileType type, const std::string& path);

  platform::Platform& platform() { return platform_; }
  const std::string& programFolder() const { return programFolder_; }

 private:
  platform::Platform& platform_;
  std::string programFolder_;
};

}  // namespace vexa::image
