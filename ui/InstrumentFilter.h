#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QFrame;
class QLineEdit;
class QListView;
class QModelIndex;
class QSortFilterProxyModel;

namespace tindral {

// Typing on an instrument box finds a name among its 128: the first key opens a list below the
// box with a search field that holds what was typed, and the list shows only the names that
// match it (Matches: characters of the name, or the pinyin initials of its characters, "dt" or
// "提琴" for 大提琴). ↑ ↓ move, Enter or a click chooses (the box's own choice, as if picked from
// its list), Esc closes. The box's own list stays as it is: the search shows it through a
// filter. On the user-interface thread.
class InstrumentFilter : public QObject {
  Q_OBJECT

 public:
  // Where each of the box's items keeps its initials (InstrumentInitials).
  static constexpr int kInitialsRole = Qt::UserRole + 1;

  // Watches `box`, whose items are set already, each with its initials; a child of the box.
  explicit InstrumentFilter(QComboBox* box);

  // Whether `typed` finds the instrument `name` with pinyin `initials`: empty finds every one;
  // else it is a part of the name, or of the initials, in either case.
  static bool Matches(const QString& name, const QString& initials, const QString& typed);

  // Opens the search with `typed` in its field.
  void Open(const QString& typed);
  QFrame* Popup() const { return popup_; }
  QLineEdit* Field() const { return field_; }
  QListView* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Choose(const QModelIndex& shown);
  void MoveBy(int rows);

  QComboBox* box_;
  QFrame* popup_ = nullptr;
  QLineEdit* field_ = nullptr;
  QListView* list_ = nullptr;
  QSortFilterProxyModel* shown_ = nullptr;
};

}  // namespace tindral
