#pragma once

#include <QLabel>
#include <QString>

#include "OutputStatus.h"

class QTimer;

namespace tindral {

// The line under the main window's controls: while there is no sound output, what is missing and
// what to do; the output in use when it is not the built-in synthesizer as chosen; and for a while (NoteTimer, or until the next note) a note of the window's own,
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
  // What is said of the output in use ("" for nothing): a system MIDI port, or a choice of
  // 设置 that could not be had (OutputInUseText); after the note, before the output's status.
  void ShowOutputInUse(const QString& text);
  QTimer* NoteTimer() const { return noteTimer_; }

 signals:
  // It has come to say something (shown) or has nothing more to say.
  void shownChanged(bool shown);

 private:
  void Update();

  QTimer* noteTimer_;
  QString note_, noteDetails_, output_, inUse_;
};

}  // namespace tindral
