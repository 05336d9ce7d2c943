#pragma once

#include <QByteArray>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Engraving.h"
#include "EngravingPainter.h"
#include "PlaySession.h"
#include "ScoreViewLayout.h"
#include "ShownPart.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;

namespace tindral {
class FollowPolicy;
class LoopSelection;
class ScoreCanvas;
class ScoreEditorPane;
class SessionSignals;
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
//
// It wires small owners: the canvas paints and says what the mouse does (ScoreCanvas), the
// layout lays the score out as the window needs (ScoreViewLayout), the passage to loop is
// LoopSelection's and 跟随 FollowPolicy's; the view holds the lit notes' timer, the editors and
// the keys.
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
  void ListenTo(const tindral::SessionSignals& events);
  // Lights the notes sounding now and, while following, keeps them in sight (also run by
  // HighlightTimer).
  void UpdateHighlight();
  // 跟随 on (scrolling to the lit notes at once) or off; Play turns it on.
  void SetFollowing(bool on);
  bool Following() const;

  // What the view shows: one part per row that has a file.
  using Part = tindral::ShownPart;
  const std::vector<Part>& Parts() const { return layout_->Parts(); }
  // The score as laid out so far: the first screen at once, the rest while the view is idle
  // (LayoutTimer), and what a paint or a lit note needs before that.
  const tindral::Engraving& Layout() const { return layout_->Result(); }
  bool LaidOut() const { return layout_->LaidOut(); }
  // How many of the systems laid out hold their notes now: of a long score, those near the
  // window only.
  std::size_t HeldSystems() const { return layout_->HeldSystems(); }
  // Whether the view shows the layout as it is now: false for a moment after an edit far above
  // what it shows, while the layout down to there is done in steps.
  bool ShowsLatest() const { return layout_->ShowsLatest(); }
  // The layout done at a time while the view is idle, and after an edit far above what it
  // shows (at least a system while idle).
  void SetLayoutStep(std::chrono::steady_clock::duration step) { layout_->SetLayoutStep(step); }
  // The most of a long score's text the view shows (16 MB; less in a test).
  void SetMostShownBytes(std::size_t bytes) { layout_->SetMostShownBytes(bytes); }
  // A long score's first layout is under way on a thread of its own (ScoreLayoutJob); the
  // view shows LayingText until it is done.
  bool Laying() const { return layout_->Laying(); }
  // The rows' files are being read (the window's ReadingBar): LayingText says so meanwhile.
  void ShowReading(bool reading);
  // The lit notes: (part, event).
  const std::vector<std::pair<int, std::size_t>>& Highlighted() const;
  // The syllables lit under them, the ones sung now: of a song's part, the lit note's syllable
  // of the verse its pass sings (SungVerse), lit in the same frame as the note.
  const std::vector<tindral::PaintOptions::Syllable>& LitSyllables() const;

  // Asks to play every row from the start of `event` of part `part` (what a click on it does
  // while the editors are hidden).
  void PlayFromNote(int part, std::size_t event);
  // The same from its `pass` (1 the first time it sounds; RowReading::PlaceStartMs), or from
  // its first when it has none.
  void PlayFromPlace(int part, const tindral::RowReading::Place& place);
  // What a click on a note does: plays from it, or with the editors shown puts the cursor on it.
  // It clears the passage selected, and a Shift+click selects from this note.
  void ClickNote(int part, std::size_t event);
  // What a click on a syllable (of verse `verse`, under `event`) does: what a click on its note
  // does, but it plays from the pass that sings that verse (SungVerse) where there is one, and
  // with the editors shown puts the cursor on the syllable (PutCursorOnSyllable).
  void ClickSyllable(int part, std::size_t event, int verse);

  // The passage selected to loop (LoopSelection), drawn as a band across the systems; none
  // when nothing is. Closing the view clears it. The view only says so (loopSelected,
  // loopCleared); whoever owns the session loops it.
  const std::optional<std::pair<qint64, qint64>>& Selection() const;
  void SelectNotes(int partA, std::size_t eventA, int partB, std::size_t eventB);
  void ShiftClickNote(int part, std::size_t event);  // from the note clicked last
  void ClearSelection();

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
  // What a click on a syllable under the score does with the editors shown: the cursor goes to
  // the syllable of verse `verse` under `event` in its lyric line. False when there is none.
  bool PutCursorOnSyllable(int part, std::size_t event, int verse);
  // The note under the current editor's cursor, outlined in the score: (part, event).
  const std::optional<std::pair<int, std::size_t>>& Outlined() const;

  QPushButton* BtnStop;
  QPushButton* BtnEdit;  // 编辑: shows or hides the editors
  QPushButton* BtnFollow;  // 跟随, checkable: the view follows the lit notes
  QPushButton* BtnPrint;   // 打印… (Ctrl+P): printRequested
  QPushButton* BtnNew;     // 新建乐谱, with a menu: 新建乐谱 (jianpu-ly), 新建经典乐谱: newScoreRequested
  QPushButton* BtnConvert; // 转换为 jianpu-ly 文本 of the current editor's classic score
  QSplitter* Splitter;
  QScrollArea* ScrollArea;
  tindral::ScoreEditorPane* EditorPane;
  QTimer* HighlightTimer;  // once a frame (16 ms) while the view shows
  QTimer* LayoutTimer;     // the layout's IdleTimer: lays out the rest of the score a few milliseconds at a time
  QTimer* JobTimer;        // the layout's JobTimer: asks the layout job whether it is done, every 20 ms while it runs
  QLabel* LayingText;      // "正在排版乐谱…" while it runs, "正在读取乐谱…" while the files are read
  QLabel* CutText;         // says that a long part is shown only so far (SetMostShownBytes)

  // What the view shows of row `row` (its score aside): the row's number, instrument, file and
  // part (RowFileCaption) and language (RowLanguageText), the key it sounds in.
  tindral::EngravingRow RowFor(int row) const;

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
  // 打印… (or Ctrl+P): the rows are to be printed, through the print dialog.
  void printRequested();
  // 新建乐谱 (jianpu-ly) or 新建经典乐谱 (`classic`): an empty row is to get a new score.
  void newScoreRequested(bool classic);

 protected:
  // The layout follows the width of the scroll area's viewport.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void AddButtons();
  void AddScoreArea();   // the scroll area, its canvas, the layout, the selection and 跟随
  void ConnectLayout();  // what the layout asks of the canvas and the labels
  void AddEditorPane();
  void ArrangeWidgets();
  void AddShortcuts();
  bool AnyRowPlaying() const;
  // Draws the note again where the layout has it, with room for its outline.
  void UpdateNote(int part, std::size_t event);
  void UpdateSyllable(const tindral::PaintOptions::Syllable& syllable);
  // The syllable sung at `place` of part `part`, if the part is a song's and has one there.
  std::optional<tindral::PaintOptions::Syllable> SungSyllable(int part, const tindral::RowReading::Place& place) const;
  // The bytes of `syllable`'s text in its lyric line, none when its verse has none there.
  std::optional<std::pair<std::size_t, std::size_t>> SyllableBytes(const tindral::PaintOptions::Syllable& syllable) const;
  void OutlineCursorNote(int row);
  int PartOf(int row) const;  // -1 when the row is not shown
  void ShowLitNotes();  // scrolls to keep the lit notes in sight

  const tindral::PlaySession& session_;
  std::unique_ptr<tindral::ScoreViewLayout> layout_;
  tindral::LoopSelection* selection_;
  tindral::FollowPolicy* follow_;
  tindral::ScoreCanvas* canvas_;
  int openedFrom_ = -1;
};
