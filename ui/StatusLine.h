#pragma once

#include <QLabel>
#include <QString>

#include "OutputStatus.h"

class QTimer;

namespace tindral {

// The line under the main window's controls: while there is no sound output, what is missing and
// what to do; and for a while (NoteTimer, or until the next note) a note of the window's own,
// before it. Hidden while it has nothing to say: it asks to be shown or hidden (shownChanged),
// and the window makes room for it.
class StatusLine : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kHeight = 24;  // pixels
  static constexpr int kNoteMs = 10000;

  explicit StatusLine(QWidget* parent);

  // The note ("" for none) and its tooltip ("" for the note itself).
  void ShowNote(const QString& text, const QString& details);
  void ShowOutput(OutputStatus status);
  QTimer* NoteTimer() const { return noteTimer_; }

 signals:
  // It has come to say something (shown) or has nothing more to say.
  void shownChanged(bool shown);

 private:
  void Update();

  QTimer* noteTimer_;
  QString note_, noteDetails_, output_;
};

}  // namespace tindral
