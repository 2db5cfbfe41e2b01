// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/text_services.h"

#include <cctype>

#include "resources/catalogue.h"

namespace vexa::resources {

// Serves catalogue texts by id and cuts filter texts into file-dialog filters. TextSource holds
// either the built-in catalogue or an installed module's table, and Text reads only the one in
// use: after InstallModule a missing id is empty even when the built-in catalogue has it. Every
// result is cut to kMaxTextLength bytes. LoadFilter splits a text at '%', FilterPairs pairs the
// pieces, and QtNameFilters turns those pairs into Qt's "Description (patterns)" form.
void TextSource::InstallModule(std::map<int, std::string> texts) {
  moduleTexts_ = std::move(texts);
  hasModule_ = true;
}

void TextSource::UseBuiltIn() {
  moduleTexts_.clear();
  hasModule_ = false;
}

std::string TextSource::Text(int id) const {
  std::string text;
  if (hasModule_) {
    auto it = moduleTexts_.find(id);
    if (it != moduleTexts_.end()) text = it->second;
  } else if (const char* builtIn = FindBuiltInText(id)) {
    text = builtIn;
  }
  // Both sources are cut here, so a longer module text loses every byte past the 511th.
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  return text;
}

TextSource& ActiveTextSource() {
  // Built on first use and then shared by every caller for the rest of the process.
  static TextSource source;
  return source;
}

std::string LoadText(int id) { return ActiveTextSource().Text(id); }

std::vector<std::string> LoadFilter(int id) {
  std::vector<std::string> parts;
  std::string text = LoadText(id);
  std::size_t begin = 0;
  for (;;) {
    std::size_t end = text.find('%', begin);
    // Each '%' ends a piece, so "A%*.a%%" splits into "A", "*.a", "" and "", and a trailing run
    // keeps its empty strings.
    parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return parts;
}

std::vector<FileFilter> FilterPairs(const std::vector<std::string>& split) {
  std::vector<FileFilter> pairs;
  // Pairs stop at the first empty description or when no pattern follows; "A", "*.a", "", "" gives
  // one pair, and a lone last piece is dropped.
  for (std::size_t i = 0; i + 1 < split.size(); i += 2) {
    if (split[i].empty()) break;
    pairs.push_back({split[i], split[i + 1]});
  }
  return pairs;
}

std::vector<std::string> QtNameFilters(const std::vector<FileFilter>& filters) {
  std::vector<std::string> result;
  for (const FileFilter& filter : filters) {
    std::string patterns;
    // Linux names are case-sensitive and some file dialogs match patterns as
    // written: a camera's "IMG_0001.JPG" must show under "*.jpg" too.
    auto add = [&](const std::string& p) {
      std::string upper = p;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!patterns.empty()) patterns += ' ';
      patterns += p;
      // Each pattern is followed by its upper-case form when that differs, so "*.tif" becomes
      // "*.tif *.TIF".
      if (upper != p) patterns += ' ' + upper;
    };
    std::size_t begin = 0;
    // The <= lets an empty pattern list reach the loop once; its empty piece is skipped, as is the
    // empty piece after a trailing ';'.
    while (begin <= filter.patterns.size()) {
      std::size_t end = filter.patterns.find_first_of(";,", begin);
      std::string p = filter.patterns.substr(begin, end == std::string::npos ? end : end - begin);
      if (p == "*.*") p = "*";
      if (!p.empty()) add(p);
      // The extra spelling is added after the original and gets its own upper-case form, so
      // "*.jpg" gives "*.jpg *.JPG *.jpeg *.JPEG".
      if (p == "*.tif") add("*.tiff");
      if (p == "*.jpg") add("*.jpeg");
      if (end == std::string::npos) break;
      begin = end + 1;
    }
    // The catalogue's descriptions often show their pattern already,
    // "TIFF Files  (*.tif)"; Qt reads the last parenthesis as the patterns,
    // so that one is replaced rather than a second one added.
    std::string description = filter.description;
    if (!description.empty() && description.back() == ')') {
      std::size_t open = description.rfind('(');
      // Everything from the last '(' on is removed and trailing spaces then trimmed, so "TIFF
      // Files  (*.tif)" becomes "TIFF Files (*.tif *.TIF *.tiff *.TIFF)".
      if (open != std::string::npos) description.erase(open);
    }
    while (!description.empty() && description.back() == ' ') description.pop_back();
    result.push_back(description + " (" + patterns + ")");
  }
  return result;
}

}  // namespace vexa::resources
