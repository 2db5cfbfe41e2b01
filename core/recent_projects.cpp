// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recent_projects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/regular_file.h"
#include "base/replacement_file.h"

namespace vexa::core {
namespace {


// Reads one line of at most `limit` bytes, without its "\n"; the rest of a
// longer line is read and dropped, so it cannot turn into a line of its own.
// False at the end of the file when nothing was read.
bool ReadLine(std::FILE* file, std::size_t limit, std::string& line) {
  line.clear();
  int c = std::fgetc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (line.size() < limit) line.push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  return true;
}

}  // namespace

void RecentProjects::AddRecentProject(std::string_view path) {
  if (path.empty()) return;
  std::erase(entries_, path);
  entries_.insert(entries_.begin(), std::string(path));
  if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
}

std::string RecentProjects::MenuText(std::size_t p) const {
  if (p >= entries_.size()) return {};
  return "&" + std::to_string(p + 1) + " " + entries_[p];
}

std::optional<std::string> RecentProjects::PathForCommand(int command) const {
  if (command < kFirstCommand) return std::nullopt;
  auto p = static_cast<std::size_t>(command - kFirstCommand);
  if (p >= entries_.size()) return std::nullopt;
  return entries_[p];
}

void RecentProjects::LoadRecentProjects(std::string_view folder) {
  std::string path = std::string(folder) + kRecentProjectsFileName;
  // Only a regular file: a named pipe in its place would block for ever.
  UniqueFile file = OpenRegularFileStream(path);
  if (!file) return;
  std::string line;
  for (std::size_t i = 0; i < kMaxEntries && ReadLine(file.get(), kMaxPathLength, line); ++i) {
    // Files written on Windows end their lines with "\r\n".
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) AddRecentProject(line);
  }
}

int RecentProjects::SaveRecentProjects(std::string_view folder) const {
  std::string text;
  for (std::size_t i = kMaxEntries; i-- > 0;) {
    // A line end inside a path would shift every later line of the file;
    // such an entry is given up rather than break the nine-line layout.
    if (i < entries_.size() && entries_[i].find_first_of("\r\n") == std::string::npos) {
      text += entries_[i];
    }
    text += "\r\n";  // the file has always had CR LF line ends
  }

  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(std::string(folder), ec);
  }
  std::string path = std::string(folder) + kRecentProjectsFileName;
  if (!ReplaceFileWith(path, text)) return 1;
  return 0;
}

}  // namespace vexa::core
