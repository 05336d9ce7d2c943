#pragma once

#include <QObject>
#include <functional>

#include "PlaySession.h"
#include "ReadingBar.h"

class QWidget;

namespace tindral {

// Reads the session's rows again for Play, the score view or an export: at once when what
// changed is short, else on the loader's thread (PlaySession::LoadRows) while the ReadingBar
// stands in the place of the progress (取消, or Cancel, ends it). On the user-interface thread.
class RowsReader : public QObject {
  Q_OBJECT

 public:
  // `session` must outlive the reader; the bar is made in `window` at the first long reading,
  // over `place`.
  RowsReader(PlaySession& session, QWidget* window, const QWidget* place);

  ReadingBar* Bar() const { return bar_; }  // null before the first long reading
  bool Running() const { return bar_ && bar_->Running(); }
  void Cancel() {
    if (bar_) bar_->Cancel();
  }
  // Long files changed since they were read: reads them on the loader's thread and returns
  // true; `done` gets what was read, or `cancelled` (when given) runs instead. False, and
  // nothing done, when they are short.
  bool ReadLong(ReadingBar::Done done, std::function<void()> cancelled);
  // The session reads its rows again (PlaySession::Read): at once (false), or on the loader's
  // thread (true), `then` (when given) running once they are read.
  bool ReadThen(std::function<void()> then);

 signals:
  void barMade(ReadingBar* bar);
  // A reading on the loader's thread began (true) or ended either way (false).
  void readingShown(bool reading);

 private:
  PlaySession& session_;
  QWidget* window_;
  const QWidget* place_;
  ReadingBar* bar_ = nullptr;
};

}  // namespace tindral
