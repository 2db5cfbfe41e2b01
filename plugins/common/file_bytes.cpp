// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/common/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace vexa::plugins {
namespace {

// Owns one file descriptor.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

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
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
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
