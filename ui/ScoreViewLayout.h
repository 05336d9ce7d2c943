#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Engraving.h"
#include "Row.h"
#include "ScoreLayoutJob.h"
#include "ShownPart.h"
#include "WrittenScore.h"

class QTimer;

namespace tindral {

// The score view's layout: the parts it shows, laid out as the window onto them needs. A score
// of ordinary length is laid out down to the window at once and to its end while idle (after a
// new reading of a row, only the systems its change reaches). A long one (RowLoader::WorthLoading
// bytes in all) is laid out first on a thread of its own (ScoreLayoutJob), of a long part only
// the beginning (more as the window or the music comes near its end, up to mostShownBytes_), and
// of what is laid out only the systems a few screens about the window are held.
//
// In: the window onto the canvas (how far it is scrolled, how large), asked for whenever it
// matters, and what each row shows (its caption). Out: what of the canvas is to be drawn again
// and how large the canvas is to be, as signals. It owns the engraver, the layout jobs and the
// timers of the idle layout. User-interface thread only; a job's thread touches only what the
// job makes.
class ScoreViewLayout : public QObject {
  Q_OBJECT

 public:
  // The part of the canvas the window shows now: its top is how far the view is scrolled down,
  // its size the window's (pixels).
  using Window = std::function<QRect()>;
  using CanvasSize = std::function<QSize()>;  // the canvas's size now
  // What the view shows of row `row` (0-15): its caption; the score is left null.
  using RowLook = std::function<EngravingRow(int row)>;

  ScoreViewLayout(Window window, CanvasSize canvas, RowLook rowLook, QObject* parent = nullptr);
  ~ScoreViewLayout() override;  // waits for the jobs and for what is being freed

  // Shows these readings, `rows[i]` being what is shown of `readings[i]` (its score not filled
  // in). LayOutWindow then lays out what the window shows.
  void Show(std::vector<std::shared_ptr<const RowReading>> readings, std::vector<EngravingRow> rows);
  // Lays out what the window shows now, the rest later (IdleTimer).
  void LayOutWindow();
  // The window changed its size, or was scrolled: a new width lays the score out anew, a long
  // score laid out only ahead of the window goes on as the user scrolls.
  void WindowResized();
  void WindowScrolled();
  // Lays out `area` of the canvas now, if it is not yet, and what of a long score was dropped
  // there again: what a paint of it needs.
  void LayOutForPaint(const QRect& area);
  // The note of `event` of `part`, laid out now if it is not yet; null when there is none, and
  // for a note far beyond what is laid out of a long score, which a job lays out to.
  const EngravedNote* LayOutNote(int part, std::size_t event);
  // A long part shows more of its text once `event` of it (a note heard) comes near the end of
  // what it shows; with `lay`, a note far beyond what is laid out is laid out to on the job's
  // thread too.
  void ShowMoreIfNear(int part, std::size_t event, bool lay = false);
  // Where the note is drawn, with room for its outline; none when it is not laid out.
  std::optional<QRect> NoteArea(int part, std::size_t event) const;
  // Asks for the canvas as tall as the score laid out, never shorter while more is to come.
  void SizeCanvas();

  const std::vector<ShownPart>& Parts() const { return parts_; }
  const Engraving& Result() const;
  bool LaidOut() const { return !job_ && (!engraver_ || engraver_->Done()); }
  std::size_t HeldSystems() const { return engraver_ ? engraver_->HeldSystems() : 0; }
  // False for a moment after an edit far above what the window shows, while the layout down to
  // there is done in steps.
  bool ShowsLatest() const { return staleFrom_ == kNoneStale; }
  void SetLayoutStep(std::chrono::steady_clock::duration step) { layoutStep_ = step; }
  void SetMostShownBytes(std::size_t bytes);
  std::size_t MostShownBytes() const { return mostShownBytes_; }
  // A long score's first layout is under way on a thread of its own.
  bool Laying() const { return job_ != nullptr; }
  // Some long part is shown no further than its beginning (the most shown): the view says so.
  bool Cut() const;

  // The page's width for a window `windowWidth` pixels wide.
  static int LayoutWidth(int windowWidth) { return std::max(300, windowWidth); }

  QTimer* IdleTimer;  // lays out the rest of the score a few milliseconds at a time
  QTimer* JobTimer;   // asks the layout job whether it is done, every 20 ms while it runs (or an old layout is freed)

 signals:
  void redrawWanted(const QRect& area);
  void redrawAllWanted();
  void canvasSizeWanted(const QSize& size);
  // A long score's first layout began (nothing is shown meanwhile) or ended.
  void layingStarted();
  void layingEnded();
  // The parts shown went, for a layout of a long score to come: no note of them is lit.
  void partsDropped();
  // A job's layout is shown now: the notes lit so far were lit in another layout, or in none.
  void layoutTaken();
  void cutChanged(bool cut);

 private:
  // After a new reading of a row, only the systems its change reaches are laid out again; a new
  // width, other rows or names, or a change of a part's caption lay the score out anew.
  void Relayout();
  bool AtOtherWidth() const;  // the window is not as wide as the layout's page
  double OutlineRoom() const;  // around a note drawn again: pixels
  double LaidBottom() const;  // the foot of the last system laid out
  void RedrawLaid();          // draws again what an edit changed, as far as it is laid out
  // Lays these readings out as `rows` on a thread of its own (a long score). With
  // `keepShowing`, the layout shown stays until the new one is done (more of a long part);
  // `wanted`: a note to lay out to.
  void StartJob(std::vector<std::shared_ptr<const RowReading>> readings, std::vector<EngravingRow> rows,
                bool keepShowing = false, std::optional<std::pair<int, std::size_t>> wanted = std::nullopt);
  void ShowMoreIfLaidNear();  // ShowMoreIfNear for the notes laid out so far
  void PollJobs();            // JobTimer's step
  void FreeEndedJobs();
  void TakeLayout(std::unique_ptr<ScoreLayoutJob> job);
  // Ends the layout shown and the scores it was made from (engraver_, shownScores_) on a
  // thread of their own: a long score's take a tenth of a second and more to free.
  void DisposeLater();
  // Whether a long score laid out from `shown` shows these readings as `rows` already: the
  // same reading objects, captions and keys.
  bool ShowsAlready(const std::vector<ShownPart>& shown,
                    const std::vector<std::shared_ptr<const RowReading>>& readings,
                    const std::vector<EngravingRow>& rows) const;
  EngravingStyle StyleFor(const std::vector<EngravingRow>& rows) const;
  // Whether the layout while idle has gone far enough beyond what the window shows: a long
  // score is laid out further as the user scrolls, so that memory follows what is shown.
  bool FarEnoughAhead() const;
  // Of a long score, drops the systems far above or below the window (kScreensHeld); a
  // layout job lays out holding no more than HeldHeight of the page at a time.
  void DropFar();
  double HeldHeight() const;
  // Each long part's share of shownBytes_ when `parts` parts are shown; never below 256 KB.
  std::size_t ShownBytesPerPart(std::size_t parts) const;
  void LayOutWhileIdle();  // IdleTimer's step
  void EmitCut();

  Window window_;
  CanvasSize canvas_;
  RowLook rowLook_;
  // Of a long score: the parts' scores as laid out (of a long part the beginning only; before
  // the engraver, which points into them), per part whether that is all of its text, and how
  // many bytes of the parts' texts are shown: 2 MB at first (about 900,000 notes; 170 MB of
  // memory once decoded and tokenized), shared among the parts (ShownBytesPerPart), twice as
  // much each time the layout or the music comes near the end of a part's share, up to
  // mostShownBytes_: 16 MB (about 7 million notes, hours of music) take about 1.7 GB decoded,
  // 2.5 GB while the view moves on from 8 MB, which a desktop of 8 GB still holds beside the
  // reading itself. Beyond it the view shows the beginning and says so (Cut): a score that
  // long is read and played whole, but not shown whole.
  static constexpr std::size_t kMostShownBytes = std::size_t{16} << 20;
  std::vector<std::shared_ptr<const WrittenScore>> shownScores_;
  std::vector<bool> whole_;
  std::size_t shownBytes_ = std::size_t{2} << 20;
  std::size_t mostShownBytes_ = kMostShownBytes;
  std::vector<ShownPart> parts_;
  std::unique_ptr<Engraver> engraver_;
  std::unique_ptr<ScoreLayoutJob> job_;
  std::vector<std::unique_ptr<ScoreLayoutJob>> abandoned_;  // cancelled, still ending
  std::vector<std::future<void>> disposals_;  // DisposeLater's, still freeing; waited for at the end
  bool resting_ = false;  // the idle layout stopped ahead of the window (FarEnoughAhead)
  bool long_ = false;     // laid out by a ScoreLayoutJob: the score is long
  // The canvas from this y down still shows what the last edits changed (kNoneStale: nothing).
  static constexpr int kNoneStale = 1 << 30;
  int staleFrom_ = kNoneStale;
  // Short enough that a key pressed meanwhile waits no more than this.
  std::chrono::steady_clock::duration layoutStep_ = std::chrono::milliseconds(4);
};

}  // namespace tindral
