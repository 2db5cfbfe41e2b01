// SPDX-License-Identifier: GPL-3.0-or-later
// The "Recent Projects" menu: the last nine project files opened or saved,
// newest first, kept across runs in HIST.dat in the settings folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::core {

inline constexpr const char* kRecentProjectsFileName = "HIST.dat";

class RecentProjects {
 public:
  static constexpr std::size_t kMaxEntries = 9;
  /// The menu command of the "None" item shown while the list is empty.
  static constexpr int kPlaceholderCommand = 32787;
  /// The command of the entry at position 0; position p has kFirstCommand + p.
  static constexpr int kFirstCommand = 32788;
  /// The longest path a HIST.dat line keeps, in bytes.
  static constexpr std::size_t kMaxPathLength = 511;

  /// Puts `path` on top. An entry with exactly the same text is dropped (Linux
  /// names are case-sensitive, so paths that differ in letter case are two
  /// entries, and so are two spellings of one file); an entry pushed past the
  /// ninth position falls off. An empty path changes nothing.
  void AddRecentProject(std::string_view path);

  /// The paths, newest first; at most kMaxEntries.
  const std::vector<std::string>& Entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  /// The menu text of position `p`: "&N path" with N = p + 1, so the digit is
  /// the item's keyboard mnemonic. Empty when there is no such entry.
  std::string MenuText(std::size_t p) const;
  /// The menu command of position `p` (0 to 8).
  static int CommandOf(std::size_t p) { return kFirstCommand + static_cast<int>(p); }
  /// The path behind a recent-project command, as a copy (opening it reorders
  /// the list); nullopt for a command without an entry.
  std::optional<std::string> PathForCommand(int command) const;

  /// Adds the paths of "<folder>HIST.dat" (nine lines, oldest first) in file
  /// order, so the newest ends on top. Line ends ("\n" or "\r\n") are
  /// stripped, empty lines skipped, lines longer than kMaxPathLength cut there
  /// (the rest of the line is dropped), lines after the ninth ignored. A
  /// missing or unreadable file adds nothing; nothing is ever reported.
  void LoadRecentProjects(std::string_view folder);

  /// Writes "<folder>HIST.dat": exactly nine "\n"-ended lines, the oldest
  /// position first and the newest last, an empty line for each missing
  /// entry. The file is replaced only once completely written. Creates the
  /// folder when needed. Failure is silent and leaves any old file as it was.
  /// Result 0 when written, 1 when not.
  int SaveRecentProjects(std::string_view folder) const;

 private:
  std::vector<std::string> entries_;
};

}  // namespace vexa::core
