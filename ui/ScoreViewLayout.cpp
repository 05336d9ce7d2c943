#include "ScoreViewLayout.h"

#include <QTimer>
#include <QWidget>  // QWIDGETSIZE_MAX: the tallest the canvas may be
#include <algorithm>
#include <cmath>
#include <iterator>

#include "RowLoader.h"

namespace tindral {

namespace {

constexpr int kJobPollMs = 20;
// The idle layout goes no further than this many notes (in all parts) and screens below what
// the window shows: a score of ordinary length (a few thousand notes) is laid out to its end,
// a long one only as far as the user scrolls (each laid note holds about 200 bytes).
constexpr std::size_t kIdleNotes = 200000;
constexpr int kScreensAhead = 20;
// Of a long score, the systems laid out more than this many screens above the window, or below
// what the idle layout lays out ahead of it, are dropped (laid out again when the user comes
// back): what the view holds follows what it shows (DropFar).
constexpr int kScreensHeld = 4;
constexpr auto kPaintLayout = std::chrono::milliseconds(50);
// A note this many events beyond what is laid out of a long score is laid out to on the layout
// job's thread, not at once.
constexpr std::size_t kEventsLaidAtOnce = 20000;

// Whether a part laid out as `laid` is captioned and keyed as `row` asks.
bool ShownAlike(const EngravingRow& laid, const EngravingRow& row) {
  return laid.row == row.row && laid.instrument == row.instrument && laid.fileName == row.fileName &&
         laid.transpose == row.transpose && laid.language == row.language;
}

}  // namespace

ScoreViewLayout::ScoreViewLayout(Window window, CanvasSize canvas, RowLook rowLook, QObject* parent)
    : QObject(parent), window_(std::move(window)), canvas_(std::move(canvas)), rowLook_(std::move(rowLook)) {
  IdleTimer = new QTimer(this);
  IdleTimer->setInterval(0);
  connect(IdleTimer, &QTimer::timeout, this, &ScoreViewLayout::LayOutWhileIdle);
  JobTimer = new QTimer(this);
  JobTimer->setInterval(kJobPollMs);
  connect(JobTimer, &QTimer::timeout, this, &ScoreViewLayout::PollJobs);
}

ScoreViewLayout::~ScoreViewLayout() = default;

namespace {

// The bytes of text a row's reading shows, of which a score's length is judged: a song's rows
// each hold the whole text of their file and show one part of it, about its share of the text
// (a song of fifteen parts is no longer for filling fifteen rows).
std::size_t ShownBytes(const RowReading& reading) {
  return reading.Text().size() / std::max<std::size_t>(1, reading.PartCount());
}

}  // namespace

const Engraving& ScoreViewLayout::Result() const {
  static const Engraving kNone;
  return engraver_ ? engraver_->Result() : kNone;
}

void ScoreViewLayout::Show(std::vector<std::shared_ptr<const RowReading>> readings, std::vector<EngravingRow> rows) {
  // The readings shown so far stay alive until the new ones are laid out: the layout knows a
  // changed score by its address, which a freed one could otherwise pass on to the new one.
  const std::vector<ShownPart> shown = std::exchange(parts_, {});
  std::size_t bytes = 0;
  for (const auto& reading : readings) bytes += ShownBytes(*reading);
  if (RowLoader::WorthLoading(bytes)) {
    if (ShowsAlready(shown, readings, rows))
      parts_ = std::vector<ShownPart>(shown.begin(), shown.end());  // read again unchanged: it stands
    else
      StartJob(std::move(readings), std::move(rows));
    return;
  }
  if (job_) {
    job_->Cancel();
    abandoned_.push_back(std::move(job_));
    emit layingEnded();
  }
  long_ = false;
  for (std::size_t i = 0; i < readings.size(); ++i)
    parts_.push_back({rows[i].row, readings[i], readings[i]->Written()});
  Relayout();
  // After Relayout: the scores of a long layout go only once the engraver made of them has.
  shownScores_.clear();
  whole_.assign(parts_.size(), true);
  EmitCut();
}

bool ScoreViewLayout::ShowsAlready(const std::vector<ShownPart>& shown,
                                   const std::vector<std::shared_ptr<const RowReading>>& readings,
                                   const std::vector<EngravingRow>& rows) const {
  if (job_ || !engraver_ || !long_ || shown.size() != readings.size() || engraver_->Parts().size() != rows.size())
    return false;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (shown[i].reading != readings[i] || !ShownAlike(engraver_->Parts()[i], rows[i])) return false;
  return true;
}

EngravingStyle ScoreViewLayout::StyleFor(const std::vector<EngravingRow>& rows) const {
  EngravingStyle style;
  style.width = LayoutWidth(window_().width());
  // Several parts each have a caption; a lone one says the same in the title.
  if (rows.size() == 1) {
    style.title = QStringLiteral("%1  %2  %3").arg(rows[0].row + 1).arg(rows[0].instrument, rows[0].fileName);
    if (!rows[0].language.isEmpty()) style.title += QStringLiteral("  ") + rows[0].language;
  }
  return style;
}

bool ScoreViewLayout::AtOtherWidth() const {
  return LayoutWidth(window_().width()) != static_cast<int>(Result().style.width);
}

// Either way LayOutWindow then lays out what the window shows, the rest while the view is idle.
void ScoreViewLayout::Relayout() {
  std::vector<EngravingRow> rows;
  std::size_t bytes = 0;
  for (const ShownPart& part : parts_) {
    rows.push_back(rowLook_(part.row));
    rows.back().score = &part.score;
    SetSong(rows.back(), part.reading->JianpuLy().get(), part.reading->Part());
    bytes += ShownBytes(*part.reading);
  }
  const EngravingStyle style = StyleFor(rows);
  bool kept = engraver_ && engraver_->Style().width == style.width && engraver_->Style().title == style.title &&
              engraver_->Parts().size() == rows.size();
  for (std::size_t p = 0; kept && p < rows.size(); ++p) kept = ShownAlike(engraver_->Parts()[p], rows[p]);
  for (std::size_t p = 0; kept && p < rows.size(); ++p)
    if (engraver_->Parts()[p].score != rows[p].score) kept = engraver_->Replace(p, rows[p]);
  if (!kept && RowLoader::WorthLoading(bytes)) {
    std::vector<std::shared_ptr<const RowReading>> readings;
    for (const ShownPart& part : parts_) readings.push_back(part.reading);
    StartJob(std::move(readings), std::move(rows));
    return;
  }
  if (!kept) {
    // The old layout goes first, so that the new one reuses its memory. Nothing paints in
    // between.
    engraver_.reset();
    engraver_ = std::make_unique<Engraver>(std::move(rows), style);
    emit redrawAllWanted();
    staleFrom_ = kNoneStale;
  } else {
    // Only what a new reading changed is drawn again: from where it reaches down, once laid
    // out (LayOutWindow, RedrawLaid).
    staleFrom_ = std::min(staleFrom_, static_cast<int>(std::floor(engraver_->RedrawFrom() - OutlineRoom())));
  }
  resting_ = false;
}

void ScoreViewLayout::LayOutWindow() {
  if (!engraver_) return;
  const QRect window = window_();
  const double bottom = window.top() + window.height();
  if (staleFrom_ == kNoneStale) {
    engraver_->LayTo(bottom);
  } else {
    // After an edit far above what the view shows, everything down to it is laid out again:
    // a step of it now, the rest while idle, so that the keystroke is not held up. Meanwhile
    // the view shows what it showed (RedrawLaid draws it anew once it is laid out).
    const auto until = std::chrono::steady_clock::now() + layoutStep_;
    while (!engraver_->Done() && LaidBottom() < bottom && std::chrono::steady_clock::now() < until)
      engraver_->LayTo(LaidBottom() + 1);  // one system more
  }
  RedrawLaid();
  SizeCanvas();
  if (!engraver_->Done()) IdleTimer->start();
}

void ScoreViewLayout::WindowResized() {
  if (parts_.empty() || !AtOtherWidth()) return;
  Relayout();
  LayOutWindow();
}

void ScoreViewLayout::WindowScrolled() {
  DropFar();
  if (engraver_ && !engraver_->Done() && !IdleTimer->isActive()) IdleTimer->start();
}

double ScoreViewLayout::LaidBottom() const {
  const Engraving& e = Result();
  return e.systems.empty() ? 0 : e.systems.back().box.bottom();
}

void ScoreViewLayout::RedrawLaid() {
  if (staleFrom_ == kNoneStale || !engraver_) return;
  // Only the part the window shows is asked for: the rest is drawn when it scrolls into sight.
  const QRect shown = window_();
  const QSize canvas = canvas_();
  const auto redraw = [&](int from, int to) {
    const QRect area = QRect(0, from, canvas.width(), to - from).intersected(shown);
    if (!area.isEmpty()) emit redrawWanted(area);
  };
  if (engraver_->Done() || LaidBottom() >= shown.bottom() + 1) {
    redraw(staleFrom_, canvas.height());
    staleFrom_ = kNoneStale;
    return;
  }
  const int laid = static_cast<int>(std::floor(LaidBottom()));
  if (laid <= staleFrom_) return;
  redraw(staleFrom_, laid);
  staleFrom_ = laid;
}

double ScoreViewLayout::OutlineRoom() const { return std::max(4.0, 0.25 * Result().Unit()); }

std::optional<QRect> ScoreViewLayout::NoteArea(int part, std::size_t event) const {
  const EngravedNote* note = Result().FindNote(part, event);
  if (!note) return std::nullopt;
  const double a = OutlineRoom();
  return note->box.adjusted(-a, -a, a, a).toAlignedRect();
}

void ScoreViewLayout::StartJob(std::vector<std::shared_ptr<const RowReading>> readings, std::vector<EngravingRow> rows,
                               bool keepShowing, std::optional<std::pair<int, std::size_t>> wanted) {
  if (job_) {
    job_->Cancel();
    abandoned_.push_back(std::move(job_));
  }
  long_ = true;
  if (!keepShowing) {
    // Nothing is shown meanwhile: the old layout goes before the scores it was made from.
    IdleTimer->stop();
    parts_.clear();
    DisposeLater();
    emit partsDropped();
    resting_ = false;
    emit layingStarted();
  }
  const EngravingStyle style = StyleFor(rows);
  const std::size_t parts = rows.size();
  const QRect window = window_();
  const double bottom = window.top() + window.height();
  job_ = std::make_unique<ScoreLayoutJob>(std::move(readings), std::move(rows), style, bottom,
                                          ShownBytesPerPart(parts), wanted, HeldHeight());
  JobTimer->start();
  SizeCanvas();
  emit redrawAllWanted();
}

void ScoreViewLayout::DisposeLater() {
  using namespace std::chrono_literals;
  std::erase_if(disposals_, [](const std::future<void>& f) { return f.wait_for(0s) == std::future_status::ready; });
  disposals_.push_back(std::async(std::launch::async, [engraver = std::move(engraver_),
                                                       scores = std::move(shownScores_)]() mutable {
    engraver.reset();  // before the scores it was made from
    scores.clear();
  }));
  engraver_.reset();
  shownScores_.clear();
  JobTimer->start();
}

void ScoreViewLayout::PollJobs() {
  FreeEndedJobs();
  if (job_ && job_->Done()) TakeLayout(std::move(job_));
  if (!job_ && abandoned_.empty() && disposals_.empty()) JobTimer->stop();
}

void ScoreViewLayout::FreeEndedJobs() {
  using namespace std::chrono_literals;
  // A job cancelled just as it finished holds a whole layout: the jobs that have ended are
  // freed on a thread of their own too (DisposeLater), not here.
  const auto ended = std::stable_partition(abandoned_.begin(), abandoned_.end(),
                                           [](const auto& job) { return !job->Done(); });
  if (ended != abandoned_.end()) {
    std::vector<std::unique_ptr<ScoreLayoutJob>> jobs(std::make_move_iterator(ended),
                                                      std::make_move_iterator(abandoned_.end()));
    abandoned_.erase(ended, abandoned_.end());
    disposals_.push_back(std::async(std::launch::async, [jobs = std::move(jobs)]() mutable { jobs.clear(); }));
  }
  std::erase_if(disposals_, [](const std::future<void>& f) { return f.wait_for(0s) == std::future_status::ready; });
}

void ScoreViewLayout::TakeLayout(std::unique_ptr<ScoreLayoutJob> job) {
  emit layingEnded();
  ShownScore shown = job->Take();
  parts_.clear();
  DisposeLater();
  engraver_ = std::move(shown.engraver);
  shownScores_ = std::move(shown.scores);
  whole_ = std::move(shown.whole);
  if (engraver_) {
    for (std::size_t i = 0; i < job->Readings().size(); ++i)
      parts_.push_back({engraver_->Parts()[i].row, job->Readings()[i], *shownScores_[i]});
  } else {
    shownScores_.clear();
  }
  resting_ = false;
  staleFrom_ = kNoneStale;
  EmitCut();
  DropFar();
  SizeCanvas();
  emit redrawAllWanted();
  if (engraver_ && !engraver_->Done()) IdleTimer->start();
  // Laid out at the width the window had when it began.
  if (engraver_ && AtOtherWidth()) {
    Relayout();
    LayOutWindow();
  }
  emit layoutTaken();
}

void ScoreViewLayout::ShowMoreIfNear(int part, std::size_t event, bool lay) {
  if (!long_ || !engraver_ || job_ || part < 0 || static_cast<std::size_t>(part) >= whole_.size() ||
      static_cast<std::size_t>(part) >= parts_.size())
    return;
  const std::size_t events = parts_[part].score.events.size();
  const bool nearEnd = !whole_[part] && event + events / 4 >= events && shownBytes_ < mostShownBytes_;
  const bool far = lay && event < events && event >= Result().LaidEvents(part) + kEventsLaidAtOnce;
  if (!nearEnd && !far) return;
  // Twice as much of every long part, decoded and laid out while this layout still shows.
  if (nearEnd) shownBytes_ = std::min(shownBytes_ * 2, mostShownBytes_);
  std::vector<std::shared_ptr<const RowReading>> readings;
  std::vector<EngravingRow> rows;
  for (const ShownPart& p : parts_) {
    readings.push_back(p.reading);
    rows.push_back(rowLook_(p.row));
  }
  StartJob(std::move(readings), std::move(rows), true,
           far ? std::optional<std::pair<int, std::size_t>>({part, event}) : std::nullopt);
}

void ScoreViewLayout::ShowMoreIfLaidNear() {
  if (!engraver_) return;
  for (std::size_t p = 0; p < whole_.size(); ++p)
    ShowMoreIfNear(static_cast<int>(p), Result().LaidEvents(static_cast<int>(p)));
}

bool ScoreViewLayout::Cut() const {
  return long_ && shownBytes_ >= mostShownBytes_ && std::find(whole_.begin(), whole_.end(), false) != whole_.end();
}

void ScoreViewLayout::EmitCut() { emit cutChanged(Cut()); }

void ScoreViewLayout::SetMostShownBytes(std::size_t bytes) {
  mostShownBytes_ = bytes;
  EmitCut();
}

std::size_t ScoreViewLayout::ShownBytesPerPart(std::size_t parts) const {
  constexpr std::size_t kLeast = 256 * 1024;
  return std::max(kLeast, shownBytes_ / std::max<std::size_t>(1, parts));
}

bool ScoreViewLayout::FarEnoughAhead() const {
  const Engraving& e = Result();
  std::size_t notes = 0;
  for (std::size_t p = 0; p < e.beatsPerBar.size(); ++p) notes += e.LaidEvents(static_cast<int>(p));
  const QRect window = window_();
  return notes > kIdleNotes && e.size.height() > window.top() + (1 + kScreensAhead) * window.height();
}

double ScoreViewLayout::HeldHeight() const { return (1 + kScreensHeld) * window_().height(); }

void ScoreViewLayout::DropFar() {
  if (!engraver_ || !long_) return;
  const QRect window = window_();
  const double top = window.top();
  const double height = window.height();
  engraver_->DropOutside(top - kScreensHeld * height, top + (1 + kScreensAhead + kScreensHeld) * height);
}

void ScoreViewLayout::LayOutForPaint(const QRect& area) {
  if (!engraver_) return;
  const double bottom = area.bottom() + 1, top = area.top();
  if (!long_) {
    engraver_->LayTo(bottom);
    return;
  }
  // What was dropped there is laid out again at once: a screen of it takes a millisecond or so.
  engraver_->LayBetween(top, std::min(bottom, LaidBottom()));
  // A long score is laid out for a paint no longer than this; the idle layout goes on from
  // there, and paints again what it lays out.
  const auto until = std::chrono::steady_clock::now() + kPaintLayout;
  const auto reached = [&] {
    const auto& systems = Result().systems;
    return !systems.empty() && systems.back().box.bottom() >= bottom;
  };
  while (!engraver_->Done() && !reached() && std::chrono::steady_clock::now() < until)
    engraver_->LayFor(std::chrono::milliseconds(1));
  if (!engraver_->Done() && !reached()) {
    resting_ = false;
    IdleTimer->start();
  }
  // Not from within the paint that asked: more of the score resizes the canvas.
  QTimer::singleShot(0, this, &ScoreViewLayout::ShowMoreIfLaidNear);
}

void ScoreViewLayout::LayOutWhileIdle() {
  const QRect window = window_();
  const double shownBottom = window.top() + window.height();
  const bool missing = engraver_ && Result().size.height() < shownBottom;
  if (engraver_ && long_) ShowMoreIfLaidNear();
  if (!engraver_ || engraver_->LayFor(layoutStep_)) {
    IdleTimer->stop();
  } else if (FarEnoughAhead()) {
    IdleTimer->stop();
    resting_ = true;
  }
  DropFar();
  RedrawLaid();
  SizeCanvas();
  if (missing) emit redrawAllWanted();  // what the window shows was not laid out at its paint
}

void ScoreViewLayout::SizeCanvas() {
  const Engraving& e = Result();
  const QSize canvas = canvas_();
  int height = static_cast<int>(std::ceil(e.size.height()));
  if (!LaidOut()) height = std::max(height, canvas.height());
  if (resting_ && engraver_ && !engraver_->Done() && parts_.size() == whole_.size()) {
    // Room to scroll on into what is not laid out yet: as tall as the text laid out so far
    // promises for the rest (a part's text as long as its laid notes' share of its shown
    // events), but no more than kScreensAhead screens below what is laid out, so that a drag of
    // the scroll bar cannot ask for the layout of the whole score at once: it grows as the
    // user scrolls on.
    double laid = 0, all = 0;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
      const double events = static_cast<double>(std::max<std::size_t>(1, parts_[p].score.events.size()));
      const double text = static_cast<double>(parts_[p].reading->Text().size());
      const double shown =
          whole_[p] ? text : std::min(text, static_cast<double>(ShownBytesPerPart(parts_.size())));
      laid += shown * static_cast<double>(e.LaidEvents(static_cast<int>(p))) / events;
      all += text;
    }
    const double ahead = e.size.height() + kScreensAhead * window_().height();
    if (laid > 0)
      height = static_cast<int>(std::min<double>({QWIDGETSIZE_MAX, ahead, std::max<double>(height, e.size.height() * all / laid)}));
  }
  if (canvas.width() != static_cast<int>(e.size.width()) || canvas.height() != height)
    emit canvasSizeWanted(QSize(static_cast<int>(e.size.width()), height));
}

const EngravedNote* ScoreViewLayout::LayOutNote(int part, std::size_t event) {
  if (engraver_ && long_ && part >= 0 && static_cast<std::size_t>(part) < parts_.size() &&
      event >= Result().LaidEvents(part) + kEventsLaidAtOnce) {
    // Far ahead in a long score: laid out on a thread of its own, shown once it is.
    ShowMoreIfNear(part, event, true);
    return nullptr;
  }
  if (engraver_) engraver_->LayToEvent(part, event);
  return Result().FindNote(part, event);
}

}  // namespace tindral
