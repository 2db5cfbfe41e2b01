// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/common/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "base/regular_file.h"

namespace vexa::plugins {
namespace {

// Fills `count` bytes or reports failure; a file that shrinks under us is a
// failure, not a shorter picture.
bool ReadFully(int fd, std::uint8_t* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::read(fd, data + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool ReadPrefix(const char* path, std::uint64_t limit, bool wholeOnly,
                std::vector<std::uint8_t>& out, std::uint64_t& fileSize) {
  out.clear();
  if (!path) return false;
  // A named pipe would block open() itself: only regular files are opened.
  UniqueFd fd = OpenRegularFile(path);
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || st.st_size < 0) return false;
  fileSize = static_cast<std::uint64_t>(st.st_size);
  if (wholeOnly && fileSize > limit) return false;
  std::uint64_t wanted = fileSize < limit ? fileSize : limit;
  try {
    out.resize(static_cast<std::size_t>(wanted));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!ReadFully(fd.get(), out.data(), out.size())) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const char* path, std::uint64_t maxBytes, std::vector<std::uint8_t>& out) {
  std::uint64_t size = 0;
  return ReadPrefix(path, maxBytes, true, out, size);
}

bool ReadFileHead(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                  std::uint64_t& fileSize) {
  return ReadPrefix(path, maxBytes, false, out, fileSize);
}

}  // namespace vexa::plugins
