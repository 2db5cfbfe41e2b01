// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/language_module.h"

#include <cctype>

#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QString>

#include "platform/messages.h"
#include "resources/text_services.h"

namespace vexa::app {
namespace {

constexpr int kWrongModuleText = 2;
constexpr int kWrongModuleCaption = 3;
constexpr int kVersionTextId = 1;

// Copies `text` and undoes three escapes. For example, the characters a, backslash, n, b become a,
// a line break, b. An unknown escape such as backslash then q stays as those two characters, and a
// backslash that ends the text is copied as it is.
std::string Unescape(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The second test keeps `text[++i]` below from reading past the end when the last character is
    // a backslash.
    if (text[i] != '\\' || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    switch (text[++i]) {
      case 'n':
        result += '\n';
        break;
      case 't':
        result += '\t';
        break;
      case '\\':
        result += '\\';
        break;
      default:
        // An unknown escape is kept as written rather than guessed at.
        result += '\\';
        result += text[i];
        break;
    }
  }
  return result;
}

// Compares byte by byte through std::tolower in the current C locale. Each byte is cast to
// unsigned char first, because std::tolower is undefined for negative values other than EOF.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// QFile::decodeName turns the path's bytes from the local file-name encoding into a QString, so Qt
// opens the file the file system names.
QString ModulePath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// Lines are split on '\n' and a trailing '\r' is dropped, so CRLF catalogues parse too. The id
// field before the first tab must be one to five digits. For example, "12<TAB>Open" sets text 12
// to "Open", while "123456<TAB>x" and "<TAB>x" are skipped.
std::map<int, std::string> ParseModuleCatalogue(const QByteArray& content) {
  std::map<int, std::string> texts;
  const std::string_view all(content.constData(), static_cast<std::size_t>(content.size()));
  std::size_t begin = 0;
  while (begin < all.size()) {
    std::size_t end = all.find('\n', begin);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(begin, end - begin);
    // On the last line, `end` equals the size, so `begin` goes past it and the loop stops. A final
    // line without '\n' is still parsed.
    begin = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    // With at most five digits the id is at most 99999, so the sum below cannot overflow an int
    // before the 65535 test.
    if (tab == std::string_view::npos || tab == 0 || tab > 5) continue;
    int id = 0;
    bool digits = true;
    for (char c : line.substr(0, tab)) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      id = id * 10 + (c - '0');
    }
    if (!digits || id > 65535) continue;
    // A repeated id overwrites the earlier entry, so the last one wins.
    texts[id] = Unescape(line.substr(tab + 1));
  }
  return texts;
}

LanguageModuleSelection SelectLanguageModule(platform::Platform& platform,
                                             std::string_view programFolder) {
  LanguageModuleSelection selection;
  // `programFolder` is joined without a separator, so it must end with "/" or be empty.
  selection.path = std::string(programFolder) + kLanguageModuleName;
  const QString path = ModulePath(selection.path);
  // A missing file and one Qt cannot read as a resource file are the same to
  // the person: there is no usable module, and nothing to say about it.
  if (!QFileInfo(path).isFile() || !QResource::registerResource(path, kLanguageModuleRoot)) {
    return selection;
  }
  std::map<int, std::string> texts;
  QFile catalogue(QStringLiteral(":%1/catalogue.txt").arg(kLanguageModuleRoot));
  // When the catalogue cannot be opened, `texts` stays empty and the module is rejected below as
  // having the wrong version.
  if (catalogue.open(QIODevice::ReadOnly)) texts = ParseModuleCatalogue(catalogue.readAll());
  auto version = texts.find(kVersionTextId);
  if (version != texts.end() && EqualIgnoringCase(version->second, kLanguageModuleVersion)) {
    // `texts` is moved out here and must not be used afterwards.
    resources::ActiveTextSource().InstallModule(std::move(texts));
    selection.outcome = LanguageModuleOutcome::kAccepted;
    return selection;
  }
  // The rejected module is unregistered first so that nothing under :/lang remains.
  // ActiveLayoutPath and LoadLayout rely on that.
  QResource::unregisterResource(path, kLanguageModuleRoot);
  // The built-in texts must be in place first: the message comes from them.
  resources::ActiveTextSource().UseBuiltIn();
  selection.outcome = LanguageModuleOutcome::kRejected;
  platform::ShowMessage(platform, platform::Owner{}, kWrongModuleText, kWrongModuleCaption,
                        platform::kErrorOk, selection.path);
  return selection;
}

// Only an accepted module is still registered: an absent one never was, and a rejected one was
// already unregistered.
void ReleaseLanguageModule(const LanguageModuleSelection& selection) {
  if (selection.outcome != LanguageModuleOutcome::kAccepted) return;
  QResource::unregisterResource(ModulePath(selection.path), kLanguageModuleRoot);
  resources::ActiveTextSource().UseBuiltIn();
}

}  // namespace vexa::app
