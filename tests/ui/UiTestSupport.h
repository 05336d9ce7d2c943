#pragma once

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ManualClock.h"
#include "MidiOutput.h"
#include "RecordingOutput.h"
#include "UntMain.h"

namespace uitest {

struct ShownError {
  QString caption;
  QString text;
  std::size_t playersRunning;  // player threads already started when the box came up
};

// A main window on a manual clock, recording what it sends and the errors it would show.
// Time stands still until the test advances the clock.
struct Harness {
  tindral::ManualClock clock;
  tindral::RecordingOutput output{clock};
  std::vector<ShownError> errors;
  TFmMain window{[this] { return std::make_unique<tindral::ForwardingOutput>(output); }, clock};

  Harness() {
    window.SetErrorBox([this](const QString& caption, const QString& text) {
      errors.push_back({caption, text, clock.Threads()});
    });
    window.SetFileChooser([](const QString&) { return std::optional<QString>(); });
    window.Session().Output();  // opened, as a few moments after the start
  }
};

// Writes a score file into `dir` and returns its full path.
inline QString WriteScore(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(text);
  return path;
}

// Opens the context menu of row `row`'s file box and returns it with its action `text` (null
// when it has none); the menu is null when none opened.
inline std::pair<QMenu*, QAction*> RowMenuAction(TFmMain& window, int row, const QString& text) {
  emit window.Edits[row]->customContextMenuRequested(QPoint(5, 5));
  QMenu* menu = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible()) menu = m;
  QAction* action = nullptr;
  if (menu)
    for (QAction* a : menu->actions())
      if (a->text() == text) action = a;
  return {menu, action};
}

// Drops `mime` on `target` as a file manager does; false when the drag was refused.
inline bool Drop(QWidget* target, const QMimeData& mime) {
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return true;
}

// Drops local `files` on `target` (Drop).
inline bool DropFiles(QWidget* target, const QStringList& files) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  mime.setUrls(urls);
  return Drop(target, mime);
}

}  // namespace uitest
