// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and formatting catalogue texts. Every text the program shows is
// looked up here by id, so a language module can replace any of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "resources/format_printf.h"

namespace vexa::resources {

/// The longest text a catalogue lookup yields, in bytes; longer texts are cut.
inline constexpr std::size_t kMaxTextLength = 511;

/// Where texts come from: the built-in catalogue, or a language module's table
/// once one has been installed. A module's table replaces the whole catalogue,
/// so an id the module lacks yields an empty text, as it would on Windows.
class TextSource {
 public:
  /// Replaces the built-in texts with a language module's table.
  void InstallModule(std::map<int, std::string> texts);
  /// Returns to the built-in catalogue.
  void UseBuiltIn();
  bool HasModule() const { return hasModule_; }
  /// The text with this id, cut to kMaxTextLength; empty when missing.
  std::string Text(int id) const;

 private:
  bool hasModule_ = false;
  std::map<int, std::string> moduleTexts_;
};

/// The process-wide text source (the resource module of the running program).
TextSource& ActiveTextSource();

/// The text with this id from the active source; empty when the id is missing.
std::string LoadText(int id);

/// The text with this id formatted in the manner of printf with `args`.
/// Arguments are matched to conversions safely: a translated text whose
/// conversions do not fit the arguments gives odd text, never undefined behaviour.
template <class... Args>
std::string FormatText(int id, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg()};
  return FormatPrintf(LoadText(id), std::span<const FormatArg>(list, sizeof...(Args)));
}

/// The filter text with this id split at every "%": alternating description
/// and pattern strings, with the empty strings of the trailing "%" run kept.
std::vector<std::string> LoadFilter(int id);

/// One description/pattern pair of a file-dialog filter.
struct FileFilter {
  std::string description;  ///< "TIFF Files  (*.tif)"
  std::string patterns;     ///< "*.tif" or "*.tif;*.gif"
};

/// The pairs of a split filter list, up to its first empty description.
std::vector<FileFilter> FilterPairs(const std::vector<std::string>& split);

/// Name filters in the form Qt's file dialogs take ("Graphic Files (*.tif *.gif)").
/// "*.*" becomes "*" (Linux names need no dot), and "*.tif" / "*.jpg" also
/// offer "*.tiff" / "*.jpeg", which the readers accept as well.
std::vector<std::string> QtNameFilters(const std::vector<FileFilter>& filters);

}  // namespace vexa::resources
