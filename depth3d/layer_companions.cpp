// SPDX-License-Identifier: GPL-3.0-or-later
#include "depth3d/layer_companions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"

namespace vexa::depth3d {

namespace {

constexpr int kMaskSizeWarning = 230;    // "Size of Mask file does not match image ..."
constexpr int kMaskCaption = 231;        // "Mask File Warning!"
constexpr int kDepthSizeWarning = 232;   // "Size of Depth file does not match image ..."
constexpr int kDepthCaption = 233;       // "Depth File Warning!"
constexpr int kDepthBitsWarning = 234;   // "Depth file is not 8 bits deep ..."
constexpr int kNoDepthMap = 235;         // "... switching to fixed depth.\n\n%s"
constexpr int kNoDepthMapCaption = 236;  // "Missing Depth Map!"
constexpr int kNoMask = 237;             // "File does not have a mask, switching ..."
constexpr int kNoMaskCaption = 238;      // "\"Missing Transparency Mask!\""
constexpr int kNoAlpha = 239;            // "File does not have an alpha channel, switching ..."
constexpr int kNoAlphaCaption = 240;     // "Missing alpha channel!"
constexpr int kMaskBitsWarning = 271;    // "Mask file is not 1, 4 or 8 bits deep ..."

constexpr std::array<const char*, 7> kExtensions = {".TIF", ".GIF", ".PCX", ".BMP",
                                                    ".TGA", ".PNG", ".JPG"};

// The name without its extension; a dot inside a folder name is not one.
std::string Stem(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return name;
  return name.substr(0, dot);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file's identity when it is a regular file that can be opened for
// reading. A named pipe or a device is no picture, and opening one without
// O_NONBLOCK could wait for a writer for ever.
bool ReadableFile(const std::string& name, std::pair<dev_t, ino_t>& id) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  id = {st.st_dev, st.st_ino};
  return regular;
}

enum class Kind { kMask, kDepth };

// The first companion of this kind that fits the row, or none.
std::unique_ptr<image::RasterImage> FindCompanion(platform::Platform& platform,
                                                  platform::Owner owner,
                                                  image::FormatPlugins& plugins,
                                                  const image::RasterImage& row, Kind kind) {
  const std::string base = Stem(row.fileName) + (kind == Kind::kMask ? "-mask" : "-depth");
  std::vector<std::pair<dev_t, ino_t>> tried;
  for (const char* extension : kExtensions) {
    // Linux names are case-sensitive: each extension as listed, then in lower
    // case, so "photo-mask.png" is found as well as "photo-mask.PNG".
    for (const std::string& ext : {std::string(extension), Lower(extension)}) {
      const std::string name = base + ext;
      std::pair<dev_t, ino_t> id;
      if (!ReadableFile(name, id)) continue;
      // On a file system that ignores case both spellings are one file:
      // warn about it once.
      bool seen = false;
      for (const auto& t : tried) seen = seen || t == id;
      if (seen) continue;
      tried.push_back(id);

      auto slot = std::make_unique<image::RasterImage>(row.fillColour);
      slot->fileName = name;
      // A file that is no readable picture is passed over without a word.
      if (slot->ReadHeader(plugins) != 0 || slot->failed) continue;
      if (slot->width != row.width || slot->height != row.height) {
        platform::ShowMessage(platform, owner,
                              kind == Kind::kMask ? kMaskSizeWarning : kDepthSizeWarning,
                              kind == Kind::kMask ? kMaskCaption : kDepthCaption,
                              platform::kExclamationOk, row.fileName, name);
        continue;
      }
      if (kind == Kind::kDepth && slot->bitsPerPixel != 8) {
        platform::ShowMessage(platform, owner, kDepthBitsWarning, kDepthCaption,
                              platform::kExclamationOk, row.fileName, name);
        continue;
      }
      // A mask value is defined for 1, 4 and 8 bits only; a deeper picture is
      // refused the way a depth map of the wrong depth is.
      if (kind == Kind::kMask && slot->bitsPerPixel != 1 && slot->bitsPerPixel != 4 &&
          slot->bitsPerPixel != 8) {
        platform::ShowMessage(platform, owner, kMaskBitsWarning, kMaskCaption,
                              platform::kExclamationOk, row.fileName, name);
        continue;
      }
      return slot;
    }
  }
  return nullptr;
}

}  // namespace

void FindLayerCompanions(platform::Platform& platform, platform::Owner owner,
                         image::FormatPlugins& plugins, image::RasterImage& row) {
  row.maskImage = FindCompanion(platform, owner, plugins, row, Kind::kMask);
  row.depthImage = FindCompanion(platform, owner, plugins, row, Kind::kDepth);
  const bool mask = row.maskImage != nullptr;
  const bool depthMap = row.depthImage != nullptr;
  const bool alpha = row.hasExtraChannel != 0;
  // A mode no version has written (a project edited by hand) is settled
  // afresh, as for a new row.
  if (row.depthMode > 2) row.depthMode = 0;
  if (row.transparencyMode > 3) row.transparencyMode = 0;

  if (row.depthMode == 0) {
    row.depthMode = depthMap ? 2 : 1;
  } else if (row.depthMode == 2 && !depthMap) {
    platform::ShowMessage(platform, owner, kNoDepthMap, kNoDepthMapCaption,
                          platform::kExclamationOk, row.fileName);
    row.depthMode = 1;
  }

  if (row.transparencyMode == 0) {
    row.transparencyMode = mask ? 1 : alpha ? 2 : 3;
  } else if (row.transparencyMode == 1 && !mask) {
    platform::ShowMessage(platform, owner, kNoMask, kNoMaskCaption, platform::kExclamationOk,
                          row.fileName);
    row.transparencyMode = alpha ? 2 : 3;
  } else if (row.transparencyMode == 2 && !alpha) {
    platform::ShowMessage(platform, owner, kNoAlpha, kNoAlphaCaption, platform::kExclamationOk,
                          row.fileName);
    row.transparencyMode = mask ? 1 : 3;
  }
}

}  // namespace vexa::depth3d
