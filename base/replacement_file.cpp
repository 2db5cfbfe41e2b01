// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vexa {
namespace {

constexpr const char* kTemporaryPrefix = ".vexa-";
constexpr const char* kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 16;
// The kernel's own limit on a chain of symbolic links.
constexpr int kMaxLinkHops = 40;

std::string SystemText(int error) {
  return std::strerror(error);
}

// The folder argument for calls that take one: "." for a bare name.
std::string FolderPath(const std::string& prefix) {
  return prefix.empty() ? std::string(".") : prefix;
}

std::string RandomDigits() {
  unsigned char bytes[kTemporaryDigits / 2];
  std::size_t have = 0;
  while (have < sizeof bytes) {
    const ssize_t got = ::getrandom(bytes + have, sizeof bytes - have, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  if (have < sizeof bytes) {
    // Never expected; the name still only has to differ from its neighbours,
    // and O_EXCL / EEXIST catches the rare clash.
    static unsigned long long counter = 0;
    unsigned long long mix = (static_cast<unsigned long long>(::getpid()) << 32) ^ ++counter ^
                             reinterpret_cast<unsigned long long>(&have);
    std::memcpy(bytes, &mix, sizeof bytes);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string digits;
  for (unsigned char b : bytes) {
    digits += kHex[b >> 4];
    digits += kHex[b & 15];
  }
  return digits;
}

std::string NewTemporaryName(const std::string& folder) {
  return folder + kTemporaryPrefix + RandomDigits() + kTemporarySuffix;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "not a regular file (a folder)";
  if (S_ISFIFO(mode)) return "not a regular file (a named pipe)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

// Follows `path` through symbolic links to the file a write should replace.
// `exists` tells whether that file is there; `status` is its lstat when so.
bool ResolveTarget(const std::string& path, std::string& target, bool& exists, struct stat& status,
                   std::string& cause) {
  std::string at = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    if (::lstat(at.c_str(), &status) != 0) {
      if (errno != ENOENT) return (cause = SystemText(errno), false);
      exists = false;  // a new file, or the missing end of a dangling link
      target = at;
      return true;
    }
    if (!S_ISLNK(status.st_mode)) {
      exists = true;
      target = at;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(at.c_str(), link.data(), link.size());
    if (length < 0) return (cause = SystemText(errno), false);
    if (static_cast<std::size_t>(length) >= link.size()) {
      return (cause = SystemText(ENAMETOOLONG), false);
    }
    link.resize(static_cast<std::size_t>(length));
    // A relative link is relative to the folder that holds it.
    at = !link.empty() && link[0] == '/' ? link : FolderPrefix(at) + link;
  }
  cause = SystemText(ELOOP);
  return false;
}

// Takes the lock that tells a sweeper this file's writer is alive. False when
// another holds it. A file system without locks gets none: its files are
// then never taken for stale.
bool LockForWriting(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  return errno != EWOULDBLOCK && errno != EINTR;
}

void SyncFolder(const std::string& folder) {
  UniqueFd fd(::open(FolderPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems refuse to sync a folder; the rename is done by then,
  // so this only narrows the window in which a power cut could undo it.
  if (fd) ::fsync(fd.get());
}

std::string ProcPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ReplacementFile::IsTemporaryName(const std::string& name) {
  const std::size_t prefix = std::strlen(kTemporaryPrefix);
  const std::size_t suffix = std::strlen(kTemporarySuffix);
  if (name.size() != prefix + kTemporaryDigits + suffix) return false;
  if (name.compare(0, prefix, kTemporaryPrefix) != 0) return false;
  if (name.compare(prefix + kTemporaryDigits, suffix, kTemporarySuffix) != 0) return false;
  for (std::size_t i = prefix; i < prefix + kTemporaryDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

int RemoveStaleTemporaries(const std::string& folder) {
  UniqueFd dirFd(::open(FolderPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return 0;
  DIR* dir = ::fdopendir(::dup(dirFd.get()));
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!ReplacementFile::IsTemporaryName(name)) continue;
    UniqueFd fd(::openat(dirFd.get(), name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened, named;
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    // A live writer holds its lock for as long as the file is its own.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Only the file that was checked goes, not one that took its name since.
    if (::fstatat(dirFd.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
      continue;
    }
    if (::unlinkat(dirFd.get(), name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

ReplacementFile::~ReplacementFile() {
  Abandon();
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept {
  *this = std::move(other);
}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    fd_ = std::move(other.fd_);
    destination_ = std::move(other.destination_);
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    other.temporary_.clear();
    replacesFile_ = other.replacesFile_;
    keptMode_ = other.keptMode_;
    keptOwner_ = other.keptOwner_;
    keptGroup_ = other.keptGroup_;
    error_ = std::move(other.error_);
  }
  return *this;
}

bool ReplacementFile::Fail(const std::string& path, const std::string& cause) {
  const std::string message = path + ": " + cause;
  Abandon();
  error_ = message;
  return false;
}

void ReplacementFile::Abandon() {
  // Unlinked before the descriptor (and with it the lock) goes, so a sweeper
  // never meets a half-written file that looks abandoned.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  fd_.Reset();
  replacesFile_ = false;
}

bool ReplacementFile::Open(const std::string& destination, Method method) {
  Abandon();
  error_.clear();
  destination_ = destination;
  target_.clear();
  if (destination.empty()) return Fail("(no name)", "no file name was given");
  // "name/" can only be a folder.
  if (destination.back() == '/') return Fail(destination, SystemText(EISDIR));

  bool exists = false;
  struct stat status {};
  std::string cause;
  if (!ResolveTarget(destination, target_, exists, status, cause)) {
    return Fail(destination, cause);
  }
  if (target_.back() == '/') return Fail(target_, SystemText(EISDIR));
  if (exists) {
    if (!S_ISREG(status.st_mode)) return Fail(target_, KindOf(status.st_mode));
    // Replacing by rename needs only the folder's permission; a file its
    // owner made read-only is still refused, as writing into it would be.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
      return Fail(target_, SystemText(errno));
    }
    replacesFile_ = true;
    keptMode_ = status.st_mode & 07777;
    keptOwner_ = status.st_uid;
    keptGroup_ = status.st_gid;
  }

  const std::string folder = FolderPrefix(target_);
  RemoveStaleTemporaries(folder);
  if (method == Method::kAutomatic && OpenUnnamed(folder)) return true;
  if (!error_.empty()) return false;  // the folder refused, not the method
  return OpenNamed(folder);
}

bool ReplacementFile::OpenUnnamed(const std::string& folder) {
  // 0666 under the umask, as open() gives any new file; a replaced file gets
  // its own mode back at Commit.
  UniqueFd fd(::open(FolderPath(folder).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (!fd) {
    // Kernels and file systems without unnamed files say so in these ways.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    Fail(target_, SystemText(errno));
    return false;
  }
  // The data are linked into place through /proc at Commit; without /proc
  // the named fallback is the only way.
  struct stat st;
  if (::stat(ProcPath(fd.get()).c_str(), &st) != 0) return false;
  LockForWriting(fd.get());
  fd_ = std::move(fd);
  return true;
}

bool ReplacementFile::OpenNamed(const std::string& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = NewTemporaryName(folder);
    UniqueFd fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
      if (errno == EEXIST) continue;
      return Fail(target_, SystemText(errno));
    }
    // Between open and flock a sweeper in another process may have taken the
    // file for a dead writer's and removed it; then it has no name any more.
    struct stat st;
    if (!LockForWriting(fd.get()) || ::fstat(fd.get(), &st) != 0 || st.st_nlink == 0) {
      ::unlink(name.c_str());
      continue;
    }
    fd_ = std::move(fd);
    temporary_ = name;
    return true;
  }
  return Fail(target_, "no unused temporary name in the folder");
}

std::string ReplacementFile::ReadPath() const {
  if (!fd_) return {};
  return temporary_.empty() ? ProcPath(fd_.get()) : temporary_;
}

bool ReplacementFile::Commit() {
  if (!fd_) {
    error_ = (destination_.empty() ? std::string("(no name)") : destination_) +
             ": nothing is open to be written";
    return false;
  }
  const int fd = fd_.get();
  if (replacesFile_) {
    // The owner first: a change of owner may clear set-id bits that the mode
    // then restores. Only root may give a file away; anyone else keeps the
    // file as theirs, as a newly written file would be.
    if (::fchown(fd, keptOwner_, keptGroup_) != 0) {
      const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), keptGroup_);
      static_cast<void>(groupOnly);  // not a member of that group: ours, then
    }
    if (::fchmod(fd, keptMode_) != 0) return Fail(target_, SystemText(errno));
  }
  // Anything the disk could not take surfaces here at the latest.
  if (::fsync(fd) != 0) return Fail(target_, SystemText(errno));

  const std::string folder = FolderPrefix(target_);
  if (temporary_.empty()) {
    for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
      const std::string name = NewTemporaryName(folder);
      if (::linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        temporary_ = name;
      } else if (errno != EEXIST) {
        return Fail(target_, SystemText(errno));
      }
    }
    if (temporary_.empty()) return Fail(target_, "no unused temporary name in the folder");
  }
  // One rename: the target is the old file or the new one, never neither.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(target_, SystemText(errno));
  temporary_.clear();
  SyncFolder(folder);
  fd_.Reset();
  replacesFile_ = false;
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;  // a write that takes nothing and says nothing
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplaceFileWith(const std::string& destination, std::string_view bytes, std::string* error) {
  ReplacementFile file;
  bool done = file.Open(destination);
  if (done && !WriteAll(file.fd(), bytes.data(), bytes.size())) {
    const std::string cause = std::strerror(errno);
    if (error) *error = destination + ": " + cause;
    return false;  // the destructor drops the unfinished data
  }
  done = done && file.Commit();
  if (!done && error) *error = file.error();
  return done;
}

}  // namespace vexa
