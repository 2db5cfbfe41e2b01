// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/options_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/regular_file.h"
#include "base/replacement_file.h"
#include "platform/messages.h"

namespace vexa::core {
namespace {

constexpr int kSaveOptionsFailed = 228;  // "Unable to save options file!\n\n%s"
constexpr int kSaveErrorCaption = 229;   // "Save ERROR!"

// An empty folder stays empty rather than becoming "/".
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

// stat follows symbolic links, so a link to a regular file counts, while a directory or pipe named
// USER.cfg does not.
bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}


}  // namespace

// The program folder is returned unchanged, without the trailing slash that WithSlash adds to the
// other choices.
std::string SettingsFolder(std::string_view programFolder, std::string_view overrideFolder) {
  if (!overrideFolder.empty()) return WithSlash(std::string(overrideFolder));
  std::string portable = std::string(programFolder) + kOptionsFileName;
  if (IsRegularFile(portable)) return std::string(programFolder);
  // Only an absolute XDG_CONFIG_HOME is used; an empty or relative one falls through to HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    return WithSlash(xdg) + "vexa/";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return WithSlash(home) + ".config/vexa/";
  }
  // With neither variable usable, the program folder is chosen even though no USER.cfg is there.
  return std::string(programFolder);
}

void LoadOptions(OptionsState& state, std::string_view folder, bool enterWorkingFolder) {
  // Clearing the magic first means a missing, unreadable or empty file always ends in
  // ApplyDefaults below.
  state.saved.magic = 0;
  std::string path = std::string(folder) + kOptionsFileName;
  // Only a regular file: a named pipe in its place would block for ever.
  if (UniqueFile file = OpenRegularFileStream(path)) {
    // A short file overlays only its own length; the rest keeps what was held.
    SettingsBytes bytes = EncodeSettings(state.saved);
    // Reading over the encoded bytes of the current record means a short read leaves the tail
    // bytes as they were before decoding.
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A zero-byte read leaves the record untouched, with magic 0, so the defaults follow.
    if (got > 0) state.saved = DecodeSettings(bytes);
    if (enterWorkingFolder) {
      // strnlen keeps the length within the array, so a folder that fills all 512 bytes without a
      // NUL is still read in range.
      std::string stored(state.saved.workingFolder.data(),
                         strnlen(state.saved.workingFolder.data(), state.saved.workingFolder.size()));
      if (!stored.empty() && ::chdir(stored.c_str()) != 0) {
        // The folder is gone; the current folder simply stays.
      }
    }
  }
  if (state.saved.magic != kSettingsMagic) ApplyDefaults(state.saved);
  state.working = state.saved;
}

int SaveOptions(platform::Platform& platform, OptionsState& state, std::string_view folder) {
  // Clearing first pads the stored folder with NULs; if getcwd fails or the path has no room for
  // its terminating NUL, the folder is stored empty.
  state.saved.workingFolder.fill('\0');
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) != nullptr && std::strlen(cwd) < state.saved.workingFolder.size()) {
    std::memcpy(state.saved.workingFolder.data(), cwd, std::strlen(cwd));
  }

  std::string path = std::string(folder) + kOptionsFileName;
  // The message names the file and, after a colon, why it could not be written.
  auto fail = [&](const std::string& what) {
    platform::ShowMessage(platform, platform::Owner{}, kSaveOptionsFailed, kSaveErrorCaption,
                          platform::kErrorOk, what);
    return 1;
  };

  if (!folder.empty()) {
    std::error_code ec;
    // Errors here are ignored; a folder that still cannot be made shows up as a failure of
    // ReplaceFileWith.
    std::filesystem::create_directories(std::string(folder), ec);
  }
  const SettingsBytes bytes = EncodeSettings(state.saved);
  const std::string_view record(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string error;
  // The error text from ReplaceFileWith becomes the %s of message 228.
  if (!ReplaceFileWith(path, record, &error)) return fail(error);
  return 0;
}

void ResetOptions(OptionsState& state) {
  // The product mode is taken from the working copy before the defaults overwrite it, and is
  // restored only there; the saved copy keeps the default mode.
  std::uint16_t mode = state.working.productMode;
  ApplyDefaults(state.saved);
  state.working = state.saved;
  state.working.productMode = mode;
}

}  // namespace vexa::core
