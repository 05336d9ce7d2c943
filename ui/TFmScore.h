#pragma once

#include <QByteArray>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Engraving.h"
#include "PlaySession.h"
#include "WrittenScore.h"

class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class ScoreEditorPane;

namespace tindral {
class ScoreCanvas;
}

// The score view (乐谱): the rows that have a file, stacked as the parts of one score in
// numbered notation. While the music plays, every row's sounding note is lit, in step with
// what is heard (the players' own clock, less the output's latency), and the view scrolls to
// keep it in sight; a click on a note asks to play every row from that moment; 停止 asks to
// end them all. 编辑 (Ctrl+E) shows the editors beside the score: then a click on a note puts
// the cursor on its text, the note under the cursor is outlined, F5 plays from it and Shift+F5
// from the start, Ctrl+S saves. It shows the session's rows as they were last read and reads no
// score itself: whoever owns the session calls Reload when the rows are read again, and hears
// the edits through textEdited. Not modal; runs on the user-interface thread.
class TFmScore : public QWidget {
  Q_OBJECT

 public:
  // `session` must outlive the view.
  explicit TFmScore(const tindral::PlaySession& session, QWidget* parent = nullptr);
  ~TFmScore() override;

  // Lays out the rows' current readings (their instruments and names too); with `row`, only
  // that row has a new one.
  void Reload(int row = -1);
  // Lights the notes sounding now and keeps them in sight (also run by HighlightTimer).
  void UpdateHighlight();

  // What the view shows: one part per row that has a file.
  struct Part {
    int row;  // 0-15
    std::shared_ptr<const tindral::RowReading> reading;  // kept while shown
    const tindral::WrittenScore& score;                  // reading->Written()
  };
  const std::vector<Part>& Parts() const { return parts_; }
  // The score as laid out so far: the first screen at once, the rest while the view is idle
  // (LayoutTimer), and what a paint or a lit note needs before that.
  const tindral::Engraving& Layout() const;
  bool LaidOut() const { return !engraver_ || engraver_->Done(); }
  // Whether the view shows the layout as it is now: false for a moment after an edit far above
  // what it shows, while the layout down to there is done in steps.
  bool ShowsLatest() const { return staleFrom_ == kNoneStale; }
  // The layout done at a time while the view is idle, and after an edit far above what it
  // shows (at least a system while idle).
  void SetLayoutStep(std::chrono::steady_clock::duration step) { layoutStep_ = step; }
  // Lays out the score down to `bottom` (of the canvas) now, if it is not yet.
  void LayTo(double bottom);
  // The lit notes: (part, event).
  const std::vector<std::pair<int, std::size_t>>& Highlighted() const { return highlighted_; }

  // Asks to play every row from the start of `event` of part `part` (what a click on it does
  // while the editors are hidden).
  void PlayFromNote(int part, std::size_t event);
  // What a click on a note does: plays from it, or with the editors shown puts the cursor on it.
  void ClickNote(int part, std::size_t event);

  // Shows the editors (on the tab of `row`; for -1, of the row that last opened the view, else
  // the current one), or hides them.
  void ShowEditor(int row = -1);
  // The row whose label (or menu) opened the view last: the editors open on its tab.
  void SetOpenedFrom(int row) { openedFrom_ = row; }
  void HideEditor();
  bool EditorShown() const;
  // The note under the current editor's cursor, outlined in the score: (part, event).
  const std::optional<std::pair<int, std::size_t>>& Outlined() const { return outlined_; }

  QPushButton* BtnStop;
  QPushButton* BtnEdit;  // 编辑: shows or hides the editors
  QSplitter* Splitter;
  QScrollArea* ScrollArea;
  ScoreEditorPane* EditorPane;
  QTimer* HighlightTimer;  // once a frame (16 ms) while the view shows
  QTimer* LayoutTimer;     // lays out the rest of the score a few milliseconds at a time

 signals:
  void stopRequested();
  // Every row is to play from `ms` into its score.
  void playFromRequested(qint64 ms);
  // Row `row`'s editor text is now `utf8`; the row is to read it.
  void textEdited(int row, const QByteArray& utf8);
  // Row `row`'s file changed on disk and its editor holds no changes: the row is to read it.
  void fileChangedOutside(int row);
  // Row `row`'s new score was saved as `path`: the row is to be named so.
  void fileNamed(int row, const QString& path);

 protected:
  // The layout follows the width of the scroll area's viewport.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Lay();
  void LayShown();     // lays out what the view shows now, the rest later (LayoutTimer)
  // Draws the note again where the layout has it, with room for its outline.
  void UpdateNote(int part, std::size_t event);
  double Around() const;  // that room: pixels
  double LaidBottom() const;  // the foot of the last system laid out
  void RedrawLaid();          // draws again what an edit changed, as far as it is laid out
  void LayMore();      // LayoutTimer's step
  void SizeCanvas();   // as tall as the score laid out, never shorter while more is to come
  // The note of `event` of `part`, laid out now if it is not yet; null when there is none.
  const tindral::EngravedNote* NoteOf(int part, std::size_t event);
  void OutlineCursorNote(int row);
  int PartOf(int row) const;  // -1 when the row is not shown
  void AddShortcuts();

  const tindral::PlaySession& session_;
  std::vector<Part> parts_;
  std::unique_ptr<tindral::Engraver> engraver_;
  tindral::ScoreCanvas* canvas_;
  std::vector<std::pair<int, std::size_t>> highlighted_;
  std::optional<std::pair<int, std::size_t>> outlined_;
  int openedFrom_ = -1;
  // The canvas from this y down still shows what the last edits changed (kNoneStale: nothing).
  static constexpr int kNoneStale = 1 << 30;
  int staleFrom_ = kNoneStale;
  // Short enough that a key pressed meanwhile waits no more than this.
  std::chrono::steady_clock::duration layoutStep_ = std::chrono::milliseconds(4);
};
