// SPDX-License-Identifier: GPL-3.0-or-later
// Write failures as a person meets them, without faking the system calls.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace vexa::testing {

/// A folder on a file system of `bytes` bytes (a tmpfs mounted for the
/// test), where writers run into a real "No space left on device". Mounting
/// needs the right to (root, as in CI); without it available() is false and
/// the test should skip.
class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t bytes) {
    std::string pattern = "/tmp/vexa-small-disk-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool available() const { return mounted_; }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool mounted_ = false;
};

/// While alive, no file of this process may grow past `bytes`: a write
/// beyond fails with "File too large" (EFBIG), as a full disk fails with
/// ENOSPC. Root is not exempt. SIGXFSZ, which would end the process, is
/// ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool active() const { return active_; }

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
  bool active_ = false;
};

}  // namespace vexa::testing
