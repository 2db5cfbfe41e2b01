// SPDX-License-Identifier: GPL-3.0-or-later
// Every shipped layout loads, names its controls "c<id>" without clashes, and
// has every control the code asks it for.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QSet>
#include <QXmlStreamReader>

#include "app/ui/layout.h"
#include "app/ui/layout_ids.h"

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

TEST(LayoutLoader, ControlFindsByIdAndTypeAndDiesNamingLayoutAndId) {
  std::unique_ptr<QWidget> root = LoadLayout(kStreamProgressLayout, nullptr, nullptr);
  ASSERT_TRUE(root);
  EXPECT_NE(Control<QProgressBar>(root.get(), kTotalBarId), nullptr);
  // The same id asked for as the wrong type is as missing as an absent one.
  EXPECT_EQ(platform::FindControl<QProgressBar>(root.get(), kCancelId), nullptr);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Control<QProgressBar>(root.get(), kInputBarId), "Layout 159 has no control c1005");
}

}  // namespace
}  // namespace vexa::app
