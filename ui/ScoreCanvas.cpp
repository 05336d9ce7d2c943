#include "ScoreCanvas.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace tindral {

ScoreCanvas::ScoreCanvas(LayoutSource layout, Underlay underlay, QWidget* parent)
    : QWidget(parent), layout_(std::move(layout)), underlay_(std::move(underlay)) {
  setMouseTracking(true);
}

void ScoreCanvas::paintEvent(QPaintEvent* event) {
  emit aboutToPaint(event->rect());
  QPainter painter(this);
  const auto paint = [&](const QRect& rect) {
    painter.fillRect(rect, Qt::white);
    underlay_(painter, QRectF(rect));
    PaintEngraving(painter, layout_(), QRectF(rect), options_);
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

std::optional<ScoreCanvas::Note> ScoreCanvas::NoteAt(const QPointF& point, int* verse) const {
  if (verse) *verse = -1;
  int part = 0;
  // A staff reaches down over its words: a syllable first, then the note above it.
  if (const Glyph* syllable = layout_().SyllableAt(point, &part); syllable && syllable->event) {
    if (verse) *verse = syllable->verse;
    return Note{part, *syllable->event};
  }
  if (const EngravedNote* note = layout_().NoteAt(point, &part)) return Note{part, note->event};
  return std::nullopt;
}

// A press on a note and a drag to another selects the passage between them.
void ScoreCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragged_ = false;
  pressedAt_ = event->position();
  pressed_ = NoteAt(event->position());
}

void ScoreCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !pressed_) return;
  if (!dragged_ && (event->position() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
    return;
  if (const std::optional<Note> note = NoteAt(event->position())) {
    dragged_ = true;
    emit noteDragged(pressed_->first, pressed_->second, note->first, note->second);
  }
}

void ScoreCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (std::exchange(dragged_, false)) return;  // the drag selected
  int verse = -1;
  const std::optional<Note> note = NoteAt(event->position(), &verse);
  if (note && (event->modifiers() & Qt::ShiftModifier)) {
    emit noteShiftClicked(note->first, note->second);
  } else if (note && verse >= 0) {
    emit syllableClicked(note->first, note->second, verse);
  } else if (note) {
    emit noteClicked(note->first, note->second);
  } else {
    emit clickedBesideNotes();
  }
}

void ScoreCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const std::optional<Note> note = NoteAt(event->position())) emit noteDoubleClicked(note->first, note->second);
}

bool ScoreCanvas::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const EngravedMark* mark = layout_().MarkAt(QPointF(help->pos()))) {
      QToolTip::showText(help->globalPos(), mark->chinese, this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace tindral
