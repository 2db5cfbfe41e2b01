// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexa {

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

// The descriptor is released first, so the destructor cannot close the number again; holding
// nothing counts as success.
bool UniqueFd::Close() {
  const int fd = Release();
  return fd < 0 || ::close(fd) == 0;
}

UniqueFd OpenRegularFile(const std::string& path, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return UniqueFd();
  };
  // O_NONBLOCK keeps open() from waiting for a writer at a FIFO, and from
  // waiting for a carrier on some devices.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return fail(std::strerror(errno));
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return fail(std::strerror(errno));
  // Folders are refused here too, since open() with O_RDONLY succeeds on them.
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // The flag only guarded open(); it is cleared so that later reads block as they do on any
  // regular file.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(std::strerror(errno));
  }
  return fd;
}

UniqueFile OpenRegularFileStream(const std::string& path, std::string* error) {
  UniqueFd fd = OpenRegularFile(path, error);
  if (!fd) return nullptr;
  // fdopen shares the descriptor; on failure fd still owns it and closes it on return.
  UniqueFile file(::fdopen(fd.get(), "rb"));
  if (!file) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  fd.Release();  // the stream owns it now
  return file;
}

UniqueFile OpenMemoryStream(std::span<const std::uint8_t> bytes, std::string* error) {
  // An empty span is refused before any stream is made.
  if (bytes.empty()) {
    if (error) *error = "empty input";
    return nullptr;
  }
  // fmemopen takes a non-const buffer; the "rb" mode keeps the bytes from being written.
  UniqueFile file(::fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb"));
  if (!file && error) *error = "cannot open a memory stream";
  return file;
}

}  // namespace vexa
