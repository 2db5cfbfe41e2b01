// SPDX-License-Identifier: GPL-3.0-or-later
// Every shipped layout loads, names its controls "c<id>" without clashes, and
// has every control the code asks it for; every progress window the engines
// open holds what they address in it; a missing control or layout is reported
// and stood in for, never the end of the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QXmlStreamReader>

#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"
#include "core/interlacer.h"
#include "core/resampler.h"
#include "depth3d/view_files.h"
#include "image/resample_file.h"
#include "image/save_picture.h"
#include "platform/progress_layouts.h"
#include "platform/qt/qt_platform.h"
#include "print/line_screen_test.h"
#include "print/print_test_page.h"
#include "tests/app/qt_messages.h"

namespace vexa::app {
namespace {

QStringList ShippedLayouts() {
  return QDir(QStringLiteral(":/layouts")).entryList({QStringLiteral("*.ui")}, QDir::Files);
}

// The objectNames a layout gives: widgets, layouts, spacers and actions.
QStringList ObjectNames(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return {};
  }
  static const QSet<QString> named = {"widget", "layout", "spacer", "action", "actiongroup"};
  QStringList names;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && named.contains(xml.name().toString())) {
      names << xml.attributes().value(QStringLiteral("name")).toString();
    }
  }
  if (xml.hasError()) *error = xml.errorString();
  return names;
}

TEST(ShippedLayouts, EachLoadsWithUniqueWellFormedControlIds) {
  const QStringList layouts = ShippedLayouts();
  ASSERT_FALSE(layouts.isEmpty());
  for (const QString& fileName : layouts) {
    SCOPED_TRACE(fileName.toStdString());
    bool numbered = false;
    const int layoutId = QFileInfo(fileName).completeBaseName().toInt(&numbered);
    ASSERT_TRUE(numbered) << "a layout file is named by its id";

    QString error;
    const QStringList names = ObjectNames(QStringLiteral(":/layouts/") + fileName, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QSet<int> ids;
    for (const QString& name : names) {
      // "c" and a digit start a control id; then the whole name must be one.
      if (name.size() < 2 || name[0] != QLatin1Char('c') || !name[1].isDigit()) continue;
      bool ok = false;
      const int id = name.mid(1).toInt(&ok);
      EXPECT_TRUE(ok && id > 0 && id <= 65535) << "malformed control name " << name.toStdString();
      EXPECT_FALSE(ids.contains(id)) << "control id used twice: " << name.toStdString();
      ids.insert(id);
    }

    std::unique_ptr<QWidget> root = LoadLayout(layoutId, nullptr, &error);
    ASSERT_TRUE(root) << error.toStdString();
    EXPECT_EQ(root->property(platform::kLayoutIdProperty).toInt(), layoutId);
  }
}

TEST(ShippedLayouts, HaveEveryControlTheCodeAsksFor) {
  for (const RequiredControls& row : RequiredLayoutControls()) {
    SCOPED_TRACE(row.layoutId);
    QString error;
    std::unique_ptr<QWidget> root = LoadLayout(row.layoutId, nullptr, &error);
    ASSERT_TRUE(root) << error.toStdString();
    for (int id : row.controlIds) {
      EXPECT_NE(platform::FindControl<QWidget>(root.get(), id), nullptr) << "missing c" << id;
    }
  }
}

// A stale build (a layout added without the resource list following) would
// ship a program that lacks it.
TEST(ShippedLayouts, EverySourceLayoutIsCompiledIn) {
  const QStringList sources = QDir(QStringLiteral(VEXA_SOURCE_DIR "/resources/layouts"))
                                  .entryList({QStringLiteral("*.ui")}, QDir::Files);
  ASSERT_FALSE(sources.isEmpty());
  EXPECT_EQ(ShippedLayouts(), sources);
}

TEST(LayoutLoader, UnknownLayoutGivesNullWithAReason) {
  QString error;
  EXPECT_EQ(LoadLayout(4242, nullptr, &error), nullptr);
  EXPECT_TRUE(error.contains(QStringLiteral("4242"))) << error.toStdString();
  EXPECT_TRUE(ActiveLayoutPath(4242).isEmpty());
}

TEST(LayoutLoader, MissingControlIsReportedOnceAndAHiddenStandInTakesItsPlace) {
  std::unique_ptr<QWidget> root = LoadLayout(kStreamProgressLayout, nullptr, nullptr);
  ASSERT_TRUE(root);
  EXPECT_NE(Control<QProgressBar>(root.get(), kTotalBarId), nullptr);
  // The same id asked for as the wrong type is as missing as an absent one.
  EXPECT_EQ(platform::FindControl<QProgressBar>(root.get(), kCancelId), nullptr);

  test_messages::CapturedMessages captured;
  QProgressBar* standIn = Control<QProgressBar>(root.get(), kInputBarId);
  ASSERT_NE(standIn, nullptr);
  EXPECT_EQ(captured.Count("Layout 159 has no control c1005 of type QProgressBar"), 1)
      << captured.messages().join("\n").toStdString();
  EXPECT_EQ(standIn->parentWidget(), root.get());
  EXPECT_TRUE(standIn->isHidden());
  standIn->setValue(3);  // usable like the real one
  // Asked again (every row of a job), it is the same control, not a new report.
  EXPECT_EQ(Control<QProgressBar>(root.get(), kInputBarId), standIn);
  EXPECT_EQ(captured.messages().size(), 1);

  // An abstract type gets a concrete stand-in that can be clicked.
  QAbstractButton* button = Control<QAbstractButton>(root.get(), 4242);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(qobject_cast<QPushButton*>(button));
  button->click();
  EXPECT_EQ(captured.Count("Layout 159 has no control c4242"), 1);
}

TEST(LayoutLoader, ADialogWithoutALayoutOpensEmptyInsteadOfEndingTheProgram) {
  test_messages::CapturedMessages captured;
  std::unique_ptr<QWidget> root = LoadLayoutOrStandIn(4242, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->property(platform::kLayoutIdProperty).toInt(), 4242);
  EXPECT_EQ(captured.Count("Layout 4242 cannot be built"), 1);
  EXPECT_NE(Control<QLabel>(root.get(), 1064), nullptr);
}

// ---- Progress windows --------------------------------------------------------

// What a progress window's text line may be: SetText fills any of these.
bool IsTextLine(QWidget* control) {
  return qobject_cast<QLabel*>(control) || qobject_cast<QLineEdit*>(control) ||
         qobject_cast<QAbstractButton*>(control);
}

QWidget* OpenWindowOfLayout(int layoutId) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->property(platform::kLayoutIdProperty).toInt() == layoutId) return widget;
  }
  return nullptr;
}

// Every window the engines open, shipped or plain, holds every bar and text
// line they address in it, of a type that can show it, and a Cancel; driving
// each through the desktop's platform reports nothing.
TEST(ProgressWindows, HoldEveryControlTheEnginesAddress) {
  platform::QtPlatform platform(&LoadLayout);
  for (const platform::ProgressLayout& row : platform::ProgressLayouts()) {
    SCOPED_TRACE(row.layoutId);
    const bool shipped = QFile::exists(BuiltInLayoutPath(row.layoutId));
    if (shipped) {
      std::unique_ptr<QWidget> root = LoadLayout(row.layoutId, nullptr, nullptr);
      ASSERT_TRUE(root);
      for (int bar : row.bars) {
        EXPECT_NE(platform::FindControl<QProgressBar>(root.get(), bar), nullptr) << "bar c" << bar;
      }
      for (int text : row.texts) {
        EXPECT_TRUE(IsTextLine(platform::FindControl<QWidget>(root.get(), text)))
            << "text line c" << text;
      }
      EXPECT_NE(platform::FindControl<QAbstractButton>(root.get(), platform::kProgressCancelId),
                nullptr);
    }
    test_messages::CapturedMessages captured;
    {
      std::unique_ptr<platform::ProgressWindow> progress =
          platform.OpenProgress(platform::Owner{}, row.layoutId);
      QWidget* window = OpenWindowOfLayout(row.layoutId);
      ASSERT_NE(window, nullptr);
      for (int bar : row.bars) {
        progress->SetRange(bar, 0, 20);
        progress->SetPosition(bar, 7);
        auto* shown = platform::FindControl<QProgressBar>(window, bar);
        ASSERT_NE(shown, nullptr) << "bar c" << bar;
        EXPECT_EQ(shown->value(), 7);
        EXPECT_FALSE(shown->isHidden()) << "bar c" << bar;
      }
      for (int text : row.texts) {
        progress->SetText(text, "Saving...");
        auto* shown = platform::FindControl<QLabel>(window, text);
        ASSERT_NE(shown, nullptr) << "text line c" << text;
        EXPECT_EQ(shown->text(), "Saving...");
        EXPECT_FALSE(shown->isHidden()) << "text line c" << text;
      }
      // The plain window makes nothing new for controls it was built with.
      if (!shipped) {
        EXPECT_EQ(window->findChildren<QProgressBar*>().size(),
                  static_cast<qsizetype>(row.bars.size()));
      }
    }
    EXPECT_TRUE(captured.messages().isEmpty()) << captured.messages().join("\n").toStdString();
  }
}

// The engines name their windows and controls in their own headers; each pair
// must be a row of the table the platforms build from.
struct EngineControl {
  const char* engine;
  int layoutId;
  int controlId;  // 0: the window is only opened
  platform::ProgressControl kind;
};
void PrintTo(const EngineControl& c, std::ostream* os) {
  *os << c.engine << " " << c.layoutId << "/c" << c.controlId;
}
class ProgressWindowsOfEngines : public ::testing::TestWithParam<EngineControl> {};

TEST_P(ProgressWindowsOfEngines, AreInTheTable) {
  const EngineControl& c = GetParam();
  ASSERT_NE(platform::FindProgressLayout(c.layoutId), nullptr);
  if (c.controlId != 0) {
    EXPECT_TRUE(platform::ProgressLayoutHas(c.layoutId, c.controlId, c.kind));
  }
}

using platform::ProgressControl;
INSTANTIATE_TEST_SUITE_P(
    Engines, ProgressWindowsOfEngines,
    ::testing::Values(
        EngineControl{"interlacer", core::kProgressLayout, core::kTotalBar, ProgressControl::kBar},
        EngineControl{"interlacer", core::kProgressLayout, core::kInputBar, ProgressControl::kBar},
        EngineControl{"interlacer", core::kProgressLayout, core::kProgressText,
                      ProgressControl::kText},
        EngineControl{"streaming", core::kStreamProgressLayout, core::kTotalBar,
                      ProgressControl::kBar},
        EngineControl{"streaming", core::kStreamProgressLayout, core::kProgressText,
                      ProgressControl::kText},
        EngineControl{"resampler", core::kResampleProgressLayout, core::kResampleBar,
                      ProgressControl::kBar},
        EngineControl{"resample file", image::kResampleProgressLayoutId,
                      image::kResampleProgressBarId, ProgressControl::kBar},
        EngineControl{"save picture", image::kPleaseWaitLayoutId, image::kPleaseWaitTextId,
                      ProgressControl::kText},
        EngineControl{"pitch test", print::kGeneratingFileLayoutId, print::kGeneratingFileBarId,
                      ProgressControl::kBar},
        EngineControl{"print test page", print::kPrinterStatusLayoutId, 0, ProgressControl::kBar},
        EngineControl{"3D view files", depth3d::kViewFilesProgressLayout,
                      depth3d::kViewFilesTotalBar, ProgressControl::kBar},
        EngineControl{"3D view files", depth3d::kViewFilesProgressLayout,
                      depth3d::kViewFilesViewBar, ProgressControl::kBar},
        EngineControl{"3D view files", depth3d::kViewFilesProgressLayout,
                      depth3d::kViewFilesViewText, ProgressControl::kText}));

}  // namespace
}  // namespace vexa::app
