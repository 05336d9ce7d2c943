#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace tindral {

// What the program's window remembers from one start to the next, in the user's settings
// (QSettings Tindral/Tindral, where the recent songs are too): the size and place of the main
// window and of the score view, the editors' share of the score view's width, where each
// file dialog last chose, and the accompaniment's level under a solo (伴奏音量). The rows are not among them: they start empty at every start.
// Read and written at once, so that a second Tindral sees what the first left. On the
// user-interface thread.
class WindowMemory : public QObject {
  Q_OBJECT

 public:
  explicit WindowMemory(QObject* parent = nullptr) : QObject(parent) {}

  // The window `key`'s place and size (its frame's top left corner, its inside's size) as last
  // kept; none when never kept, or when no screen shows any of it now.
  std::optional<QRect> Place(const QString& key) const;
  void KeepPlace(const QString& key, const QRect& place);

  // The file last chosen in the dialog `dialog` (a full path), and its folder; "" for none.
  QString LastFile(const QString& dialog) const;
  QString LastFolder(const QString& dialog) const;
  void KeepChoice(const QString& dialog, const QString& path);

  // The editors' share of the score view's width (0 to 1); none until the user moved it.
  std::optional<double> EditorShare() const;
  void KeepEditorShare(double share);

  // 伴奏音量: the share (percent, 0-100) of their volume the other rows sound at under a solo;
  // none until the user set it.
  std::optional<int> Accompaniment() const;
  void KeepAccompaniment(int percent);
};

// `window`'s place as WindowMemory keeps it: its frame's position and its inside's size.
QRect PlaceOf(const QWidget& window);
// Moves and sizes `window` to `place` (PlaceOf's form).
void PutAt(QWidget& window, const QRect& place);

}  // namespace tindral
