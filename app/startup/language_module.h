// SPDX-License-Identifier: GPL-3.0-or-later
// The optional language module: "SuperVexa!3D_lang.rcc" next to the program,
// a Qt binary resource that replaces the built-in texts, menu and layouts.
//
// Its content is mapped under ":/lang": the catalogue is "catalogue.txt" at
// the resource root (":/lang/catalogue.txt"), one "id<TAB>text" line per
// entry, with "\n", "\t" and "\\" standing for a line break, a tab and a
// backslash; the layouts are "layouts/<id>.ui" (":/lang/layouts/<id>.ui").
// The module is used only when its text 1 reads "5.0" (compared ignoring case).
#pragma once

#include <QByteArray>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vexa::app {

/// The module's file name, looked for in the program's folder.
inline constexpr char kLanguageModuleName[] = "SuperVexa!3D_lang.rcc";

/// Where a module's resources appear once registered.
inline constexpr char kLanguageModuleRoot[] = "/lang";

/// The version text a module must carry as its text 1.
inline constexpr char kLanguageModuleVersion[] = "5.0";

enum class LanguageModuleOutcome {
  kAbsent,    ///< no module, or not a loadable resource file: built-in texts, no message
  kAccepted,  ///< registered and its catalogue installed as the active text source
  kRejected,  ///< wrong version or no catalogue: unregistered, built-in texts, message 2/3 shown
};

struct LanguageModuleSelection {
  LanguageModuleOutcome outcome = LanguageModuleOutcome::kAbsent;
  std::string path;  ///< the full path looked at
};

/// Parses a module catalogue (see above). Lines without a tab, or whose id is
/// not a number from 0 to 65535, are skipped; a repeated id keeps its last text.
std::map<int, std::string> ParseModuleCatalogue(const QByteArray& content);

/// Looks for the module in `programFolder` (ending with "/", or empty for the
/// current folder) and selects the resource module: accepted modules stay
/// registered for the rest of the run. A rejected module is reported with
/// message 2 (its last line is `path`) under caption 3, error icon, no owner,
/// through `platform`, after the built-in texts are back in place.
LanguageModuleSelection SelectLanguageModule(platform::Platform& platform,
                                             std::string_view programFolder);

/// Unregisters an accepted module and returns to the built-in texts (for tests;
/// the program keeps its module until it ends).
void ReleaseLanguageModule(const LanguageModuleSelection& selection);

}  // namespace vexa::app
