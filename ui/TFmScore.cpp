#include "TFmScore.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "EngravingPainter.h"
#include "PlaySchedule.h"
#include "ScoreEditor.h"
#include "ScoreEditorPane.h"

namespace tindral {

// The drawing of the score, as large as the layout; the scroll area shows part of it.
class ScoreCanvas : public QWidget {
 public:
  explicit ScoreCanvas(TFmScore& view) : view_(view) { setMouseTracking(true); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    view_.LayTo(event->rect().bottom() + 1);
    QPainter painter(this);
    PaintOptions options;
    options.highlighted = view_.Highlighted();
    options.outlined = view_.Outlined();
    // What a keystroke or a lit note asks to draw again is a few separate places: each is
    // painted alone (their bounding box can be most of the screen), clipped to itself so that
    // no glyph is drawn twice over.
    const QRegion& region = event->region();
    if (region.rectCount() > 4) {
      painter.fillRect(event->rect(), Qt::white);
      PaintEngraving(painter, view_.Layout(), QRectF(event->rect()), options);
      return;
    }
    for (const QRect& rect : region) {
      painter.setClipRect(rect);
      painter.fillRect(rect, Qt::white);
      PaintEngraving(painter, view_.Layout(), QRectF(rect), options);
    }
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    int part = 0;
    if (const EngravedNote* note = view_.Layout().NoteAt(event->position(), &part))
      view_.ClickNote(part, note->event);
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
};

}  // namespace tindral

namespace {

constexpr int kHighlightMs = 16;  // one frame of a 60 Hz screen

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

  ScrollArea = new QScrollArea(this);
  ScrollArea->setObjectName(QStringLiteral("ScrollArea"));
  ScrollArea->setWidgetResizable(false);
  ScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  canvas_ = new tindral::ScoreCanvas(*this);
  ScrollArea->setWidget(canvas_);
  ScrollArea->viewport()->installEventFilter(this);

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

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtnStop);
  buttons->addWidget(BtnEdit);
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
}

TFmScore::~TFmScore() = default;

void TFmScore::Reload(int changedRow) {
  // The readings shown so far stay alive until the new ones are laid out: the layout knows a
  // changed score by its address, which a freed one could otherwise pass on to the new one.
  const std::vector<Part> shown = std::exchange(parts_, {});
  for (const tindral::Row& row : session_.Rows()) {
    if (const auto& reading = row.Reading())
      parts_.push_back({row.Index(), reading, reading->Written()});
  }
  Lay();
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

// After a new reading of a row, only the systems its change reaches are laid out again; a new
// width, other rows or names, or a change of a part's caption lay the score out anew. Either
// way LayShown then lays out what the window shows, the rest while the view is idle.
void TFmScore::Lay() {
  std::vector<tindral::EngravingRow> rows;
  for (const Part& part : parts_) {
    const tindral::Row& row = session_.GetRow(part.row);
    // A transposed row shows the key it sounds in; the percussion row is never moved.
    const int transpose = part.row == tindral::kPercussionRow ? 0 : session_.GetPractice().transpose;
    rows.push_back({&part.score, part.row, QString::fromStdString(row.InstrumentName()),
                    QFile::decodeName(row.ShortName().c_str()), transpose});
  }
  tindral::EngravingStyle style;
  style.width = std::max(300, ScrollArea->viewport()->width());
  // Several parts each have a caption; a lone one says the same in the title.
  if (rows.size() == 1) {
    style.title = QStringLiteral("%1  %2  %3")
                      .arg(rows[0].row + 1)
                      .arg(rows[0].instrument, rows[0].fileName);
  }
  bool kept = engraver_ && engraver_->Style().width == style.width &&
              engraver_->Style().title == style.title && engraver_->Parts().size() == rows.size();
  for (std::size_t p = 0; kept && p < rows.size(); ++p) {
    const tindral::EngravingRow& was = engraver_->Parts()[p];
    kept = was.row == rows[p].row && was.instrument == rows[p].instrument &&
           was.fileName == rows[p].fileName && was.transpose == rows[p].transpose;
  }
  for (std::size_t p = 0; kept && p < rows.size(); ++p)
    if (engraver_->Parts()[p].score != rows[p].score) kept = engraver_->Replace(p, rows[p]);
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

void TFmScore::LayTo(double bottom) {
  if (engraver_) engraver_->LayTo(bottom);
}

void TFmScore::LayMore() {
  if (!engraver_ || engraver_->LayFor(layoutStep_)) LayoutTimer->stop();
  RedrawLaid();
  SizeCanvas();
}

void TFmScore::SizeCanvas() {
  const tindral::Engraving& e = Layout();
  int height = static_cast<int>(std::ceil(e.size.height()));
  if (!LaidOut()) height = std::max(height, canvas_->height());
  if (canvas_->width() != static_cast<int>(e.size.width()) || canvas_->height() != height)
    canvas_->resize(static_cast<int>(e.size.width()), height);
}

const tindral::EngravedNote* TFmScore::NoteOf(int part, std::size_t event) {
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
    if (ScoreEditor* editor = EditorPane->EditorOf(parts_[part].row)) editor->LightEvent(event);
  }
  if (lit == highlighted_) return;
  // The notes that were lit and those lit now are drawn again, where the layout has them.
  for (const auto& [part, event] : highlighted_) UpdateNote(part, event);
  highlighted_ = std::move(lit);
  // Keep every lit note in sight, as far as the window allows: the lines of several rows stack
  // one above the other, and the first row's note alone could leave the others below the
  // window's edge. When they do not fit, the top one leads (a margin wider than the window
  // would make the view jump to and fro).
  QRectF area, first;
  for (const auto& [part, event] : highlighted_) {
    const tindral::EngravedNote* note = NoteOf(part, event);
    if (!note) continue;
    UpdateNote(part, event);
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
// from the start; Ctrl+S saves the current tab, Ctrl+Shift+S every tab with changes; Esc stops.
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
  QWidget::closeEvent(event);
}

bool TFmScore::eventFilter(QObject* watched, QEvent* event) {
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
