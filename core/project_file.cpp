// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/replacement_file.h"
#include "image/file_type.h"
#include "image/row_edits.h"
#include "platform/messages.h"

namespace vexa::core {
namespace {

constexpr int kOpenCaption = 189;      // "Error opening project"
constexpr int kOpenFailed = 190;       // "Unable to open project file %s!\nError opening file!"
constexpr int kReadFailed = 191;       // "...\nError reading file!"
constexpr int kNotAProject = 192;      // "...\nThis is not a project file for this program..."
constexpr int k3DProjectFilter = 193;  // "Project Files  (*.v3d)"
constexpr int k2DProjectFilter = 194;  // "Project Files  (*.vpf)"
constexpr int kSaveCaption = 195;      // "Error saving project"
constexpr int kCreateFailed = 196;     // "Unable to save project file %s!\nError opening file!"
constexpr int kWriteFailed = 197;      // "...\nError writing file!"
constexpr int kGraphicFilesFilter = 70;
constexpr std::size_t kNameField = 512;
constexpr int kNameTooLong = 262;  // the name is longer than a project can hold
constexpr std::size_t kChildCountOffset = 540;

using RowRecord = std::array<std::uint8_t, kRowRecordSize>;

// The stored fields of a row record besides the name and the child count:
// offset, width in bytes (2 keeps only the low half of a 32-bit field) and
// field. One table serves writing and reading so they cannot drift apart.
template <class Row, class Visitor>
void VisitRowFields(Row& r, Visitor&& v) {
  v(512, 4, r.variableTransparency);
  v(516, 4, r.colourVariation);
  v(520, 4, r.transparencyMode);
  v(524, 4, r.keyColour);
  v(528, 4, r.depth);
  v(532, 2, r.depthEdited);
  v(534, 2, r.invertTransparency);
  v(536, 2, r.depthMode);
  v(544, 2, r.zeroLock);
  v(546, 2, r.scaledDepth);
  v(548, 4, r.scaledBack);
  v(552, 4, r.scaledForward);
  v(556, 4, r.fillColour);
}

void PutLittleEndian(std::uint8_t* at, std::size_t width, std::uint32_t value) {
  for (std::size_t i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetLittleEndian(const std::uint8_t* at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return value;
}

// Separator rows and animation objects name no file.
bool NamesNoFile(std::string_view name) {
  image::FileType type = image::FileTypeOf(name);
  return type == image::FileType::kSeparatorEntry || type == image::FileType::kObjectEntry;
}

// The name as the project stores it: relative (":*:" and the rest) inside
// the project's folder.
std::string StoredName(const std::string& fileName, std::string_view folder) {
  // An empty folder (a bare project file name) is a prefix of everything and
  // would make absolute names relative.
  if (!folder.empty() && !NamesNoFile(fileName) && fileName.starts_with(folder)) {
    return std::string(kRelativeMarker) + fileName.substr(folder.size());
  }
  return fileName;
}

RowRecord EncodeRow(const image::RasterImage& row, std::string_view folder,
                    std::uint32_t childCount) {
  RowRecord record{};
  const std::string name = StoredName(row.fileName, folder);
  // The field keeps its terminating NUL.
  std::memcpy(record.data(), name.data(), std::min(name.size(), kNameField - 1));
  VisitRowFields(row, [&](std::size_t offset, std::size_t width, auto field) {
    PutLittleEndian(record.data() + offset, width, static_cast<std::uint32_t>(field));
  });
  PutLittleEndian(record.data() + kChildCountOffset, 4, childCount);
  return record;
}

// The stored name, ended within its field even when the file's is not, with
// the project's folder put back in front of a relative one.
std::string DecodeName(const RowRecord& record, std::string_view folder) {
  const char* text = reinterpret_cast<const char*>(record.data());
  std::string name(text, strnlen(text, kNameField - 1));
  if (name.starts_with(kRelativeMarker)) {
    name = std::string(folder) + name.substr(kRelativeMarker.size());
  }
  return name;
}

void RestoreFields(const RowRecord& record, image::RasterImage& row) {
  VisitRowFields(row, [&](std::size_t offset, std::size_t width, auto& field) {
    field = static_cast<std::remove_reference_t<decltype(field)>>(
        GetLittleEndian(record.data() + offset, width));
  });
}

// ---- Writing ------------------------------------------------------------------


// ---- Reading ------------------------------------------------------------------

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A regular file opened for reading. Non-blocking, so that a named pipe in
// place of a project or an image cannot stall the open.
FilePtr OpenRegularFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) ::close(fd);
  return FilePtr(file);
}

bool CanOpenForReading(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

template <std::size_t N>
bool ReadExactly(std::FILE* file, std::array<std::uint8_t, N>& bytes) {
  return std::fread(bytes.data(), 1, N, file) == N;
}

// The "Cannot Find File!" question for one open: remembers when the person
// has switched the checks off.
class MissingFileCheck {
 public:
  MissingFileCheck(platform::Platform& platform, platform::Owner owner)
      : platform_(platform), owner_(owner) {}

  /// May replace `name` with a file the person picked. False on Cancel.
  bool Confirm(std::string& name) {
    if (!checking_ || NamesNoFile(name) || CanOpenForReading(name)) return true;
    for (;;) {
      switch (platform_.AskMissingFile(owner_, name)) {
        case platform::MissingFileAnswer::kSpecifyLocation: {
          platform::FileRequest request;
          request.filterId = kGraphicFilesFilter;
          request.multiple = false;
          auto chosen = platform_.AskOpenFileNames(owner_, request);
          // A cancelled file dialog returns to the question.
          if (!chosen || chosen->empty()) continue;
          name = chosen->front();
          return true;
        }
        case platform::MissingFileAnswer::kLoadAnyway:
          return true;
        case platform::MissingFileAnswer::kLoadWithoutChecking:
          checking_ = false;
          return true;
        case platform::MissingFileAnswer::kCancel:
          return false;
      }
      return false;
    }
  }

 private:
  platform::Platform& platform_;
  platform::Owner owner_;
  bool checking_ = true;
};

}  // namespace

std::string ProjectFolder(std::string_view projectPath) {
  std::size_t slash = projectPath.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(projectPath.substr(0, slash + 1));
}

int SaveProject(platform::Platform& platform, platform::Owner owner, const std::string& path,
                ProcessSettings& settings, const image::ImageList& list, int selectedRow,
                RecentProjects& recent, std::string& projectName) {
  recent.AddRecentProject(path);
  std::string folder = ProjectFolder(path);
  auto fail = [&](int textId) {
    platform::ShowMessage(platform, owner, textId, kSaveCaption, platform::kErrorOk, path);
    return 1;
  };

  // A name the 512-byte field cannot hold is refused, never cut: a cut name
  // would open another file, or none, next time.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const image::RasterImage& row = list[i];
    for (std::size_t c = 0; c <= row.children.size(); ++c) {
      const std::string& name = c == 0 ? row.fileName : row.children[c - 1].fileName;
      if (StoredName(name, folder).size() > kNameField - 1) {
        platform::ShowMessage(platform, owner, kNameTooLong, kSaveCaption, platform::kErrorOk, name);
        return 1;
      }
    }
  }

  // The project takes the name (of the file a link names) only when
  // complete, with the replaced file's permissions; a crash leaves nothing.
  ReplacementFile file;
  if (!file.Open(path)) return fail(kCreateFailed);

  int last = static_cast<int>(std::min<std::size_t>(list.size(), INT32_MAX)) - 1;
  settings.selectedRow = list.empty() ? 0 : std::clamp(selectedRow, 0, last);
  SettingsBytes head = EncodeSettings(settings);
  std::array<std::uint8_t, 4> count{};
  PutLittleEndian(count.data(), 4, static_cast<std::uint32_t>(list.size()));
  bool written =
      WriteAll(file.fd(), head.data(), head.size()) && WriteAll(file.fd(), count.data(), count.size());

  for (std::size_t i = 0; written && i < list.size(); ++i) {
    const image::RasterImage& row = list[i];
    RowRecord record = EncodeRow(row, folder, static_cast<std::uint32_t>(row.children.size()));
    written = WriteAll(file.fd(), record.data(), record.size());
    // Frames of frames are not part of the format: each frame says it has none.
    for (std::size_t c = 0; written && c < row.children.size(); ++c) {
      RowRecord child = EncodeRow(row.children[c], folder, 0);
      written = WriteAll(file.fd(), child.data(), child.size());
    }
  }
  if (!written || !file.Commit()) return fail(kWriteFailed);

  projectName = path;
  return 0;
}

int SaveProjectAs(platform::Platform& platform, platform::Owner owner, ProcessSettings& settings,
                  const image::ImageList& list, int selectedRow, RecentProjects& recent,
                  std::string& projectName) {
  bool is3D = (settings.productMode & kMode3D) != 0;
  platform::FileRequest request;
  request.filterId = is3D ? k3DProjectFilter : k2DProjectFilter;
  request.defaultExtension = is3D ? "v3d" : "vpf";
  request.confirmOverwrite = true;
  std::string suggestion = projectName;
  std::size_t dot = suggestion.rfind('.');
  std::size_t slash = suggestion.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    suggestion.erase(dot);
  }
  request.suggestedName = suggestion;

  std::optional<std::string> path = platform.AskSaveFileName(owner, request);
  if (!path || path->empty()) return 1;
  return SaveProject(platform, owner, *path, settings, list, selectedRow, recent, projectName);
}

int OpenProject(platform::Platform& platform, platform::Owner owner, const std::string& path,
                image::ImageList& list, OptionsState& options, RecentProjects& recent,
                std::string& projectName, const RowAddedHook& rowAdded) {
  recent.AddRecentProject(path);
  std::string folder = ProjectFolder(path);
  auto fail = [&](int textId) {
    platform::ShowMessage(platform, owner, textId, kOpenCaption, platform::kErrorOk, path);
    return 1;
  };

  FilePtr file = OpenRegularFile(path);
  if (!file) return fail(kOpenFailed);
  SettingsBytes head{};
  if (!ReadExactly(file.get(), head)) return fail(kReadFailed);
  ProcessSettings settings = DecodeSettings(head);
  if (settings.magic != kProjectMagic) return fail(kNotAProject);
  std::array<std::uint8_t, 4> countBytes{};
  if (!ReadExactly(file.get(), countBytes)) return fail(kReadFailed);
  std::uint32_t rowCount = GetLittleEndian(countBytes.data(), 4);

  list.Clear();
  projectName.clear();

  MissingFileCheck check(platform, owner);
  RowRecord record{};
  // The count is trusted only as far as records are actually there: each one
  // is read before any room is made for it.
  for (std::uint32_t i = 0; i < rowCount; ++i) {
    if (!ReadExactly(file.get(), record)) return fail(kReadFailed);
    std::string name = DecodeName(record, folder);
    if (!check.Confirm(name)) return 1;

    image::RasterImage row;
    row.fileName = std::move(name);
    row.fileType = image::FileTypeOf(row.fileName);
    RestoreFields(record, row);
    row.fromProject = 1;
    std::uint32_t childCount = GetLittleEndian(record.data() + kChildCountOffset, 4);
    if (list.Append(platform, std::move(row)) != 0) return 1;

    for (std::uint32_t c = 0; c < childCount; ++c) {
      if (!ReadExactly(file.get(), record)) return fail(kReadFailed);
      std::string childName = DecodeName(record, folder);
      if (!check.Confirm(childName)) return 1;
      // Appending may have moved the rows: take the row afresh.
      std::vector<image::RasterImage>& children = list.rows().back().children;
      // Growth follows the records actually read, never the stored count, so
      // a false count cannot ask for a huge block up front.
      if (image::MakeRoomForRow(platform, owner, children) != 0) return 1;
      image::RasterImage child;
      child.fileName = std::move(childName);
      child.fileType = image::FileTypeOf(child.fileName);
      RestoreFields(record, child);
      // As for its row: the placement step keeps the stored fill colour.
      child.fromProject = 1;
      children.push_back(std::move(child));
    }
    if (rowAdded && !rowAdded(list)) break;
  }
  file.reset();

  options.working = settings;
  options.saved = settings;
  projectName = path;
  return 0;
}

}  // namespace vexa::core
