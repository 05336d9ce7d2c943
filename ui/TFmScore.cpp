#include "TFmScore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <string>

#include "EngravingPainter.h"
#include "PlaySchedule.h"
#include "RowLoader.h"
#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "SessionSignals.h"

namespace tindral {

// The drawing of the score, as large as the layout; the scroll area shows part of it.
class ScoreCanvas : public QWidget {
 public:
  explicit ScoreCanvas(TFmScore& view) : view_(view) { setMouseTracking(true); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    view_.LayTo(event->rect().bottom() + 1, event->rect().top());
    QPainter painter(this);
    PaintOptions options;
    options.highlighted = view_.Highlighted();
    options.outlined = view_.Outlined();
    const auto paint = [&](const QRect& rect) {
      painter.fillRect(rect, Qt::white);
      view_.PaintSelection(painter, QRectF(rect));
      PaintEngraving(painter, view_.Layout(), QRectF(rect), options);
    };
    // What a keystroke or a lit note asks to draw again is a few separate places: each is
    // painted alone (their bounding box can be most of the screen), clipped to itself so that
    // no glyph is drawn twice over.
    const QRegion& region = event->region();
    if (region.rectCount() > 4) {
      paint(event->rect());
      return;
    }
    for (const QRect& rect : region) {
      painter.setClipRect(rect);
      paint(rect);
    }
  }

  // A press on a note and a drag to another selects the passage between them.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    int part = 0;
    pressed_.reset();
    dragged_ = false;
    pressedAt_ = event->position();
    if (const EngravedNote* note = view_.Layout().NoteAt(event->position(), &part))
      pressed_.emplace(part, note->event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) || !pressed_) return;
    if (!dragged_ && (event->position() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
      return;
    int part = 0;
    if (const EngravedNote* note = view_.Layout().NoteAt(event->position(), &part)) {
      dragged_ = true;
      view_.SelectNotes(pressed_->first, pressed_->second, part, note->event);
    }
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    if (std::exchange(dragged_, false)) return;  // the drag selected
    int part = 0;
    const EngravedNote* note = view_.Layout().NoteAt(event->position(), &part);
    if (note && (event->modifiers() & Qt::ShiftModifier)) {
      view_.ShiftClickNote(part, note->event);
    } else if (note) {
      view_.ClickNote(part, note->event);
    } else {
      view_.ClearSelection();
    }
  }

  // A double click opens the editors at the note.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    int part = 0;
    if (const EngravedNote* note = view_.Layout().NoteAt(event->position(), &part)) {
      view_.ShowEditor();
      view_.ClickNote(part, note->event);
    }
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      if (const EngravedMark* mark = view_.Layout().MarkAt(QPointF(help->pos()))) {
        QToolTip::showText(help->globalPos(), mark->chinese, this);
      } else {
        QToolTip::hideText();
        event->ignore();
      }
      return true;
    }
    return QWidget::event(event);
  }

 private:
  TFmScore& view_;
  std::optional<std::pair<int, std::size_t>> pressed_;  // the note pressed: (part, event)
  QPointF pressedAt_;
  bool dragged_ = false;
};

}  // namespace tindral

namespace {

constexpr int kHighlightMs = 16;  // one frame of a 60 Hz screen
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

}  // namespace

TFmScore::TFmScore(const tindral::PlaySession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
  setObjectName(QStringLiteral("FmScore"));
  setWindowTitle(QStringLiteral("乐谱"));
  resize(900, 600);

  BtnStop = new QPushButton(QStringLiteral("停止"), this);
  BtnStop->setObjectName(QStringLiteral("BtnStop"));
  connect(BtnStop, &QPushButton::clicked, this, &TFmScore::stopRequested);
  BtnEdit = new QPushButton(QStringLiteral("编辑"), this);
  BtnEdit->setObjectName(QStringLiteral("BtnEdit"));
  BtnEdit->setToolTip(QStringLiteral("显示或隐藏乐谱文本 (Ctrl+E)"));
  connect(BtnEdit, &QPushButton::clicked, this,
          [this] { EditorShown() ? HideEditor() : ShowEditor(); });
  BtnFollow = new QPushButton(QStringLiteral("跟随"), this);
  BtnFollow->setObjectName(QStringLiteral("BtnFollow"));
  BtnFollow->setCheckable(true);
  BtnFollow->setChecked(true);
  BtnFollow->setToolTip(QStringLiteral("播放时乐谱跟随当前的音符；播放中滚动乐谱就不再跟随，再次播放或点此恢复"));
  connect(BtnFollow, &QPushButton::toggled, this, [this](bool on) {
    if (on) ShowLitNotes();
  });

  ScrollArea = new QScrollArea(this);
  ScrollArea->setObjectName(QStringLiteral("ScrollArea"));
  ScrollArea->setWidgetResizable(false);
  ScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  canvas_ = new tindral::ScoreCanvas(*this);
  ScrollArea->setWidget(canvas_);
  ScrollArea->viewport()->installEventFilter(this);
  // The user's own scrolling (the wheel, the keys, the scroll bar) comes as actions; the view's
  // own (ensureVisible) sets the value and comes as none.
  connect(ScrollArea->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderNoAction) return;
    for (const tindral::Row& row : session_.Rows()) {
      if (const TPlayMIDI* player = session_.Player(row.Index()); player && !player->Finished()) {
        SetFollowing(false);
        return;
      }
    }
  });

  EditorPane = new ScoreEditorPane(session_, this);
  EditorPane->hide();
  connect(EditorPane, &ScoreEditorPane::textEdited, this, &TFmScore::textEdited);
  connect(EditorPane, &ScoreEditorPane::fileChangedOutside, this, &TFmScore::fileChangedOutside);
  connect(EditorPane, &ScoreEditorPane::fileNamed, this, &TFmScore::fileNamed);
  connect(EditorPane, &ScoreEditorPane::cursorMoved, this, &TFmScore::OutlineCursorNote);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->addWidget(ScrollArea);
  Splitter->addWidget(EditorPane);
  Splitter->setStretchFactor(0, 3);
  Splitter->setStretchFactor(1, 2);

  LayingText = new QLabel(QStringLiteral("正在排版乐谱…"), this);
  LayingText->setObjectName(QStringLiteral("LayingText"));
  LayingText->hide();
  CutText = new QLabel(this);
  CutText->setObjectName(QStringLiteral("CutText"));
  CutText->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtnStop);
  buttons->addWidget(BtnEdit);
  buttons->addWidget(BtnFollow);
  buttons->addWidget(LayingText);
  buttons->addWidget(CutText);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(Splitter, 1);
  AddShortcuts();

  HighlightTimer = new QTimer(this);
  HighlightTimer->setInterval(kHighlightMs);
  connect(HighlightTimer, &QTimer::timeout, this, &TFmScore::UpdateHighlight);
  LayoutTimer = new QTimer(this);
  LayoutTimer->setInterval(0);
  connect(LayoutTimer, &QTimer::timeout, this, &TFmScore::LayMore);
  JobTimer = new QTimer(this);
  JobTimer->setInterval(kJobPollMs);
  connect(JobTimer, &QTimer::timeout, this, &TFmScore::TakeJob);
  // A long score laid out only ahead of the window goes on as the user scrolls.
  connect(ScrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    DropFar();
    if (engraver_ && !engraver_->Done() && !LayoutTimer->isActive()) LayoutTimer->start();
  });
}

TFmScore::~TFmScore() = default;

void TFmScore::Reload(int changedRow) {
  // The readings shown so far stay alive until the new ones are laid out: the layout knows a
  // changed score by its address, which a freed one could otherwise pass on to the new one.
  const std::vector<Part> shown = std::exchange(parts_, {});
  startsMs_.clear();
  std::vector<std::shared_ptr<const tindral::RowReading>> readings;
  std::vector<tindral::EngravingRow> rows;
  std::size_t bytes = 0;
  for (const tindral::Row& row : session_.Rows()) {
    if (const auto& reading = row.Reading()) {
      readings.push_back(reading);
      rows.push_back(RowFor(row.Index()));
      bytes += reading->Text().size();
    }
  }
  if (tindral::RowLoader::WorthLoading(bytes)) {
    if (ShowsAlready(shown, readings, rows))
      parts_ = std::vector<Part>(shown.begin(), shown.end());  // read again unchanged: it stands
    else
      LayLater(std::move(readings), std::move(rows));
  } else {
    if (job_) {
      job_->Cancel();
      abandoned_.push_back(std::move(job_));
      LayingText->hide();
    }
    long_ = false;
    for (std::size_t i = 0; i < readings.size(); ++i)
      parts_.push_back({rows[i].row, readings[i], readings[i]->Written()});
    Lay();
    // After Lay: the scores of a long layout go only once the engraver made of them has.
    shownScores_.clear();
    whole_.assign(parts_.size(), true);
    ShowCut();
  }
  UpdateHighlight();
  if (EditorShown()) EditorPane->Reload(changedRow);
  if (const ScoreEditor* editor = EditorPane->CurrentEditor()) OutlineCursorNote(editor->Row());
  // Once the view has scrolled to the lit note or the cursor's: what it shows now.
  LayShown();
}

const tindral::Engraving& TFmScore::Layout() const {
  static const tindral::Engraving kNone;
  return engraver_ ? engraver_->Result() : kNone;
}

bool TFmScore::ShowsAlready(const std::vector<Part>& shown,
                            const std::vector<std::shared_ptr<const tindral::RowReading>>& readings,
                            const std::vector<tindral::EngravingRow>& rows) const {
  if (job_ || !engraver_ || !long_ || shown.size() != readings.size() ||
      engraver_->Parts().size() != rows.size())
    return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const tindral::EngravingRow& laid = engraver_->Parts()[i];
    if (shown[i].reading != readings[i] || laid.row != rows[i].row ||
        laid.instrument != rows[i].instrument || laid.fileName != rows[i].fileName ||
        laid.transpose != rows[i].transpose)
      return false;
  }
  return true;
}

tindral::EngravingRow TFmScore::RowFor(int index) const {
  const tindral::Row& row = session_.GetRow(index);
  // A transposed row shows the key it sounds in; the percussion row is never moved.
  const int transpose = index == tindral::kPercussionRow ? 0 : session_.GetPractice().transpose;
  return {nullptr, index, QString::fromStdString(row.InstrumentName()),
          QFile::decodeName(row.ShortName().c_str()), transpose};
}

tindral::EngravingStyle TFmScore::StyleFor(const std::vector<tindral::EngravingRow>& rows) const {
  tindral::EngravingStyle style;
  style.width = std::max(300, ScrollArea->viewport()->width());
  // Several parts each have a caption; a lone one says the same in the title.
  if (rows.size() == 1) {
    style.title = QStringLiteral("%1  %2  %3")
                      .arg(rows[0].row + 1)
                      .arg(rows[0].instrument, rows[0].fileName);
  }
  return style;
}

// After a new reading of a row, only the systems its change reaches are laid out again; a new
// width, other rows or names, or a change of a part's caption lay the score out anew. Either
// way LayShown then lays out what the window shows, the rest while the view is idle.
void TFmScore::Lay() {
  std::vector<tindral::EngravingRow> rows;
  std::size_t bytes = 0;
  for (const Part& part : parts_) {
    rows.push_back(RowFor(part.row));
    rows.back().score = &part.score;
    bytes += part.reading->Text().size();
  }
  const tindral::EngravingStyle style = StyleFor(rows);
  bool kept = engraver_ && engraver_->Style().width == style.width &&
              engraver_->Style().title == style.title && engraver_->Parts().size() == rows.size();
  for (std::size_t p = 0; kept && p < rows.size(); ++p) {
    const tindral::EngravingRow& was = engraver_->Parts()[p];
    kept = was.row == rows[p].row && was.instrument == rows[p].instrument &&
           was.fileName == rows[p].fileName && was.transpose == rows[p].transpose;
  }
  for (std::size_t p = 0; kept && p < rows.size(); ++p)
    if (engraver_->Parts()[p].score != rows[p].score) kept = engraver_->Replace(p, rows[p]);
  if (!kept && tindral::RowLoader::WorthLoading(bytes)) {
    std::vector<std::shared_ptr<const tindral::RowReading>> readings;
    for (const Part& part : parts_) readings.push_back(part.reading);
    LayLater(std::move(readings), std::move(rows));
    return;
  }
  if (!kept) {
    // The old layout goes first, so that the new one reuses its memory. Nothing paints in
    // between.
    engraver_.reset();
    engraver_ = std::make_unique<tindral::Engraver>(std::move(rows), style);
    canvas_->update();
    staleFrom_ = kNoneStale;
  } else {
    // Only what a new reading changed is drawn again: from where it reaches down, once laid
    // out (LayShown, RedrawLaid).
    staleFrom_ = std::min(staleFrom_, static_cast<int>(std::floor(engraver_->RedrawFrom() - Around())));
  }
  resting_ = false;
}

void TFmScore::LayShown() {
  if (!engraver_) return;
  const QScrollBar* bar = ScrollArea->verticalScrollBar();
  const double bottom = bar->value() + ScrollArea->viewport()->height();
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
  if (!engraver_->Done()) LayoutTimer->start();
}

double TFmScore::LaidBottom() const {
  const tindral::Engraving& e = Layout();
  return e.systems.empty() ? 0 : e.systems.back().box.bottom();
}

void TFmScore::RedrawLaid() {
  if (staleFrom_ == kNoneStale || !engraver_) return;
  // Only the part the view shows is asked for: the rest is drawn when it scrolls into sight.
  const QRect shown(QPoint(0, ScrollArea->verticalScrollBar()->value()), ScrollArea->viewport()->size());
  const auto redraw = [&](int from, int to) {
    const QRect area = QRect(0, from, canvas_->width(), to - from).intersected(shown);
    if (!area.isEmpty()) canvas_->update(area);
  };
  if (engraver_->Done() || LaidBottom() >= shown.bottom() + 1) {
    redraw(staleFrom_, canvas_->height());
    staleFrom_ = kNoneStale;
    return;
  }
  const int laid = static_cast<int>(std::floor(LaidBottom()));
  if (laid <= staleFrom_) return;
  redraw(staleFrom_, laid);
  staleFrom_ = laid;
}

double TFmScore::Around() const { return std::max(4.0, 0.25 * Layout().Unit()); }

void TFmScore::UpdateNote(int part, std::size_t event) {
  if (const tindral::EngravedNote* note = Layout().FindNote(part, event)) {
    const double a = Around();
    canvas_->update(note->box.adjusted(-a, -a, a, a).toAlignedRect());
  }
}

void TFmScore::LayLater(std::vector<std::shared_ptr<const tindral::RowReading>> readings,
                        std::vector<tindral::EngravingRow> rows, bool keepShowing,
                        std::optional<std::pair<int, std::size_t>> wanted) {
  if (job_) {
    job_->Cancel();
    abandoned_.push_back(std::move(job_));
  }
  long_ = true;
  if (!keepShowing) {
    // Nothing is shown meanwhile: the old layout goes before the scores it was made from.
    LayoutTimer->stop();
    parts_.clear();
    DisposeLater();
    highlighted_.clear();
    resting_ = false;
    LayingText->setText(QStringLiteral("正在排版乐谱…"));
    LayingText->show();
  }
  const tindral::EngravingStyle style = StyleFor(rows);
  const std::size_t parts = rows.size();
  const double bottom = ScrollArea->verticalScrollBar()->value() + ScrollArea->viewport()->height();
  job_ = std::make_unique<tindral::ScoreLayoutJob>(std::move(readings), std::move(rows), style, bottom,
                                                   ShownBytesPerPart(parts), wanted, HeldHeight());
  JobTimer->start();
  SizeCanvas();
  canvas_->update();
}

void TFmScore::ShowReading(bool reading) {
  LayingText->setText(reading ? QStringLiteral("正在读取乐谱…") : QStringLiteral("正在排版乐谱…"));
  LayingText->setVisible(reading || job_);
}

void TFmScore::DisposeLater() {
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

void TFmScore::TakeJob() {
  using namespace std::chrono_literals;
  // A job cancelled just as it finished holds a whole layout: the jobs that have ended are
  // freed on a thread of their own too (DisposeLater), not here.
  const auto ended = std::stable_partition(abandoned_.begin(), abandoned_.end(),
                                           [](const auto& job) { return !job->Done(); });
  if (ended != abandoned_.end()) {
    std::vector<std::unique_ptr<tindral::ScoreLayoutJob>> jobs(std::make_move_iterator(ended),
                                                               std::make_move_iterator(abandoned_.end()));
    abandoned_.erase(ended, abandoned_.end());
    disposals_.push_back(std::async(std::launch::async, [jobs = std::move(jobs)]() mutable { jobs.clear(); }));
  }
  std::erase_if(disposals_, [](const std::future<void>& f) { return f.wait_for(0s) == std::future_status::ready; });
  if (job_ && job_->Done()) {
    const std::unique_ptr<tindral::ScoreLayoutJob> job = std::move(job_);
    LayingText->hide();
    tindral::ShownScore shown = job->Take();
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
    ShowCut();
    DropFar();
    SizeCanvas();
    canvas_->update();
    if (engraver_ && !engraver_->Done()) LayoutTimer->start();
    // Laid out at the width the window had when it began.
    if (engraver_ && std::max(300, ScrollArea->viewport()->width()) != static_cast<int>(engraver_->Style().width)) {
      Lay();
      LayShown();
    }
    // The notes lit so far were lit in the old layout, or in none (a note far ahead, which this
    // one was laid out to): lit anew in this one and, while following, scrolled to at once,
    // not when the next note lights (a held note may stay lit for seconds).
    highlighted_.clear();
    UpdateHighlight();
  }
  if (!job_ && abandoned_.empty() && disposals_.empty()) JobTimer->stop();
}

void TFmScore::ShowMoreIfNear(int part, std::size_t event, bool lay) {
  if (!engraver_ || job_ || part < 0 || static_cast<std::size_t>(part) >= whole_.size() ||
      static_cast<std::size_t>(part) >= parts_.size())
    return;
  const std::size_t events = parts_[part].score.events.size();
  const bool nearEnd = !whole_[part] && event + events / 4 >= events && shownBytes_ < mostShownBytes_;
  const bool far = lay && event < events && event >= Layout().LaidEvents(part) + kEventsLaidAtOnce;
  if (!nearEnd && !far) return;
  // Twice as much of every long part, decoded and laid out while this layout still shows.
  if (nearEnd) shownBytes_ = std::min(shownBytes_ * 2, mostShownBytes_);
  std::vector<std::shared_ptr<const tindral::RowReading>> readings;
  std::vector<tindral::EngravingRow> rows;
  for (const Part& p : parts_) {
    readings.push_back(p.reading);
    rows.push_back(RowFor(p.row));
  }
  LayLater(std::move(readings), std::move(rows), true,
           far ? std::optional<std::pair<int, std::size_t>>({part, event}) : std::nullopt);
}

void TFmScore::ShowMoreIfLaidNear() {
  if (!engraver_) return;
  for (std::size_t p = 0; p < whole_.size(); ++p)
    ShowMoreIfNear(static_cast<int>(p), Layout().LaidEvents(static_cast<int>(p)));
}

void TFmScore::ShowCut() {
  const bool cut = long_ && shownBytes_ >= mostShownBytes_ &&
                   std::find(whole_.begin(), whole_.end(), false) != whole_.end();
  if (cut) {
    CutText->setText(QStringLiteral("乐谱太长：这里只显示开头约 %1 MB，播放不受影响。")
                         .arg(static_cast<double>(mostShownBytes_) / (1 << 20), 0, 'f', 0));
  }
  CutText->setVisible(cut);
}

std::size_t TFmScore::ShownBytesPerPart(std::size_t parts) const {
  constexpr std::size_t kLeast = 256 * 1024;
  return std::max(kLeast, shownBytes_ / std::max<std::size_t>(1, parts));
}

bool TFmScore::FarEnoughAhead() const {
  const tindral::Engraving& e = Layout();
  std::size_t notes = 0;
  for (std::size_t p = 0; p < e.beatsPerBar.size(); ++p) notes += e.LaidEvents(static_cast<int>(p));
  const QScrollBar* bar = ScrollArea->verticalScrollBar();
  const int height = ScrollArea->viewport()->height();
  return notes > kIdleNotes && e.size.height() > bar->value() + (1 + kScreensAhead) * height;
}

double TFmScore::HeldHeight() const { return (1 + kScreensHeld) * ScrollArea->viewport()->height(); }

void TFmScore::DropFar() {
  if (!engraver_ || !long_) return;
  const double top = ScrollArea->verticalScrollBar()->value();
  const double height = ScrollArea->viewport()->height();
  engraver_->DropOutside(top - kScreensHeld * height, top + (1 + kScreensAhead + kScreensHeld) * height);
}

void TFmScore::LayTo(double bottom, double top) {
  if (!engraver_) return;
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
    const auto& systems = Layout().systems;
    return !systems.empty() && systems.back().box.bottom() >= bottom;
  };
  while (!engraver_->Done() && !reached() && std::chrono::steady_clock::now() < until)
    engraver_->LayFor(std::chrono::milliseconds(1));
  if (!engraver_->Done() && !reached()) {
    resting_ = false;
    LayoutTimer->start();
  }
  // Not from within the paint that asked: more of the score resizes the canvas.
  QTimer::singleShot(0, this, &TFmScore::ShowMoreIfLaidNear);
}

void TFmScore::LayMore() {
  const double shownBottom = ScrollArea->verticalScrollBar()->value() + ScrollArea->viewport()->height();
  const bool missing = engraver_ && Layout().size.height() < shownBottom;
  if (engraver_ && long_) ShowMoreIfLaidNear();
  if (!engraver_ || engraver_->LayFor(layoutStep_)) {
    LayoutTimer->stop();
  } else if (FarEnoughAhead()) {
    LayoutTimer->stop();
    resting_ = true;
  }
  DropFar();
  RedrawLaid();
  SizeCanvas();
  if (missing) canvas_->update();  // what the window shows was not laid out at its paint
}

void TFmScore::SizeCanvas() {
  const tindral::Engraving& e = Layout();
  int height = static_cast<int>(std::ceil(e.size.height()));
  if (!LaidOut()) height = std::max(height, canvas_->height());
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
    const double ahead = e.size.height() + kScreensAhead * ScrollArea->viewport()->height();
    if (laid > 0)
      height = static_cast<int>(std::min<double>({QWIDGETSIZE_MAX, ahead, std::max<double>(height, e.size.height() * all / laid)}));
  }
  if (canvas_->width() != static_cast<int>(e.size.width()) || canvas_->height() != height)
    canvas_->resize(static_cast<int>(e.size.width()), height);
}

const tindral::EngravedNote* TFmScore::NoteOf(int part, std::size_t event) {
  if (engraver_ && long_ && part >= 0 && static_cast<std::size_t>(part) < parts_.size() &&
      event >= Layout().LaidEvents(part) + kEventsLaidAtOnce) {
    // Far ahead in a long score: laid out on a thread of its own, shown once it is.
    ShowMoreIfNear(part, event, true);
    return nullptr;
  }
  if (engraver_) engraver_->LayToEvent(part, event);
  return Layout().FindNote(part, event);
}

void TFmScore::UpdateHighlight() {
  std::vector<std::pair<int, std::size_t>> lit;
  for (int part = 0; part < static_cast<int>(parts_.size()); ++part) {
    // The timer ticks once a frame, so a note starts on average half a frame before the tick
    // that lights it: looking half a frame ahead lights it as often a little early as a little
    // late, rather than always late.
    const auto event = session_.HeardEvent(parts_[part].row, kHighlightMs / 2);
    if (event) lit.emplace_back(part, *event);
    if (event && long_) ShowMoreIfNear(part, *event);
    if (ScoreEditor* editor = EditorPane->EditorOf(parts_[part].row)) editor->LightEvent(event);
  }
  if (lit == highlighted_) return;
  // The notes that were lit and those lit now are drawn again, where the layout has them.
  for (const auto& [part, event] : highlighted_) UpdateNote(part, event);
  highlighted_ = std::move(lit);
  if (Following()) ShowLitNotes();
  for (const auto& [part, event] : highlighted_) UpdateNote(part, event);
}

void TFmScore::SetFollowing(bool on) { BtnFollow->setChecked(on); }

bool TFmScore::Following() const { return BtnFollow->isChecked(); }

void TFmScore::ShowLitNotes() {
  // Keep every lit note in sight, as far as the window allows: the lines of several rows stack
  // one above the other, and the first row's note alone could leave the others below the
  // window's edge. When they do not fit, the top one leads (a margin wider than the window
  // would make the view jump to and fro).
  QRectF area, first;
  for (const auto& [part, event] : highlighted_) {
    const tindral::EngravedNote* note = NoteOf(part, event);
    if (!note) continue;
    area = area.united(note->box);
    if (first.isNull() || note->box.top() < first.top()) first = note->box;
  }
  const QSize window = ScrollArea->viewport()->size();
  const double margin = 3 * Layout().Unit();
  if (area.height() + 2 * margin > window.height() || area.width() + 40 > window.width()) area = first;
  if (!area.isNull()) {
    SizeCanvas();
    ScrollArea->ensureVisible(static_cast<int>(area.center().x()), static_cast<int>(area.center().y()),
                              static_cast<int>(area.width() / 2 + 20),
                              static_cast<int>(area.height() / 2 + margin));
  }
}

void TFmScore::PlayFromNote(int part, std::size_t event) {
  if (part < 0 || part >= static_cast<int>(parts_.size())) return;
  emit playFromRequested(tindral::EventStartMs(parts_[part].score.book, event));
}

void TFmScore::ClickNote(int part, std::size_t event) {
  ClearSelection();
  anchor_.emplace(part, event);
  if (!EditorShown()) {
    PlayFromNote(part, event);
    return;
  }
  if (part < 0 || part >= static_cast<int>(parts_.size())) return;
  EditorPane->ShowRow(parts_[part].row);
  if (ScoreEditor* editor = EditorPane->EditorOf(parts_[part].row)) {
    editor->PutCursorOn(event);
    editor->setFocus();
  }
}

std::pair<std::int64_t, std::int64_t> TFmScore::EventSpanMs(int part, std::size_t event) const {
  if (startsMs_.size() != parts_.size()) startsMs_.assign(parts_.size(), {});
  std::vector<std::int64_t>& starts = startsMs_[part];
  const std::vector<TNote>& melody = parts_[part].score.book.Melody;
  if (starts.empty()) {
    starts.reserve(melody.size() + 1);
    std::int64_t at = 0;
    for (const TNote& note : melody) {
      starts.push_back(at);
      at += tindral::EventLengthMs(note);
    }
    starts.push_back(at);
  }
  event = std::min(event, melody.size());
  return {starts[event], starts[std::min(event + 1, melody.size())]};
}

void TFmScore::SelectNotes(int partA, std::size_t eventA, int partB, std::size_t eventB) {
  const int parts = static_cast<int>(parts_.size());
  if (partA < 0 || partA >= parts || partB < 0 || partB >= parts) return;
  const auto a = EventSpanMs(partA, eventA), b = EventSpanMs(partB, eventB);
  const std::pair<qint64, qint64> selected{std::min(a.first, b.first), std::max(a.second, b.second)};
  if (selected.second <= selected.first) return;  // notes of no length
  if (selection_ == selected) return;
  selection_ = selected;
  canvas_->update();
  emit loopSelected(selected.first, selected.second);
}

void TFmScore::ShiftClickNote(int part, std::size_t event) {
  const auto from = anchor_.value_or(std::pair<int, std::size_t>{part, event});
  SelectNotes(from.first, from.second, part, event);
}

void TFmScore::ClearSelection() {
  if (!selection_) return;
  selection_.reset();
  canvas_->update();
  emit loopCleared();
}

// Under every system, from the left of its first note that sounds in the passage to the right
// of its last.
void TFmScore::PaintSelection(QPainter& painter, const QRectF& area) {
  if (!selection_) return;
  const tindral::Engraving& layout = Layout();
  const auto [first, last] = layout.SystemsBetween(area.top(), area.bottom());
  for (std::size_t s = first; s < last; ++s) {
    const tindral::EngravedSystem& system = layout.systems[s];
    double left = 0, right = 0, top = 0, bottom = 0;
    bool any = false;
    for (const tindral::EngravedStaff& staff : system.staves) {
      for (const tindral::EngravedNote& note : staff.notes) {
        const auto [start, end] = EventSpanMs(staff.part, note.event);
        if (start >= selection_->second || std::max(end, start + 1) <= selection_->first) continue;
        left = any ? std::min(left, note.box.left()) : note.box.left();
        right = any ? std::max(right, note.box.right()) : note.box.right();
        top = any ? std::min(top, staff.top) : staff.top;
        bottom = any ? std::max(bottom, staff.bottom) : staff.bottom;
        any = true;
      }
    }
    // A light blue under the notes, apart from the lit notes' colour.
    if (any) painter.fillRect(QRectF(left - 2, top, right - left + 4, bottom - top), QColor(214, 232, 252));
  }
}

bool TFmScore::EditorShown() const { return !EditorPane->isHidden(); }

void TFmScore::ShowEditor(int row) {
  const bool wasShown = EditorShown();
  if (!wasShown) {
    // The text takes two fifths of the width, the score keeps the rest; a narrow window widens.
    if (isVisible() && width() < 1200) resize(width() + 450, height());
    EditorPane->show();
    const int total = Splitter->width();
    Splitter->setSizes({total * 3 / 5, total * 2 / 5});
    EditorPane->Reload();
  }
  if (row < 0) row = std::exchange(openedFrom_, -1);
  if (row >= 0) EditorPane->ShowRow(row);
  if (ScoreEditor* editor = EditorPane->CurrentEditor()) {
    editor->setFocus();
    OutlineCursorNote(editor->Row());
  }
}

void TFmScore::HideEditor() {
  EditorPane->hide();
  outlined_.reset();
  canvas_->update();
}

int TFmScore::PartOf(int row) const {
  for (int part = 0; part < static_cast<int>(parts_.size()); ++part)
    if (parts_[part].row == row) return part;
  return -1;
}

// The note under the cursor of `row`'s editor is outlined and scrolled into sight.
void TFmScore::OutlineCursorNote(int row) {
  std::optional<std::pair<int, std::size_t>> outlined;
  const ScoreEditor* editor = EditorPane->EditorOf(row);
  const int part = PartOf(row);
  if (EditorShown() && editor && part >= 0) {
    if (const auto event = editor->EventAtCursor()) outlined.emplace(part, *event);
  }
  if (outlined == outlined_) return;
  if (outlined_) UpdateNote(outlined_->first, outlined_->second);
  outlined_ = outlined;
  if (!outlined_) return;
  if (const tindral::EngravedNote* note = NoteOf(part, outlined_->second)) {
    UpdateNote(part, outlined_->second);
    SizeCanvas();
    ScrollArea->ensureVisible(static_cast<int>(note->box.center().x()),
                              static_cast<int>(note->box.center().y()), 20,
                              static_cast<int>(note->box.height() / 2 + 3 * Layout().Unit()));
  }
}

// Ctrl+E shows or hides the editors; F5 plays every row from the note at the cursor, Shift+F5
// from the start; Ctrl+S saves the current tab, Ctrl+Shift+S every tab with changes; Esc stops;
// L plays the passage selected over and over (an editor keeps its L).
void TFmScore::AddShortcuts() {
  const auto add = [this](QKeySequence keys, auto action) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { EditorShown() ? HideEditor() : ShowEditor(); });
  add(QKeySequence(Qt::Key_F5), [this] {
    const ScoreEditor* editor = EditorShown() ? EditorPane->CurrentEditor() : nullptr;
    const int part = editor ? PartOf(editor->Row()) : -1;
    const auto event = editor ? editor->EventAtCursor() : std::nullopt;
    if (part >= 0 && event) {
      PlayFromNote(part, *event);
    } else {
      emit playFromRequested(0);
    }
  });
  add(QKeySequence(Qt::SHIFT | Qt::Key_F5), [this] { emit playFromRequested(0); });
  add(QKeySequence(Qt::Key_Escape), [this] { emit stopRequested(); });
  add(QKeySequence(Qt::Key_L), [this] { emit loopPlayRequested(); });
  add(QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
    if (const ScoreEditor* editor = EditorShown() ? EditorPane->CurrentEditor() : nullptr)
      EditorPane->Save(editor->Row());
  });
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { EditorPane->SaveAll(); });
}

void TFmScore::closeEvent(QCloseEvent* event) {
  if (!EditorPane->MayClose()) {
    event->ignore();
    return;
  }
  ClearSelection();  // a passage no longer in sight loops no more
  QWidget::closeEvent(event);
}

bool TFmScore::eventFilter(QObject* watched, QEvent* event) {
  // A click below the score (the canvas ends with it) clears the selection too.
  if (watched == ScrollArea->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    ClearSelection();
  if (watched == ScrollArea->viewport() && event->type() == QEvent::Resize && !parts_.empty() &&
      std::max(300, ScrollArea->viewport()->width()) != static_cast<int>(Layout().style.width)) {
    Lay();
    LayShown();
  }
  return QWidget::eventFilter(watched, event);
}

void TFmScore::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  HighlightTimer->start();
}

void TFmScore::hideEvent(QHideEvent* event) {
  HighlightTimer->stop();
  QWidget::hideEvent(event);
}

void TFmScore::ListenTo(const SessionSignals& events) {
  connect(&events, &SessionSignals::rowsRead, this, [this] {
    if (isVisible()) Reload();
  });
  connect(&events, &SessionSignals::rowRead, this, [this](int row) {
    if (isVisible()) Reload(row);
  });
  connect(&events, &SessionSignals::practiceChanged, this,
          [this, transpose = session_.GetPractice().transpose]() mutable {
            if (session_.GetPractice().transpose == transpose) return;  // the speed: as laid out
            transpose = session_.GetPractice().transpose;
            Reload();
          });
}

void TFmScore::EditLine(int row, int line) {
  ShowEditor(row);
  if (ScoreEditor* editor = EditorPane->EditorOf(row))
    editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(line)));
}

bool TFmScore::MayCloseEditors() { return EditorPane->MayClose(); }
