// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the program reads (pictures, projects, settings) is opened here.
// A named pipe, a device or a socket given in their place would block open()
// or the first read for ever; they are refused before a byte is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace vexa {

/// A POSIX descriptor that closes itself; -1 holds nothing.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  /// Gives up ownership: the caller closes the result.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);
  /// Closes now and says whether close() succeeded: a write error that the
  /// system deferred shows only here.
  bool Close();

 private:
  int fd_ = -1;
};

/// Opens `path` read-only without blocking, and keeps it only when it is a
/// regular file; the descriptor is returned in blocking mode. Empty on
/// failure, with `error` (when given) naming the cause: the system's text, or
/// "not a regular file" for a pipe, a device, a socket or a folder.
UniqueFd OpenRegularFile(const std::string& path, std::string* error = nullptr);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

/// OpenRegularFile as a stdio stream opened "rb".
UniqueFile OpenRegularFileStream(const std::string& path, std::string* error = nullptr);

/// `bytes` as a stdio stream opened "rb" (never written through), for
/// decoders that read streams. Empty for no bytes or when no stream can be
/// made, with `error` (when given) saying which.
UniqueFile OpenMemoryStream(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace vexa
