// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help/help_window.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace vexa::app {

QString HelpFileName(bool mode3D) {
  return mode3D ? QStringLiteral("Vexa3D.html") : QStringLiteral("Vexa.html");
}

QString FindHelpFile(const std::string& programFolder, bool mode3D) {
  const QString folder = QString::fromStdString(programFolder);
  const QString name = HelpFileName(mode3D);
  const QStringList candidates = {
      folder + name,
      folder + QStringLiteral("help/") + name,
      folder + QStringLiteral("../share/vexa/help/") + name,
      // Compiled into the program when the build embeds the help pages.
      QStringLiteral(":/help/") + name,
  };
  for (const QString& path : candidates) {
    if (QFileInfo(path).isFile()) return path.startsWith(':') ? path : QDir::cleanPath(path);
  }
  return {};
}

bool ShowHelp(QWidget* parent, const std::string& programFolder, bool mode3D) {
  const QString path = FindHelpFile(programFolder, mode3D);
  if (path.isEmpty()) return false;
  // A top-level window of its own, so the help stays open beside the work;
  // it deletes itself when closed.
  auto* browser = new QTextBrowser(parent);
  browser->setWindowFlag(Qt::Window);
  browser->setAttribute(Qt::WA_DeleteOnClose);
  browser->setOpenExternalLinks(true);
  const bool embedded = path.startsWith(':');
  browser->setSearchPaths({QFileInfo(path).absolutePath()});
  browser->setSource(embedded ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path));
  browser->setWindowTitle(browser->documentTitle());
  browser->resize(640, 560);
  browser->show();
  return true;
}

}  // namespace vexa::app
