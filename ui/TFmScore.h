#pragma once

#include <QByteArray>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Engraving.h"
#include "PlaySession.h"
#include "ScoreLayoutJob.h"
#include "WrittenScore.h"

class QPainter;
class QLabel;
class QPushButton;
class QRectF;
class QScrollArea;
class QSplitter;
class QTimer;
class ScoreEditorPane;
class SessionSignals;

namespace tindral {
class ScoreCanvas;
}

// The score view (乐谱): the rows that have a file, stacked as the parts of one score in
// numbered notation. While the music plays, every row's sounding note is lit, in step with
// what is heard (the players' own clock, less the output's latency), and the view scrolls to
// keep it in sight while 跟随 (follow) is on: a scroll of the user's while the rows play turns
// it off, so that they can look ahead, and the next Play or a click on 跟随 back on; a click on
// a note asks to play every row from that moment; 停止 asks to end them all. 编辑 (Ctrl+E) shows the editors beside the score: then a click on a note puts
// the cursor on its text, the note under the cursor is outlined, F5 plays from it and Shift+F5
// from the start, Ctrl+S saves. It shows the session's rows as they were last read and reads no
// score itself: it lays them out again when the session says they were read (ListenTo), and
// whoever owns the session hears the edits through textEdited. Not modal; runs on the
// user-interface thread.
class TFmScore : public QWidget {
  Q_OBJECT

 public:
  // `session` must outlive the view.
  explicit TFmScore(const tindral::PlaySession& session, QWidget* parent = nullptr);
  ~TFmScore() override;

  // Lays out the rows' current readings (their instruments and names too); with `row`, only
  // that row has a new one.
  void Reload(int row = -1);
  // Hears the session itself (its listener `events` must outlive the view): while the view
  // shows, rows read again are laid out again (Reload); a new transposition, the key it sounds in.
  void ListenTo(const SessionSignals& events);
  // Lights the notes sounding now and, while following, keeps them in sight (also run by
  // HighlightTimer).
  void UpdateHighlight();
  // 跟随 on (scrolling to the lit notes at once) or off; Play turns it on.
  void SetFollowing(bool on);
  bool Following() const;

  // What the view shows: one part per row that has a file.
  struct Part {
    int row;  // 0-15
    std::shared_ptr<const tindral::RowReading> reading;  // kept while shown
    // reading->Written(); of a long text, the written notation of the beginning the view shows
    // (ScoreLayoutJob), more of it as the user scrolls on or the music plays on.
    const tindral::WrittenScore& score;
  };
  const std::vector<Part>& Parts() const { return parts_; }
  // The score as laid out so far: the first screen at once, the rest while the view is idle
  // (LayoutTimer), and what a paint or a lit note needs before that.
  const tindral::Engraving& Layout() const;
  bool LaidOut() const { return !job_ && (!engraver_ || engraver_->Done()); }
  // How many of the systems laid out hold their notes now: of a long score, those near the
  // window only (DropFar).
  std::size_t HeldSystems() const { return engraver_ ? engraver_->HeldSystems() : 0; }
  // Whether the view shows the layout as it is now: false for a moment after an edit far above
  // what it shows, while the layout down to there is done in steps.
  bool ShowsLatest() const { return staleFrom_ == kNoneStale; }
  // The layout done at a time while the view is idle, and after an edit far above what it
  // shows (at least a system while idle).
  void SetLayoutStep(std::chrono::steady_clock::duration step) { layoutStep_ = step; }
  // The most of a long score's text the view shows (kMostShownBytes; less in a test).
  void SetMostShownBytes(std::size_t bytes) {
    mostShownBytes_ = bytes;
    ShowCut();
  }
  // A long score's first layout is under way on a thread of its own (ScoreLayoutJob); the
  // view shows LayingText until it is done.
  bool Laying() const { return job_ != nullptr; }
  // The rows' files are being read (the window's ReadingBar): LayingText says so meanwhile.
  void ShowReading(bool reading);
  // Lays out the score down to `bottom` (of the canvas) now, if it is not yet, and what of a
  // long score was dropped between `top` and `bottom` again.
  void LayTo(double bottom, double top);
  // The lit notes: (part, event).
  const std::vector<std::pair<int, std::size_t>>& Highlighted() const { return highlighted_; }

  // Asks to play every row from the start of `event` of part `part` (what a click on it does
  // while the editors are hidden).
  void PlayFromNote(int part, std::size_t event);
  // What a click on a note does: plays from it, or with the editors shown puts the cursor on it.
  // It clears the passage selected, and a Shift+click selects from this note.
  void ClickNote(int part, std::size_t event);

  // The passage selected to loop: [fromMs, toMs) of the scores' time, the same for every row,
  // drawn as a band across the systems; none when nothing is. A drag across notes (of any
  // parts), or a Shift+click after a click, selects from the start of the earlier note to the
  // end of the later one; a plain click, or closing the view, clears it. The view only says so (loopSelected,
  // loopCleared); whoever owns the session loops it.
  const std::optional<std::pair<qint64, qint64>>& Selection() const { return selection_; }
  void SelectNotes(int partA, std::size_t eventA, int partB, std::size_t eventB);
  void ShiftClickNote(int part, std::size_t event);  // from the note clicked last
  void ClearSelection();
  // Paints the selection's band on the canvas within `area` (under the notes).
  void PaintSelection(QPainter& painter, const QRectF& area);

  // Shows the editors (on the tab of `row`; for -1, of the row that last opened the view, else
  // the current one), or hides them.
  void ShowEditor(int row = -1);
  // The row whose label (or menu) opened the view last: the editors open on its tab.
  void SetOpenedFrom(int row) { openedFrom_ = row; }
  void HideEditor();
  bool EditorShown() const;
  // The editors shown on `row`'s tab, the cursor at the start of its line `line` (0 the first).
  void EditLine(int row, int line);
  // Asks about the editors' unsaved text (保存 / 不保存 / 取消): true when the rows may go.
  bool MayCloseEditors();
  // The note under the current editor's cursor, outlined in the score: (part, event).
  const std::optional<std::pair<int, std::size_t>>& Outlined() const { return outlined_; }

  QPushButton* BtnStop;
  QPushButton* BtnEdit;  // 编辑: shows or hides the editors
  QPushButton* BtnFollow;  // 跟随, checkable: the view follows the lit notes
  QSplitter* Splitter;
  QScrollArea* ScrollArea;
  ScoreEditorPane* EditorPane;
  QTimer* HighlightTimer;  // once a frame (16 ms) while the view shows
  QTimer* LayoutTimer;     // lays out the rest of the score a few milliseconds at a time
  QTimer* JobTimer;        // asks the layout job whether it is done, every 20 ms while it runs (or an old layout is freed)
  QLabel* LayingText;      // "正在排版乐谱…" while it runs, "正在读取乐谱…" while the files are read
  QLabel* CutText;         // says that a long part is shown only so far (mostShownBytes_)

 signals:
  void stopRequested();
  // Every row is to play from `ms` into its score.
  void playFromRequested(qint64 ms);
  // The passage to loop is now [fromMs, toMs), or none; L asks to play it over and over.
  void loopSelected(qint64 fromMs, qint64 toMs);
  void loopCleared();
  void loopPlayRequested();
  // Row `row`'s editor text is now `utf8`; the row is to read it.
  void textEdited(int row, const QByteArray& utf8);
  // Row `row`'s file changed on disk and its editor holds no changes: the row is to read it.
  void fileChangedOutside(int row);
  // Row `row`'s new score was saved as `file` (bytes): the row is to be named so.
  void fileNamed(int row, const QByteArray& file);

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
  // A long score (RowLoader::WorthLoading bytes in all) is laid out first on a thread of its
  // own: these readings, shown as `rows` (their scores not filled in yet).
  // With `keepShowing`, the layout shown stays until the new one is done (more of a long part).
  void LayLater(std::vector<std::shared_ptr<const tindral::RowReading>> readings,
                std::vector<tindral::EngravingRow> rows, bool keepShowing = false,
                std::optional<std::pair<int, std::size_t>> wanted = std::nullopt);
  // A long part shows more of its text (LayLater) once `event` of it comes near the end of
  // what it shows; with `lay`, a note far beyond what is laid out is laid out to on the job's
  // thread too. ShowMoreIfLaidNear asks for the notes laid out so far.
  void ShowMoreIfNear(int part, std::size_t event, bool lay = false);
  void ShowMoreIfLaidNear();
  void ShowCut();  // CutText when some long part is shown no further
  void TakeJob();  // JobTimer's step
  // Ends the layout shown and the scores it was made from (engraver_, shownScores_) on a
  // thread of their own: a long score's take a tenth of a second and more to free.
  void DisposeLater();
  // What the view shows of row `row` (its score aside), and the style of those rows.
  tindral::EngravingRow RowFor(int row) const;
  // Whether a long score laid out from `shown` shows these readings as `rows` already: the
  // same reading objects, captions and keys.
  bool ShowsAlready(const std::vector<Part>& shown,
                    const std::vector<std::shared_ptr<const tindral::RowReading>>& readings,
                    const std::vector<tindral::EngravingRow>& rows) const;
  tindral::EngravingStyle StyleFor(const std::vector<tindral::EngravingRow>& rows) const;
  // Whether the layout while idle has gone far enough beyond what the window shows: a long
  // score is laid out further as the user scrolls, so that memory follows what is shown.
  bool FarEnoughAhead() const;
  // Of a long score, drops the systems far above or below the window (kScreensHeld); a
  // layout job lays out holding no more than HeldHeight of the page at a time.
  void DropFar();
  double HeldHeight() const;
  // Each long part's share of shownBytes_ when `parts` parts are shown; never below 256 KB.
  std::size_t ShownBytesPerPart(std::size_t parts) const;
  void LayMore();      // LayoutTimer's step
  void SizeCanvas();   // as tall as the score laid out, never shorter while more is to come
  // The note of `event` of `part`, laid out now if it is not yet; null when there is none.
  const tindral::EngravedNote* NoteOf(int part, std::size_t event);
  void OutlineCursorNote(int row);
  int PartOf(int row) const;  // -1 when the row is not shown
  // Where event `event` of part `part` starts and ends in its score, ms.
  std::pair<std::int64_t, std::int64_t> EventSpanMs(int part, std::size_t event) const;
  void AddShortcuts();
  void ShowLitNotes();  // scrolls to keep the lit notes in sight

  const tindral::PlaySession& session_;
  // Of a long score: the parts' scores as laid out (of a long part the beginning only; before
  // the engraver, which points into them), per part whether that is all of its text, and how
  // many bytes of the parts' texts are shown: 2 MB at first (about 900,000 notes; 170 MB of
  // memory once decoded and tokenized), shared among the parts (ShownBytesPerPart), twice as
  // much each time the layout or the music comes near the end of a part's share, up to
  // mostShownBytes_: 16 MB (about 7 million notes, hours of music) take about 1.7 GB decoded,
  // 2.5 GB while the view moves on from 8 MB, which a desktop of 8 GB still holds beside the
  // reading itself. Beyond it the view shows the beginning and says so (CutText): a score
  // that long is read and played whole, but not shown whole.
  static constexpr std::size_t kMostShownBytes = std::size_t{16} << 20;
  std::vector<std::shared_ptr<const tindral::WrittenScore>> shownScores_;
  std::vector<bool> whole_;
  std::size_t shownBytes_ = std::size_t{2} << 20;
  std::size_t mostShownBytes_ = kMostShownBytes;
  std::vector<Part> parts_;
  std::unique_ptr<tindral::Engraver> engraver_;
  std::unique_ptr<tindral::ScoreLayoutJob> job_;
  std::vector<std::unique_ptr<tindral::ScoreLayoutJob>> abandoned_;  // cancelled, still ending
  std::vector<std::future<void>> disposals_;  // DisposeLater's, still freeing; waited for at the end
  bool resting_ = false;  // the idle layout stopped ahead of the window (FarEnoughAhead)
  bool long_ = false;     // laid out by a ScoreLayoutJob: the score is long
  tindral::ScoreCanvas* canvas_;
  std::vector<std::pair<int, std::size_t>> highlighted_;
  std::optional<std::pair<int, std::size_t>> outlined_;
  int openedFrom_ = -1;
  std::optional<std::pair<qint64, qint64>> selection_;
  std::optional<std::pair<int, std::size_t>> anchor_;  // the note clicked last: (part, event)
  // Each part's events' start moments (and the score's end), made when a selection needs them.
  mutable std::vector<std::vector<std::int64_t>> startsMs_;
  // The canvas from this y down still shows what the last edits changed (kNoneStale: nothing).
  static constexpr int kNoneStale = 1 << 30;
  int staleFrom_ = kNoneStale;
  // Short enough that a key pressed meanwhile waits no more than this.
  std::chrono::steady_clock::duration layoutStep_ = std::chrono::milliseconds(4);
};
