// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/desktop_registration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include "app/ui/program_icon.h"

namespace vexa::app {
namespace {

constexpr char kEntryName[] = "vexa.desktop";
constexpr char kMimePackage[] = "mime/packages/vexa.xml";
constexpr char kAppIcon[] = "icons/hicolor/scalable/apps/vexa.svg";
constexpr char kProjectIcon[] = "icons/hicolor/scalable/mimetypes/application-x-vexa-project.svg";
constexpr char k3dProjectIcon[] =
    "icons/hicolor/scalable/mimetypes/application-x-vexa-3d-project.svg";
// The database tools get this long before the program goes on without them.
constexpr int kToolTimeoutMs = 20000;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
QString LocalPath(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
std::string FromLocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

std::string Join(const RegistrationPaths& paths, std::string_view relative) {
  return paths.dataHome + "/" + std::string(relative);
}

// The escapes every string value of a desktop entry takes.
std::string EscapeEntryString(std::string_view text) {
  std::string result;
  for (char c : text) {
    switch (c) {
      case '\\':
        result += "\\\\";
        break;
      case '\n':
        result += "\\n";
        break;
      case '\t':
        result += "\\t";
        break;
      case '\r':
        result += "\\r";
        break;
      default:
        result += c;
        break;
    }
  }
  return result;
}

std::string UnescapeEntryString(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    switch (text[++i]) {
      case 's':
        result += ' ';
        break;
      case 'n':
        result += '\n';
        break;
      case 't':
        result += '\t';
        break;
      case 'r':
        result += '\r';
        break;
      default:
        result += text[i];
        break;  // "\\" and anything else stand for themselves
    }
  }
  return result;
}

// The program as the first argument of Exec: always quoted, so blanks and
// reserved characters in its path need no case analysis; "%" doubled so it is
// not taken for a field code.
std::string QuoteExecArgument(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string ProgramFolderOf(std::string_view programPath) {
  std::size_t slash = programPath.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(programPath.substr(0, slash == 0 ? 1 : slash));
}

std::string MimePackage() {
  auto type = [](const char* name, const char* comment, const char* glob) {
    return std::string("  <mime-type type=\"") + name + "\">\n    <comment>" + comment +
           "</comment>\n    <icon name=\"" +
           QString::fromLatin1(name).replace('/', '-').toStdString() +
           "\"/>\n    <glob pattern=\"" + glob +
           "\"/>\n"
           "    <magic priority=\"50\">\n"
           "      <match type=\"string\" offset=\"0\" value=\"\\x09\\xde\\x34\\xac\"/>\n"
           "    </magic>\n  </mime-type>\n";
  };
  // Both kinds begin with the same settings record, so the magic only says
  // "a project"; the extension tells the two apart.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
         type(kProjectMimeType, "Vexa 2D project", "*.vpf") +
         type(k3dProjectMimeType, "Vexa 3D project", "*.v3d") + "</mime-info>\n";
}

// The program's mark, as compiled into the program.
QByteArray AppIconSvg() {
  QFile file(QString::fromLatin1(kProgramIconSvg));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string ProjectIconSvg(const char* label) {
  return std::string(
             R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <path d="M12 4 h28 l12 12 v44 h-40 z" fill="#f4f4f4" stroke="#1f2a5a" stroke-width="2"/>
  <path d="M40 4 v12 h12" fill="#d8d8e8" stroke="#1f2a5a" stroke-width="2"/>
  <g fill="#e84a5f"><rect x="18" y="22" width="3" height="18"/><rect x="26" y="22" width="3" height="18"/><rect x="34" y="22" width="3" height="18"/><rect x="42" y="22" width="3" height="18"/></g>
  <g fill="#4ac0e8"><rect x="21" y="22" width="3" height="18"/><rect x="29" y="22" width="3" height="18"/><rect x="37" y="22" width="3" height="18"/><rect x="45" y="22" width="3" height="18"/></g>
  <text x="32" y="55" font-family="sans-serif" font-size="12" font-weight="bold" text-anchor="middle" fill="#1f2a5a">)") +
         label + "</text>\n</svg>\n";
}

// Written whole or not at all; a failure leaves what was there before.
void WriteFile(const std::string& path, std::string_view content, bool executable = false) {
  const QString name = LocalPath(path);
  QDir().mkpath(QFileInfo(name).absolutePath());
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(content.data(), static_cast<qint64>(content.size()));
  if (!file.commit()) return;
  if (executable) {
    // File managers start a desktop launcher only when it is executable.
    QFile::setPermissions(name,
                          QFile::permissions(name) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
  }
}

void RunTool(const char* tool, const std::string& folder) {
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (program.isEmpty()) return;
  QProcess process;
  // Their advice about search paths is for an administrator, not for the
  // person starting the program.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, {LocalPath(folder)});
  if (!process.waitForFinished(kToolTimeoutMs)) {
    process.kill();
    process.waitForFinished();
  }
}

std::optional<QString> ReadFile(const std::string& path) {
  QFile file(LocalPath(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

// The value of `key` in the [Desktop Entry] group; nullopt when absent.
std::optional<std::string> EntryValue(const QString& entry, const QString& key) {
  bool inGroup = false;
  for (const QString& raw : entry.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inGroup = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inGroup) continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals <= 0 || line.left(equals).trimmed() != key) continue;
    return line.mid(equals + 1).trimmed().toStdString();
  }
  return std::nullopt;
}

}  // namespace

RegistrationPaths DefaultRegistrationPaths() {
  RegistrationPaths paths;
  const QString home = QDir::homePath();
  const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  paths.dataHome =
      FromLocalPath(QDir::isAbsolutePath(dataHome) ? QDir::cleanPath(dataHome)
                                                   : home + QStringLiteral("/.local/share"));
  QString desktop;
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir"));
  if (!tool.isEmpty()) {
    QProcess process;
    process.start(tool, {QStringLiteral("DESKTOP")});
    if (process.waitForFinished(kToolTimeoutMs) && process.exitCode() == 0) {
      desktop = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }
    // Without a configured desktop the tool answers with the home folder,
    // which is no place for a launcher.
    if (QDir(desktop) == QDir(home)) desktop.clear();
  }
  if (desktop.isEmpty()) desktop = home + QStringLiteral("/Desktop");
  if (QFileInfo(desktop).isDir()) paths.desktopFolder = FromLocalPath(QDir::cleanPath(desktop));
  return paths;
}

std::string DesktopEntryPath(const RegistrationPaths& paths) {
  return Join(paths, std::string("applications/") + kEntryName);
}

std::string DesktopEntry(std::string_view programPath) {
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      // The entry format's version: 1.4 is the newest that Debian 12's
      // desktop-file-validate knows, and it rejects any newer one.
      "Version=1.4\n"
      "Name=SuperVexa!3D\n"
      "GenericName=Lenticular Interlacer\n"
      "Comment=Interlace pictures for lenticular and parallax barrier prints\n"
      "Icon=vexa\n"
      "Terminal=false\n"
      "Categories=Graphics;2DGraphics;\n";
  entry += "Exec=" + EscapeEntryString(QuoteExecArgument(programPath)) + " %f\n";
  const std::string folder = ProgramFolderOf(programPath);
  if (!folder.empty()) entry += "Path=" + EscapeEntryString(folder) + "\n";
  entry += std::string("MimeType=") + kProjectMimeType + ";" + k3dProjectMimeType + ";\n";
  return entry;
}

std::optional<std::string> ExecProgram(std::string_view execValue) {
  const std::string value = UnescapeEntryString(execValue);
  std::string program;
  std::size_t i = 0;
  if (!value.empty() && value[0] == '"') {
    for (i = 1; i < value.size() && value[i] != '"'; ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      program += value[i];
    }
    if (i >= value.size()) return std::nullopt;  // no closing quote
  } else {
    i = value.find(' ');
    program = value.substr(0, i);
  }
  std::string result;
  for (std::size_t k = 0; k < program.size(); ++k) {
    result += program[k];
    if (program[k] == '%' && k + 1 < program.size() && program[k + 1] == '%') ++k;
  }
  if (result.empty()) return std::nullopt;
  return result;
}

bool RegistrationIsCurrent(const RegistrationPaths& paths, std::string_view programPath) {
  const std::optional<QString> entry = ReadFile(DesktopEntryPath(paths));
  if (!entry) return false;
  const std::optional<std::string> exec = EntryValue(*entry, QStringLiteral("Exec"));
  if (!exec) return false;
  const std::optional<std::string> program = ExecProgram(*exec);
  if (!program || *program != programPath) return false;
  const std::optional<std::string> mimeTypes = EntryValue(*entry, QStringLiteral("MimeType"));
  if (!mimeTypes) return false;
  const QStringList listed = Q(*mimeTypes).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  if (!listed.contains(QLatin1String(kProjectMimeType)) ||
      !listed.contains(QLatin1String(k3dProjectMimeType))) {
    return false;
  }
  const std::optional<QString> package = ReadFile(Join(paths, kMimePackage));
  return package &&
         package->contains(QStringLiteral("type=\"%1\"").arg(QLatin1String(kProjectMimeType))) &&
         package->contains(QStringLiteral("type=\"%1\"").arg(QLatin1String(k3dProjectMimeType)));
}

RegistrationOutcome RegisterFileTypes(const RegistrationPaths& paths,
                                      std::string_view programPath) {
  if (RegistrationIsCurrent(paths, programPath)) return RegistrationOutcome::kAlreadyCurrent;
  const std::string entry = DesktopEntry(programPath);
  // The types first, so the entry's MimeType names types the desktop knows.
  WriteFile(Join(paths, kMimePackage), MimePackage());
  const QByteArray appIcon = AppIconSvg();
  if (!appIcon.isEmpty()) {
    WriteFile(Join(paths, kAppIcon),
              std::string_view(appIcon.constData(), static_cast<std::size_t>(appIcon.size())));
  }
  WriteFile(Join(paths, kProjectIcon), ProjectIconSvg("2D"));
  WriteFile(Join(paths, k3dProjectIcon), ProjectIconSvg("3D"));
  WriteFile(DesktopEntryPath(paths), entry);
  if (paths.refreshDatabases) {
    RunTool("update-mime-database", Join(paths, "mime"));
    RunTool("update-desktop-database", Join(paths, "applications"));
  }
  // The two shortcuts: the entry itself is the one in the applications menu;
  // its copy on the desktop is the other.
  if (paths.desktopFolder) {
    WriteFile(*paths.desktopFolder + "/" + kEntryName, entry, /*executable=*/true);
  }
  return RegistrationOutcome::kWritten;
}

}  // namespace vexa::app
