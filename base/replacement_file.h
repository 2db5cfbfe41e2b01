// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the program writes (pictures, channel files, projects, edited
// copies) is made through this one class, so that under the file's name there
// is only ever the previous file or the finished new one:
//  - the data go to a file without a name (O_TMPFILE) in the destination's
//    folder, linked into place only when complete and on the disk; a writer
//    that is killed or crashes leaves nothing behind;
//  - where the file system cannot make unnamed files, a short hidden file
//    ".vexa-<16 hex>.tmp" is used instead, locked (flock) while its writer
//    lives; the next write into that folder removes any such file whose lock
//    is free, i.e. whose writer died;
//  - a destination that is a symbolic link is written through to the file it
//    names (a dangling link creates that file); anything that is not a
//    regular file (a folder, a device such as /dev/null, a named pipe, a
//    socket) is refused before anything is written;
//  - a replaced file keeps its permissions (and, where allowed, its owner);
//    a new file gets 0666 less the umask, as any new file would.
// Failures carry the system's own text ("No space left on device").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/regular_file.h"

namespace vexa {

class ReplacementFile {
 public:
  /// How the unfinished data are kept.
  enum class Method {
    kAutomatic,  ///< unnamed where the file system allows, else a locked named file
    kNamed,      ///< always the locked named file (what other file systems get)
  };

  ReplacementFile() = default;
  /// Abandons an uncommitted file: nothing of it remains.
  ~ReplacementFile();
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  /// Prepares to replace `destination` and opens the new, empty file for
  /// reading and writing. False, with error() naming the path and the cause,
  /// when the destination is not a regular file (or a link to one), may not
  /// be written, or its folder refuses a new file. Whatever was open before
  /// is abandoned first.
  bool Open(const std::string& destination, Method method = Method::kAutomatic);

  bool isOpen() const { return static_cast<bool>(fd_); }
  /// The new file's descriptor (-1 when not open). Writers write through it
  /// and leave it open; Commit and the destructor close it.
  int fd() const { return fd_.get(); }
  /// The name as given to Open.
  const std::string& destination() const { return destination_; }
  /// The file that Commit replaces: the destination with every symbolic
  /// link followed.
  const std::string& target() const { return target_; }
  /// A path by which the data written so far can be opened again for
  /// reading while this object holds them (the unnamed file has none of its
  /// own). Empty when not open.
  std::string ReadPath() const;
  /// Whether the data have a name of their own before Commit (the fallback).
  bool isNamed() const { return !temporary_.empty(); }

  /// Puts the finished file in place: flushed to the disk, given the kept
  /// permissions, then renamed over the target in one step, and the folder
  /// synced. False, with error() set, when any step fails; the target is
  /// then as it was and the new data are gone. The object is closed either
  /// way.
  bool Commit();
  /// Drops the new data; the target is untouched. Safe to call at any time.
  void Abandon();

  /// What went wrong last: "<path>: <cause>".
  const std::string& error() const { return error_; }

  /// Names of the fallback's hidden files: ".vexa-" + 16 lowercase hex
  /// digits + ".tmp". Only names of this exact form are ever removed.
  static bool IsTemporaryName(const std::string& name);

 private:
  bool Fail(const std::string& path, const std::string& cause);
  bool OpenUnnamed(const std::string& folder);
  bool OpenNamed(const std::string& folder);

  UniqueFd fd_;
  std::string destination_;
  std::string target_;
  std::string temporary_;  ///< the fallback's name, empty for an unnamed file
  bool replacesFile_ = false;
  unsigned keptMode_ = 0;
  unsigned keptOwner_ = 0;
  unsigned keptGroup_ = 0;
  std::string error_;
};

/// The folder part of `path`, ending in "/" ("" for a bare name), so that a
/// file name can be put after it.
std::string FolderPrefix(const std::string& path);

/// Writes all `size` bytes at `data` to `fd`, riding out short writes and
/// interrupts. False on failure, with errno as the failing write left it.
bool WriteAll(int fd, const void* data, std::size_t size);

/// Replaces `destination` with exactly `bytes` through a ReplacementFile: for
/// the small files written whole (settings, the recent list). False, with
/// `error` (when given) naming the path and the cause; the old file is then
/// as it was.
bool ReplaceFileWith(const std::string& destination, std::string_view bytes,
                     std::string* error = nullptr);

/// Removes the fallback's hidden files in `folder` whose writers are gone
/// (their lock is free). Runs before every write into a folder; exposed for
/// tests. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder);

}  // namespace vexa
