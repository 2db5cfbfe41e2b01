// SPDX-License-Identifier: GPL-3.0-or-later
// Language modules are real .rcc files made here with Qt's rcc.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>

#include "app/startup/language_module.h"
#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "platform/scripted/scripted_platform.h"
#include "resources/text_services.h"
#include "tests/app/qt_messages.h"

namespace vexa::app {
namespace {

// Creates missing parent folders first, since MakeModule writes layouts/131.ui under a fresh
// folder. Returns true only when the file opened and every byte was written.
bool WriteText(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A 131 layout with a title of its own, to see which set a load came from,
// and the controls the engines address in it.
const QByteArray kTranslatedProgress = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>P</class><widget class="QDialog" name="P">
<property name="windowTitle"><string>Fortschritt</string></property>
<layout class="QVBoxLayout" name="v">
<item><widget class="QProgressBar" name="c1118"/></item>
<item><widget class="QLabel" name="c1011"/></item>
<item><widget class="QProgressBar" name="c1005"/></item>
<item><widget class="QPushButton" name="c2"/></item>
</layout></widget></ui>
)";

// The same without the input bar c1005.
const QByteArray kProgressWithoutInputBar = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>P</class><widget class="QDialog" name="P">
<property name="windowTitle"><string>Fortschritt</string></property>
<layout class="QVBoxLayout" name="v">
<item><widget class="QProgressBar" name="c1118"/></item>
<item><widget class="QLabel" name="c1011"/></item>
<item><widget class="QPushButton" name="c2"/></item>
</layout></widget></ui>
)";

class LanguageModuleTest : public ::testing::Test {
 protected:
  // Releases the module and restores the built-in texts, so a module loaded here never changes the
  // texts later tests see.
  void TearDown() override {
    ReleaseLanguageModule(selection_);
    resources::ActiveTextSource().UseBuiltIn();
  }

  // The folder path with a trailing slash, in file-system encoding, as SelectLanguageModule takes
  // it. The module is then looked for by kLanguageModuleName inside it.
  std::string Folder() const { return QFile::encodeName(folder_.path() + "/").toStdString(); }
  QString ModuleFile() const { return folder_.path() + "/" + kLanguageModuleName; }

  // Builds the module from a catalogue (none when null) and optional layout 131.
  void MakeModule(const char* catalogue, bool withLayout = false,
                  const QByteArray& layout = kTranslatedProgress) {
    QTemporaryDir source;
    // The .qrc lists only the files actually written, so a null catalogue yields a module with no
    // catalogue.txt at all.
    QByteArray qrc = "<RCC><qresource prefix=\"/\">";
    if (catalogue) {
      ASSERT_TRUE(WriteText(source.filePath("catalogue.txt"), catalogue));
      qrc += "<file>catalogue.txt</file>";
    }
    if (withLayout) {
      ASSERT_TRUE(WriteText(source.filePath("layouts/131.ui"), layout));
      qrc += "<file>layouts/131.ui</file>";
    }
    qrc += "</qresource></RCC>\n";
    ASSERT_TRUE(WriteText(source.filePath("module.qrc"), qrc));
    QProcess rcc;
    rcc.setWorkingDirectory(source.path());
    // rcc --binary writes a standalone resource file straight to the name the selection looks for.
    rcc.start(QStringLiteral(VEXA_RCC),
              {"--binary", "-o", ModuleFile(), source.filePath("module.qrc")});
    // Allows rcc up to 60 seconds; a non-zero exit prints its error output.
    ASSERT_TRUE(rcc.waitForFinished(60000));
    ASSERT_EQ(rcc.exitCode(), 0) << rcc.readAllStandardError().toStdString();
  }

  // Selects the module at Folder() and keeps the result, which TearDown releases.
  void Select() { selection_ = SelectLanguageModule(platform_, Folder()); }

  QTemporaryDir folder_;
  platform::ScriptedPlatform platform_;
  // Outcome and path of the last Select().
  LanguageModuleSelection selection_;
};

TEST_F(LanguageModuleTest, NoModuleKeepsBuiltInTextsSilently) {
  Select();
  // kAbsent, no message and no module: the built-in catalogue still answers text 1 with "1.5".
  EXPECT_EQ(selection_.outcome, LanguageModuleOutcome::kAbsent);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_FALSE(resources::ActiveTextSource().HasModule());
  EXPECT_EQ(resources::LoadText(1), "1.5");
}

TEST_F(LanguageModuleTest, UnreadableFileCountsAsNoModule) {
  // Garbage under the module's name is treated as if no file were there, with no error shown.
  ASSERT_TRUE(WriteText(ModuleFile(), "not a resource file at all"));
  Select();
  EXPECT_EQ(selection_.outcome, LanguageModuleOutcome::kAbsent);
  EXPECT_TRUE(platform_.messages().empty());
}

TEST_F(LanguageModuleTest, AcceptedModuleReplacesTextsAndLayouts) {
  // A tab separates id from text. "\\n" in this source is backslash-n in the file, which parsing
  // turns into a newline, as text 28 shows.
  MakeModule("1\t5.0\n3\tSprachdatei-Fehler!\n28\tWirklich abbrechen?\\nJa oder nein.\n", true);
  Select();
  ASSERT_EQ(selection_.outcome, LanguageModuleOutcome::kAccepted);
  EXPECT_EQ(selection_.path, Folder() + kLanguageModuleName);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_EQ(resources::LoadText(3), "Sprachdatei-Fehler!");
  EXPECT_EQ(resources::LoadText(28), "Wirklich abbrechen?\nJa oder nein.");
  // The module replaces the whole catalogue: what it lacks is empty.
  EXPECT_EQ(resources::LoadText(29), "");

  // kProgressLayout comes from the module's layouts/131.ui, whose title "Fortschritt" marks where
  // it came from.
  std::unique_ptr<QWidget> translated = LoadLayout(kProgressLayout, nullptr, nullptr);
  ASSERT_TRUE(translated);
  EXPECT_EQ(translated->windowTitle(), QStringLiteral("Fortschritt"));
  // Layouts the module lacks still come from the program.
  std::unique_ptr<QWidget> builtIn = LoadLayout(kStreamProgressLayout, nullptr, nullptr);
  ASSERT_TRUE(builtIn);
  EXPECT_EQ(builtIn->windowTitle(), QStringLiteral("Progress"));

  // Releasing restores both the built-in text 1 and the built-in layout.
  ReleaseLanguageModule(selection_);
  EXPECT_EQ(resources::LoadText(1), "1.5");
  EXPECT_EQ(LoadLayout(kProgressLayout, nullptr, nullptr)->windowTitle(),
            QStringLiteral("Progress"));
}

// A module layout that cannot serve (broken, or lacking a control the code
// addresses) is reported and the program's own layout is used instead: the
// person gets a working window, never a crash.
struct UnusableLayoutCase {
  const char* name;
  QByteArray layout;
  const char* report;
};
void PrintTo(const UnusableLayoutCase& c, std::ostream* os) {
  *os << c.name;
}
class LanguageModuleUnusableLayout : public LanguageModuleTest,
                                     public ::testing::WithParamInterface<UnusableLayoutCase> {};

TEST_P(LanguageModuleUnusableLayout, FallsBackToTheBuiltInOne) {
  // Version 5.0, so the module is accepted and only the layout is at fault.
  MakeModule("1\t5.0\n", true, GetParam().layout);
  Select();
  ASSERT_EQ(selection_.outcome, LanguageModuleOutcome::kAccepted);
  // Captures Qt log messages during the load, so each report can be counted.
  test_messages::CapturedMessages captured;
  QString error;
  // The error string is printed only if no layout comes back at all.
  std::unique_ptr<QWidget> layout = LoadLayout(kProgressLayout, nullptr, &error);
  ASSERT_NE(layout, nullptr) << error.toStdString();
  EXPECT_EQ(layout->windowTitle(), QStringLiteral("Progress"));
  // The fallback has the input bar the code addresses, the very control the LacksAControl case
  // removes.
  EXPECT_NE(platform::FindControl<QProgressBar>(layout.get(), kInputBarId), nullptr);
  EXPECT_EQ(captured.Count(QStringLiteral("Layout 131 of the language module")), 1);
  EXPECT_EQ(captured.Count(QString::fromLatin1(GetParam().report)), 1)
      << captured.messages().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LanguageModuleUnusableLayout,
    ::testing::Values(UnusableLayoutCase{"Broken", "<ui version=\"4.0\"><widget class=\"QDialog\"",
                                         "Cannot build"},
                      UnusableLayoutCase{"LacksAControl", kProgressWithoutInputBar, "lacks c1005"}),
    [](const ::testing::TestParamInfo<UnusableLayoutCase>& info) { return info.param.name; });

struct VersionCase {
  const char* name;
  const char* catalogue;  // nullptr: the module has no catalogue at all
  LanguageModuleOutcome outcome;
};
void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << c.name;
}

class LanguageModuleVersion : public LanguageModuleTest,
                              public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LanguageModuleVersion, IsAcceptedOnlyForVersionFivePointZero) {
  MakeModule(GetParam().catalogue, true);
  Select();
  ASSERT_EQ(selection_.outcome, GetParam().outcome);
  if (GetParam().outcome == LanguageModuleOutcome::kAccepted) {
    EXPECT_TRUE(platform_.messages().empty());
    return;
  }
  ASSERT_EQ(platform_.messages().size(), 1u);
  const platform::Message& message = platform_.messages().front();
  // Text ids 2 and 3. The caption appears in the built-in language, not the module's.
  EXPECT_EQ(message.textId, 2);
  EXPECT_EQ(message.captionId, 3);
  EXPECT_EQ(message.flags, platform::kErrorOk);
  // Shown in the built-in language, the rejected module's path on the last line.
  EXPECT_EQ(message.caption, "Language file error!");
  // The message ends with a blank line followed by the rejected module's path.
  const std::string expectedTail = "\n\n" + selection_.path;
  ASSERT_GE(message.text.size(), expectedTail.size());
  EXPECT_EQ(message.text.substr(message.text.size() - expectedTail.size()), expectedTail);
  EXPECT_EQ(selection_.path, Folder() + kLanguageModuleName);
  // Nothing of the rejected module stays in use.
  EXPECT_EQ(resources::LoadText(1), "1.5");
  // After a rejection the module's layout path no longer exists, so LoadLayout cannot reach it.
  EXPECT_FALSE(QFile::exists(ModuleLayoutPath(kProgressLayout)));
  EXPECT_EQ(LoadLayout(kProgressLayout, nullptr, nullptr)->windowTitle(),
            QStringLiteral("Progress"));
}

// Only a text 1 of exactly "5.0" is accepted, and CRLF lines count the same. "5.00", a leading
// blank, a missing text 1 or a missing catalogue are each rejected.
INSTANTIATE_TEST_SUITE_P(
    Versions, LanguageModuleVersion,
    ::testing::Values(
        VersionCase{"FivePointZero", "1\t5.0\n", LanguageModuleOutcome::kAccepted},
        VersionCase{"FivePointZeroWindowsLines", "2\tx\r\n1\t5.0\r\n",
                    LanguageModuleOutcome::kAccepted},
        VersionCase{"BuiltInVersion", "1\t1.5\n", LanguageModuleOutcome::kRejected},
        VersionCase{"FivePointZeroZero", "1\t5.00\n", LanguageModuleOutcome::kRejected},
        VersionCase{"LeadingBlank", "1\t 5.0\n", LanguageModuleOutcome::kRejected},
        VersionCase{"NoVersionText", "2\tno version here\n", LanguageModuleOutcome::kRejected},
        VersionCase{"NoCatalogue", nullptr, LanguageModuleOutcome::kRejected}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(LanguageModuleCatalogue, ParsesEscapesAndSkipsMalformedLines) {
  const auto texts = ParseModuleCatalogue(
      "1\t5.0\r\n"
      "5\tback\\t%s\n"
      "12\ta\\\\n stays a backslash and n\n"
      "13\tunknown \\q kept\n"
      "no tab on this line\n"
      "x7\tnot a number\n"
      "\tno id\n"
      "99999\tout of range\n"
      "12\tlast one wins\n"
      "20\t\n"
      "21\tno newline at end");
  const std::map<int, std::string> expected = {
      {1, "5.0"}, {5, "back\t%s"},          {12, "last one wins"}, {13, "unknown \\q kept"},
      {20, ""},   {21, "no newline at end"}};
  EXPECT_EQ(texts, expected);
  // "\\\\n" here is two backslashes and n in the text. The pair decodes to one backslash, leaving
  // backslash-n rather than a newline.
  EXPECT_EQ(ParseModuleCatalogue("12\ta\\\\n\n").at(12), "a\\n");
}

}  // namespace
}  // namespace vexa::app
