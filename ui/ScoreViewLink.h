#pragma once

#include <QObject>

#include "PlaySession.h"
#include "RowsReader.h"
#include "SessionSignals.h"

class QWidget;
class TFmScore;

namespace tindral {

class WindowMemory;

// Opens the score view (乐谱) of the session's rows, made at the first Show, and carries what it
// asks of the rows to the session: a passage to loop, an editor's text, a file changed outside.
// The rows are read again for it (RowsReader) whenever it opens. What it asks of the playing (停止,
// Play from a note, the loop) and a new score's name go to the window, which connects the view
// once it is made (viewMade). On the user-interface thread.
class ScoreViewLink : public QObject {
  Q_OBJECT

 public:
  // `session`, `events` (its listener) and `reader` must outlive the link; the view is a
  // window of its own over `window`.
  ScoreViewLink(PlaySession& session, const SessionSignals& events, RowsReader& reader,
                QWidget* window);

  TFmScore* View() const { return view_; }  // null before the first Show

  // The view opens where it was last closed, with its editors' share of the width as the user
  // left it, and a new score's first save opens in the folder of the last (see WindowMemory).
  // `memory` must outlive the link.
  void SetMemory(WindowMemory* memory);
  // Shows the view (its editors, when shown, on `row`'s tab) with the rows read again.
  void Show(int row);
  // 新建乐谱: an empty row gets a jianpu-ly score in the editor (NewSongText), the cursor after
  // its title=; with `classic`, a classic score (key C, tempo 120, an empty melody line), the
  // cursor on its melody's line. Its first save asks a name (.jly or .txt).
  void NewScore(int row, bool classic = false);
  // What a new jianpu-ly score holds: a title to fill in, key C, 4/4, 96 crotchets a minute, a
  // bar of rests and a line for its words.
  static const char* const kNewSongText;
  // 转换为 jianpu-ly 文本: the view shows `row`'s editor, whose classic text becomes jianpu-ly
  // text that plays the same notes (ScoreEditorPane::ConvertToJianpuLy).
  void Convert(int row);
  // The view, when it shows, shows the rows a song or 新建曲目 put in place of the others.
  void ShowNewRows();

 signals:
  void viewMade(TFmScore* view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;  // the view's hiding, the editors' showing

 private:
  void ReadForView();
  void Remember();  // the view, made, remembered by memory_

  PlaySession& session_;
  const SessionSignals& events_;
  RowsReader& reader_;
  QWidget* window_;
  TFmScore* view_ = nullptr;
  WindowMemory* memory_ = nullptr;
};

}  // namespace tindral
