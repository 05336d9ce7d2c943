#include "TFmScore.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "EngravingPainter.h"
#include "InstrumentNames.h"
#include "PlaySchedule.h"
#include "ReadScoreFile.h"
#include "UntMain.h"

namespace tindral {

// The drawing of the score, as large as the layout; the scroll area shows part of it.
class ScoreCanvas : public QWidget {
 public:
  explicit ScoreCanvas(TFmScore& view) : view_(view) { setMouseTracking(true); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    PaintOptions options;
    options.highlighted = view_.Highlighted();
    PaintEngraving(painter, view_.Layout(), QRectF(event->rect()), options);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    int part = 0;
    if (const EngravedNote* note = view_.Layout().NoteAt(event->position(), &part))
      view_.PlayFromNote(part, note->event);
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

TFmScore::TFmScore(TFmMain& main) : QWidget(&main, Qt::Window), main_(main) {
  setObjectName(QStringLiteral("FmScore"));
  setWindowTitle(QStringLiteral("乐谱"));
  resize(900, 600);

  BtnStop = new QPushButton(QStringLiteral("停止"), this);
  BtnStop->setObjectName(QStringLiteral("BtnStop"));
  connect(BtnStop, &QPushButton::clicked, this, [this] { main_.StopAll(); });

  ScrollArea = new QScrollArea(this);
  ScrollArea->setObjectName(QStringLiteral("ScrollArea"));
  ScrollArea->setWidgetResizable(false);
  ScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  canvas_ = new tindral::ScoreCanvas(*this);
  ScrollArea->setWidget(canvas_);
  ScrollArea->viewport()->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BtnStop, 0, Qt::AlignLeft);
  layout->addWidget(ScrollArea, 1);

  HighlightTimer = new QTimer(this);
  HighlightTimer->setInterval(kHighlightMs);
  connect(HighlightTimer, &QTimer::timeout, this, &TFmScore::UpdateHighlight);
}

TFmScore::~TFmScore() = default;

void TFmScore::Reload() {
  parts_.clear();
  for (int row = 0; row < tindral::kRowCount; ++row) {
    const std::string name = QFile::encodeName(main_.Edits[row]->text()).toStdString();
    std::string bytes;
    try {
      if (name.empty() || !tindral::ReadScoreFile(name, bytes)) continue;
      parts_.push_back({row, tindral::ReadWrittenScore(bytes)});
    } catch (const std::exception&) {
      continue;  // Play says why a file cannot be read; the view leaves the row out
    }
  }
  Lay();
  UpdateHighlight();
}

void TFmScore::Lay() {
  std::vector<tindral::EngravingRow> rows;
  for (const Part& part : parts_) {
    const QString instrument =
        part.row == tindral::kPercussionRow
            ? QStringLiteral("打击乐器")
            : QString::fromUtf8(InstrumentNames[main_.InstrumentBoxes[part.row]->currentIndex()]);
    rows.push_back({&part.score, part.row, instrument,
                    QFileInfo(main_.Edits[part.row]->text()).fileName()});
  }
  tindral::EngravingStyle style;
  style.width = std::max(300, ScrollArea->viewport()->width());
  // Several parts each have a caption; a lone one says the same in the title.
  if (rows.size() == 1) {
    style.title = QStringLiteral("%1  %2  %3")
                      .arg(rows[0].row + 1)
                      .arg(rows[0].instrument, rows[0].fileName);
  }
  // The old layout goes first, so that the new one reuses its memory (on a long score, fresh
  // pages cost more than the layout itself). Nothing paints in between.
  engraving_ = {};
  engraving_ = tindral::Engrave(rows, style);
  canvas_->resize(static_cast<int>(engraving_.size.width()),
                  static_cast<int>(std::ceil(engraving_.size.height())));
  canvas_->update();
}

void TFmScore::UpdateHighlight() {
  std::vector<std::pair<int, std::size_t>> lit;
  tindral::PlaySession& session = main_.Session();
  std::chrono::milliseconds latency{0};
  for (int part = 0; part < static_cast<int>(parts_.size()); ++part) {
    const auto& player = session.Players[parts_[part].row];
    if (!player || player->Finished()) continue;
    if (latency.count() == 0 && session.Output())
      latency = std::chrono::duration_cast<std::chrono::milliseconds>(session.Output()->Latency());
    // The timer ticks once a frame, so a note starts on average half a frame before the tick
    // that lights it: looking half a frame ahead lights it as often a little early as a little
    // late, rather than always late.
    const std::int64_t heard = player->PositionMs() - latency.count() + kHighlightMs / 2;
    if (const auto event = tindral::EventAt(parts_[part].score.book, heard))
      lit.emplace_back(part, *event);
  }
  if (lit == highlighted_) return;
  highlighted_ = std::move(lit);
  canvas_->update();
  // Keep every lit note in sight, as far as the window allows: the lines of several rows stack
  // one above the other, and the first row's note alone could leave the others below the
  // window's edge. When they do not fit, the top one leads (a margin wider than the window
  // would make the view jump to and fro).
  QRectF area, first;
  for (const auto& [part, event] : highlighted_) {
    const tindral::EngravedNote* note = engraving_.FindNote(part, event);
    if (!note) continue;
    area = area.united(note->box);
    if (first.isNull() || note->box.top() < first.top()) first = note->box;
  }
  const QSize window = ScrollArea->viewport()->size();
  const double margin = 3 * engraving_.Unit();
  if (area.height() + 2 * margin > window.height() || area.width() + 40 > window.width()) area = first;
  if (!area.isNull()) {
    ScrollArea->ensureVisible(static_cast<int>(area.center().x()), static_cast<int>(area.center().y()),
                              static_cast<int>(area.width() / 2 + 20),
                              static_cast<int>(area.height() / 2 + margin));
  }
}

void TFmScore::PlayFromNote(int part, std::size_t event) {
  if (part < 0 || part >= static_cast<int>(parts_.size())) return;
  main_.PlayFrom(tindral::EventStartMs(parts_[part].score.book, event));
}

bool TFmScore::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScrollArea->viewport() && event->type() == QEvent::Resize && !parts_.empty() &&
      std::max(300, ScrollArea->viewport()->width()) != static_cast<int>(engraving_.style.width)) {
    Lay();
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
