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
#include "platform/messages.h"

namespace vexa::core {
namespace {

constexpr int kSaveOptionsFailed = 228;  // "Unable to save options file!\n\n%s"
constexpr int kSaveErrorCaption = 229;   // "Save ERROR!"

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Writes all of `data` to `fd`, riding out short writes and interrupts.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string SettingsFolder(std::string_view programFolder, std::string_view overrideFolder) {
  if (!overrideFolder.empty()) return WithSlash(std::string(overrideFolder));
  std::string portable = std::string(programFolder) + kOptionsFileName;
  if (IsRegularFile(portable)) return std::string(programFolder);
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    return WithSlash(xdg) + "vexa/";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return WithSlash(home) + ".config/vexa/";
  }
  return std::string(programFolder);
}

void LoadOptions(OptionsState& state, std::string_view folder, bool enterWorkingFolder) {
  state.saved.magic = 0;
  std::string path = std::string(folder) + kOptionsFileName;
  // Only a regular file: a named pipe in its place would block for ever.
  if (UniqueFile file = OpenRegularFileStream(path)) {
    // A short file overlays only its own length; the rest keeps what was held.
    SettingsBytes bytes = EncodeSettings(state.saved);
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got > 0) state.saved = DecodeSettings(bytes);
    if (enterWorkingFolder) {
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
  state.saved.workingFolder.fill('\0');
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) != nullptr && std::strlen(cwd) < state.saved.workingFolder.size()) {
    std::memcpy(state.saved.workingFolder.data(), cwd, std::strlen(cwd));
  }

  std::string path = std::string(folder) + kOptionsFileName;
  auto fail = [&]() {
    platform::ShowMessage(platform, platform::Owner{}, kSaveOptionsFailed, kSaveErrorCaption,
                          platform::kErrorOk, path);
    return 1;
  };

  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(std::string(folder), ec);
  }
  std::string tempPath = path + ".XXXXXX";
  int fd = ::mkstemp(tempPath.data());
  if (fd < 0) return fail();
  SettingsBytes bytes = EncodeSettings(state.saved);
  bool written = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes.data(), bytes.size()) &&
                 ::fsync(fd) == 0;
  written = (::close(fd) == 0) && written;
  if (!written || std::rename(tempPath.c_str(), path.c_str()) != 0) {
    std::remove(tempPath.c_str());
    return fail();
  }
  return 0;
}

void ResetOptions(OptionsState& state) {
  std::uint16_t mode = state.working.productMode;
  ApplyDefaults(state.saved);
  state.working = state.saved;
  state.working.productMode = mode;
}

}  // namespace vexa::core
