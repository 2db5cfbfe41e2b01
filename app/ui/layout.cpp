// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/layout.h"

#include <QFile>
#include <QUiLoader>

#include "app/ui/layout_ids.h"
#include "resources/text_services.h"

namespace vexa::app {

// For example, layout 102 gives ":/layouts/102.ui".
QString BuiltInLayoutPath(int layoutId) {
  return QStringLiteral(":/layouts/%1.ui").arg(layoutId);
}

QString ModuleLayoutPath(int layoutId) {
  return QStringLiteral(":/lang/layouts/%1.ui").arg(layoutId);
}

// Only checks that the files exist. LoadLayout may still fall back to the built-in layout when the
// module's one cannot be built or lacks controls.
QString ActiveLayoutPath(int layoutId) {
  // A rejected module is unregistered again, so whatever sits under :/lang
  // belongs to an accepted one.
  QString module = ModuleLayoutPath(layoutId);
  if (QFile::exists(module)) return module;
  QString builtIn = BuiltInLayoutPath(layoutId);
  if (QFile::exists(builtIn)) return builtIn;
  return {};
}

namespace {

// `error` is written without a null check, so every caller passes a string. The id property is set
// only on a root that was built.
std::unique_ptr<QWidget> BuildLayout(const QString& path, int layoutId, QWidget* parent,
                                     QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return nullptr;
  }
  QUiLoader loader;
  std::unique_ptr<QWidget> root(loader.load(&file, parent));
  if (!root) {
    *error = QStringLiteral("Cannot build %1: %2").arg(path, loader.errorString());
    return nullptr;
  }
  root->setProperty(platform::kLayoutIdProperty, layoutId);
  return root;
}

// The controls the code asks of `layoutId` that `root` lacks, as "c1011 c1118".
QString MissingControls(int layoutId, QWidget* root) {
  QStringList missing;
  for (int id : ControlsRequiredOf(layoutId)) {
    if (!platform::FindControl<QWidget>(root, id)) missing << platform::ControlName(id);
  }
  return missing.join(QLatin1Char(' '));
}

}  // namespace

std::unique_ptr<QWidget> LoadLayout(int layoutId, QWidget* parent, QString* error) {
  QString reason;
  const QString module = ModuleLayoutPath(layoutId);
  if (QFile::exists(module)) {
    // A translation is the module maker's work, not the person's: when it
    // cannot serve, the program's own layout can.
    std::unique_ptr<QWidget> root = BuildLayout(module, layoutId, parent, &reason);
    if (root) {
      const QString missing = MissingControls(layoutId, root.get());
      // An incomplete module layout is destroyed when `root` leaves this block, before the
      // built-in one is built.
      if (missing.isEmpty()) return root;
      reason = QStringLiteral("%1 lacks %2").arg(module, missing);
    }
    qCritical("Layout %d of the language module cannot be used (%s); the built-in one is used",
              layoutId, qPrintable(reason));
  }
  const QString builtIn = BuiltInLayoutPath(layoutId);
  // The module's failure reason has only been logged; `error` then gets this message or the
  // built-in build's reason. A null `error` is allowed, since the work is done in `reason`.
  if (!QFile::exists(builtIn)) {
    if (error) *error = QStringLiteral("There is no layout %1").arg(layoutId);
    return nullptr;
  }
  std::unique_ptr<QWidget> root = BuildLayout(builtIn, layoutId, parent, &reason);
  if (!root && error) *error = reason;
  return root;
}

std::unique_ptr<QWidget> LoadLayoutOrStandIn(int layoutId, QWidget* parent) {
  QString error;
  std::unique_ptr<QWidget> root = LoadLayout(layoutId, parent, &error);
  if (root) return root;
  qCritical("Layout %d cannot be built (%s); an empty window stands in", layoutId,
            qPrintable(error));
  root = std::make_unique<QWidget>(parent);
  root->setProperty(platform::kLayoutIdProperty, layoutId);
  root->setWindowTitle(QStringLiteral("Layout %1").arg(layoutId));
  return root;
}

QString Text(int id) {
  // QString::fromStdString reads the catalogue text as UTF-8.
  return QString::fromStdString(resources::LoadText(id));
}

}  // namespace vexa::app
