#include "ManualWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tindral {
namespace {

QString Resource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QString ManualWindow::PageHtml() {
  QString html = Resource(QCoreApplication::translate("ManualWindow", ":/text/manual.html", "the manual of this language"));
  html.replace(QStringLiteral("@CLASSIC_EXAMPLE@"), Resource(QCoreApplication::translate("UntAbout", ":/text/example.txt", "the example of this language")).toHtmlEscaped());
  html.replace(QStringLiteral("@SONG_EXAMPLE@"), Resource(QStringLiteral(":/text/song-example.jly")).toHtmlEscaped());
  return html;
}

ManualWindow::ManualWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
  setObjectName(QStringLiteral("FmManual"));
  setWindowTitle(QCoreApplication::translate("ManualWindow", "Tindral 使用手册"));
  resize(760, 680);
  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("ManualBrowser"));
  Browser->setOpenExternalLinks(false);
  // The page's pictures are named qrc:/...: found in the program's resources.
  Browser->document()->setBaseUrl(QUrl(QStringLiteral("qrc:/text/manual.html")));
  Browser->setHtml(PageHtml());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Browser);
}

ManualWindow* ShowManual(QWidget* mainWindow) {
  auto* manual = mainWindow->findChild<ManualWindow*>(QString(), Qt::FindDirectChildrenOnly);
  if (!manual) manual = new ManualWindow(mainWindow);
  manual->show();
  manual->raise();
  manual->activateWindow();
  return manual;
}

}  // namespace tindral
