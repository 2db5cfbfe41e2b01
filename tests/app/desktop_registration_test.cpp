// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/startup/desktop_registration.h"

namespace vexa::app {
namespace {

// Returns an empty string when the file cannot be opened, so a missing file reads the same as an
// empty one. The icon checks and the magic check below rely on this.
std::string Read(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// The ASSERT only leaves this helper, not the calling test. Opening write-only replaces whatever
// the file held, which the tests use to swap in an edited entry or package.
void Write(const std::string& path, const std::string& content) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content.data(), static_cast<qint64>(content.size()));
}

// Matches "Exec=" only at the start of a line after the first, so a "TryExec=" line is not taken
// for it. Adding 6 skips "\nExec=". For example, "...\nExec=\"/usr/bin/vexa\" %f\nMimeType=..."
// yields "\"/usr/bin/vexa\" %f". If no newline follows, the rest of the text is returned.
std::string ExecLine(const std::string& entry) {
  std::size_t begin = entry.find("\nExec=");
  if (begin == std::string::npos) return {};
  begin += 6;
  return entry.substr(begin, entry.find('\n', begin) - begin);
}

// Only the first occurrence is replaced. The assertion makes a damage whose text is absent fail
// the test, rather than leave the registration untouched and pass as current.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

class DesktopRegistration : public ::testing::Test {
 protected:
  // XDG_DATA_HOME is saved before it is overwritten and set before DefaultRegistrationPaths runs,
  // so dataHome lands inside the temporary folder. Database refreshing is off here, so no external
  // tool runs; only MimeDatabaseLearnsBothTypes turns it back on.
  void SetUp() override {
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    // A separate flag is needed because qgetenv gives an empty array both for an unset variable
    // and for one set to empty.
    hadDataHome_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    ASSERT_TRUE(QDir().mkpath(root_.filePath("Desktop")));
    qputenv("XDG_DATA_HOME", root_.filePath("data").toUtf8());
    paths_ = DefaultRegistrationPaths();
    paths_.desktopFolder = root_.filePath("Desktop").toStdString();
    paths_.refreshDatabases = false;
  }
  // Restores the variable exactly as it was, set or unset, so later tests in the same process see
  // the original environment.
  void TearDown() override {
    if (hadDataHome_) {
      qputenv("XDG_DATA_HOME", savedDataHome_);
    } else {
      qunsetenv("XDG_DATA_HOME");
    }
  }

  std::string Data(const char* relative) const { return paths_.dataHome + "/" + relative; }

  QTemporaryDir root_;
  RegistrationPaths paths_;
  QByteArray savedDataHome_;
  bool hadDataHome_ = false;
  // The space in the path makes the Exec line need quoting, as the expected "\"/opt/vexa
  // dir/bin/vexa\" %f" shows.
  const std::string program_ = "/opt/vexa dir/bin/vexa";
};

// With the variable unset, or set to a relative path, the data home falls back to ~/.local/share
// under the home folder.
TEST_F(DesktopRegistration, HonoursXdgDataHome) {
  EXPECT_EQ(paths_.dataHome, root_.filePath("data").toStdString());
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DefaultRegistrationPaths().dataHome, QDir::homePath().toStdString() + "/.local/share");
  // A relative value is invalid by the base directory rules and is ignored.
  qputenv("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(DefaultRegistrationPaths().dataHome, QDir::homePath().toStdString() + "/.local/share");
}

// The test expects a current registration to be left untouched. An extra key in the entry
// survives, and a deleted desktop shortcut is not recreated, because kAlreadyCurrent skips all
// writing.
TEST_F(DesktopRegistration, WritesEverythingOnceAndLeavesACurrentRegistrationAlone) {
  EXPECT_FALSE(RegistrationIsCurrent(paths_, program_));
  ASSERT_EQ(RegisterFileTypes(paths_, program_), RegistrationOutcome::kWritten);

  const std::string entry = Read(DesktopEntryPath(paths_));
  EXPECT_EQ(ExecLine(entry), "\"/opt/vexa dir/bin/vexa\" %f");
  EXPECT_NE(entry.find("\nMimeType=application/x-vexa-project;application/x-vexa-3d-project;\n"),
            std::string::npos);
  const std::string package = Read(Data("mime/packages/vexa.xml"));
  EXPECT_NE(package.find("<glob pattern=\"*.vpf\"/>"), std::string::npos);
  EXPECT_NE(package.find("<glob pattern=\"*.v3d\"/>"), std::string::npos);
  EXPECT_NE(package.find("value=\"\\x09\\xde\\x34\\xac\""), std::string::npos);
  for (const char* icon : {"icons/hicolor/scalable/apps/vexa.svg",
                           "icons/hicolor/scalable/mimetypes/application-x-vexa-project.svg",
                           "icons/hicolor/scalable/mimetypes/application-x-vexa-3d-project.svg"}) {
    EXPECT_NE(Read(Data(icon)).find("<svg"), std::string::npos) << icon;
  }
  const QString shortcut = root_.filePath("Desktop/vexa.desktop");
  // The desktop shortcut is a byte-for-byte copy of the menu entry, and it is marked executable.
  EXPECT_EQ(Read(shortcut.toStdString()), entry);
  EXPECT_TRUE(QFileInfo(shortcut).isExecutable());
  EXPECT_TRUE(RegistrationIsCurrent(paths_, program_));

  // Edits that leave it current survive the next start.
  Write(DesktopEntryPath(paths_), entry + "X-Edited=yes\n");
  QFile::remove(shortcut);
  EXPECT_EQ(RegisterFileTypes(paths_, program_), RegistrationOutcome::kAlreadyCurrent);
  EXPECT_NE(Read(DesktopEntryPath(paths_)).find("X-Edited=yes"), std::string::npos);
  EXPECT_FALSE(QFile::exists(shortcut));
}

// A different program path makes the entry stale. Rewriting it drops the user's extra key and
// brings the shortcut back in line with the new entry.
TEST_F(DesktopRegistration, MovedProgramRewritesEntryAndShortcut) {
  ASSERT_EQ(RegisterFileTypes(paths_, program_), RegistrationOutcome::kWritten);
  Write(DesktopEntryPath(paths_), Read(DesktopEntryPath(paths_)) + "X-Edited=yes\n");
  const std::string moved = "/home/someone/vexa";
  EXPECT_FALSE(RegistrationIsCurrent(paths_, moved));
  ASSERT_EQ(RegisterFileTypes(paths_, moved), RegistrationOutcome::kWritten);
  const std::string entry = Read(DesktopEntryPath(paths_));
  EXPECT_EQ(ExecLine(entry), "\"/home/someone/vexa\" %f");
  EXPECT_EQ(entry.find("X-Edited"), std::string::npos);
  EXPECT_EQ(Read(root_.filePath("Desktop/vexa.desktop").toStdString()), entry);
  EXPECT_TRUE(RegistrationIsCurrent(paths_, moved));
}

// Each damage makes the registration stale, and the next start repairs it.
struct Damage {
  const char* name;
  // Edits the entry text, the package text, or both, in place before they are written back.
  void (*apply)(std::string& entry, std::string& package);
};
// Lets googletest print a parameter by its name instead of by its raw bytes.
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

class DesktopRegistrationDamage : public DesktopRegistration,
                                  public ::testing::WithParamInterface<Damage> {};

// After a clean registration, one damage is written over the files. The check must then call it
// stale, and a second RegisterFileTypes must write it back to current.
TEST_P(DesktopRegistrationDamage, IsNotCurrentAndIsRepaired) {
  ASSERT_EQ(RegisterFileTypes(paths_, program_), RegistrationOutcome::kWritten);
  std::string entry = Read(DesktopEntryPath(paths_));
  std::string package = Read(Data("mime/packages/vexa.xml"));
  GetParam().apply(entry, package);
  Write(DesktopEntryPath(paths_), entry);
  Write(Data("mime/packages/vexa.xml"), package);
  EXPECT_FALSE(RegistrationIsCurrent(paths_, program_));
  EXPECT_EQ(RegisterFileTypes(paths_, program_), RegistrationOutcome::kWritten);
  EXPECT_TRUE(RegistrationIsCurrent(paths_, program_));
}

// The last argument names each instantiation after its Damage, so the names must stay valid
// test-name identifiers.
INSTANTIATE_TEST_SUITE_P(
    Damages, DesktopRegistrationDamage,
    ::testing::Values(
        Damage{"OtherProgram",
               [](std::string& e, std::string&) { Replace(e, "/opt/vexa dir", "/usr"); }},
        // Names differing in case are different files here.
        Damage{"OtherCase",
               [](std::string& e, std::string&) { Replace(e, "/opt/vexa dir", "/opt/Vexa dir"); }},
        Damage{"ProgramPathIsOnlyAPrefix",
               [](std::string& e, std::string&) { Replace(e, "bin/vexa\"", "bin/vexa-old\""); }},
        Damage{"NoExec", [](std::string& e, std::string&) { Replace(e, "\nExec=", "\nTryExec="); }},
        Damage{
            "Only2dTypeInEntry",
            [](std::string& e, std::string&) { Replace(e, "application/x-vexa-3d-project;", ""); }},
        Damage{"Only3dTypeInPackage",
               [](std::string&, std::string& p) {
                 // Replaces the 2D type's declaration with an unrelated type, leaving only the 3D
                 // project type in the package.
                 Replace(p, "type=\"application/x-vexa-project\"", "type=\"text/plain\"");
               }},
        Damage{"NoPackage", [](std::string&, std::string& p) { p.clear(); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Each path is built into an entry and parsed back from its Exec line, and must come back exactly,
// despite spaces, quotes, dollar signs, backticks, backslashes, percent signs and semicolons. An
// unquoted program is taken up to the first space. An unterminated quote or an empty line gives no
// program.
TEST(DesktopRegistrationExec, NamesAwkwardProgramPathsExactly) {
  for (const char* path : {"/usr/bin/vexa", "/opt/My Programs/SuperVexa!3D/vexa", "/a\"quoted\"/v",
                           "/cost$HOME/`x`/v", "/back\\slash/v", "/100%/v", "/semi;colon/v"}) {
    SCOPED_TRACE(path);
    const std::string exec = ExecLine(DesktopEntry(path));
    ASSERT_FALSE(exec.empty());
    EXPECT_EQ(ExecProgram(exec), std::optional<std::string>(path));
  }
  EXPECT_EQ(ExecProgram("vexa %f"), std::optional<std::string>("vexa"));
  EXPECT_EQ(ExecProgram("\"/unterminated %f"), std::nullopt);
  EXPECT_EQ(ExecProgram(""), std::nullopt);
}

// The entry must be one that the desktop's own checker accepts (it rejects
// a Version its freedesktop.org release does not know), whatever the path.
TEST(DesktopRegistrationExec, EntryPassesDesktopFileValidate) {
  const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
  if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* path : {"/usr/bin/vexa", "/opt/My Programs/SuperVexa!3D/vexa", "/a\"quoted\"/v",
                           "/cost$HOME/`x`/v", "/back\\slash/v", "/100%/v", "/semi;colon/v"}) {
    SCOPED_TRACE(path);
    // The same file is reused for each path, and Truncate makes each entry replace the previous
    // one.
    const QString file = folder.filePath("vexa.desktop");
    QFile entry(file);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string text = DesktopEntry(path);
    entry.write(text.data(), static_cast<qint64>(text.size()));
    entry.close();
    QProcess check;
    check.start(validator, {file});
    ASSERT_TRUE(check.waitForFinished(30000));
    // A non-zero exit means the validator rejected the entry. Its output is shown with the
    // failure.
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString()
                                   << check.readAllStandardError().toStdString();
  }
}

// The package must be one that shared-mime-info itself accepts.
TEST_F(DesktopRegistration, MimeDatabaseLearnsBothTypes) {
  if (QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
    GTEST_SKIP() << "update-mime-database is not installed";
  }
  // With refreshing on, registration runs update-mime-database over the data home. That produces
  // globs2, a per-type XML file and the compiled magic file checked below.
  paths_.refreshDatabases = true;
  ASSERT_EQ(RegisterFileTypes(paths_, program_), RegistrationOutcome::kWritten);
  const std::string globs = Read(Data("mime/globs2"));
  EXPECT_NE(globs.find("application/x-vexa-project:*.vpf"), std::string::npos) << globs;
  EXPECT_NE(globs.find("application/x-vexa-3d-project:*.v3d"), std::string::npos) << globs;
  EXPECT_TRUE(
      QFile::exists(QString::fromStdString(Data("mime/application/x-vexa-3d-project.xml"))));
  // A non-empty magic file shows that the package's content rule was accepted and compiled.
  EXPECT_FALSE(Read(Data("mime/magic")).empty());
}

}  // namespace
}  // namespace vexa::app
