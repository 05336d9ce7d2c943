/*
 * Keeps window places, dialog choices and two levels in the user's settings. Values are checked
 * both when kept and when read, since the stored ones may be absent or changed outside the
 * program; a bad one reads as none, and the caller uses its default.
 */
#include "WindowMemory.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace tindral {

namespace {

// A fresh object for each access; its destructor writes pending changes out.
QSettings Settings() { return QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")); }

QString PlaceKey(const QString& key) { return QStringLiteral("windows/%1").arg(key); }
QString DialogKey(const QString& dialog) { return QStringLiteral("dialogs/%1").arg(dialog); }
const QString kEditorShareKey = QStringLiteral("scoreView/editorShare");
const QString kAccompanimentKey = QStringLiteral("practice/accompanimentPercent");

}  // namespace

std::optional<QRect> WindowMemory::Place(const QString& key) const {
  const QRect place = Settings().value(PlaceKey(key)).toRect();
  // A key never kept reads as an empty rectangle, which is not valid.
  if (!place.isValid()) return std::nullopt;
  // A screen that was unplugged since: the window opens where it would have opened at first.
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(place)) return place;
  return std::nullopt;
}

void WindowMemory::KeepPlace(const QString& key, const QRect& place) {
  if (place.isValid()) Settings().setValue(PlaceKey(key), place);
}

QString WindowMemory::LastFile(const QString& dialog) const {
  return Settings().value(DialogKey(dialog)).toString();
}

QString WindowMemory::LastFolder(const QString& dialog) const {
  const QString file = LastFile(dialog);
  return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

void WindowMemory::KeepChoice(const QString& dialog, const QString& path) {
  // Made absolute, since a relative path would mean another file when the next start has a
  // different working folder.
  if (!path.isEmpty()) Settings().setValue(DialogKey(dialog), QFileInfo(path).absoluteFilePath());
}

std::optional<double> WindowMemory::EditorShare() const {
  bool ok = false;
  const double share = Settings().value(kEditorShareKey).toDouble(&ok);
  // Both ends are excluded: at 0 or 1 one side would have no width left. A missing key leaves `ok`
  // false.
  if (!ok || share <= 0 || share >= 1) return std::nullopt;
  return share;
}

void WindowMemory::KeepEditorShare(double share) {
  if (share > 0 && share < 1) Settings().setValue(kEditorShareKey, share);
}

// pos() counts the frame and size() does not, just as move() and resize() take them. With
// geometry() instead, a 30 pixel title bar would push the window 30 pixels down at each restart.
QRect PlaceOf(const QWidget& window) { return QRect(window.pos(), window.size()); }

void PutAt(QWidget& window, const QRect& place) {
  window.resize(place.size());
  window.move(place.topLeft());
}

std::optional<int> WindowMemory::Accompaniment() const {
  bool ok = false;
  const int percent = Settings().value(kAccompanimentKey).toInt(&ok);
  // Unlike the editors' share, 0 is a real choice here; `ok` tells it from a value never set.
  if (!ok || percent < 0 || percent > 100) return std::nullopt;
  return percent;
}

void WindowMemory::KeepAccompaniment(int percent) {
  if (percent >= 0 && percent <= 100) Settings().setValue(kAccompanimentKey, percent);
}

}  // namespace tindral
