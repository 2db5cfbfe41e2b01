// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/layout.h"

#include <QFile>
#include <QUiLoader>

#include "resources/text_services.h"

namespace vexa::app {

QString BuiltInLayoutPath(int layoutId) {
  return QStringLiteral(":/layouts/%1.ui").arg(layoutId);
}

QString ModuleLayoutPath(int layoutId) {
  return QStringLiteral(":/lang/layouts/%1.ui").arg(layoutId);
}

QString ActiveLayoutPath(int layoutId) {
  // A rejected module is unregistered again, so whatever sits under :/lang
  // belongs to an accepted one.
  QString module = ModuleLayoutPath(layoutId);
  if (QFile::exists(module)) return module;
  QString builtIn = BuiltInLayoutPath(layoutId);
  if (QFile::exists(builtIn)) return builtIn;
  return {};
}

std::unique_ptr<QWidget> LoadLayout(int layoutId, QWidget* parent, QString* error) {
  const QString path = ActiveLayoutPath(layoutId);
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("There is no layout %1").arg(layoutId);
    return nullptr;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return nullptr;
  }
  QUiLoader loader;
  std::unique_ptr<QWidget> root(loader.load(&file, parent));
  if (!root) {
    if (error) *error = QStringLiteral("Cannot build %1: %2").arg(path, loader.errorString());
    return nullptr;
  }
  root->setProperty(platform::kLayoutIdProperty, layoutId);
  return root;
}

QString Text(int id) {
  return QString::fromStdString(resources::LoadText(id));
}

}  // namespace vexa::app
