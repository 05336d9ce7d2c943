#pragma once

#include <QPointF>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "EngravingPainter.h"

class QPainter;
class QRectF;

namespace tindral {

// The drawing of the score, as large as the layout; the view's scroll area shows part of it.
// It paints the layout it is given, the notes it is told are lit and outlined, and under them
// what `underlay` paints (the passage selected), and says what the mouse does to the notes;
// what a click means is the view's to decide. User-interface thread only.
class ScoreCanvas : public QWidget {
  Q_OBJECT

 public:
  using Note = std::pair<int, std::size_t>;  // (part, event)
  // The layout as it is now (it grows and is replaced as the score is laid out).
  using LayoutSource = std::function<const Engraving&()>;
  // Paints what lies under the notes within an area of the canvas.
  using Underlay = std::function<void(QPainter& painter, const QRectF& area)>;

  ScoreCanvas(LayoutSource layout, Underlay underlay, QWidget* parent = nullptr);

  // The notes lit (drawn so at the next paint of their places).
  const std::vector<Note>& Lit() const { return options_.highlighted; }
  void SetLit(std::vector<Note> lit) { options_.highlighted = std::move(lit); }
  // The syllables lit (the ones sung now), as the notes.
  using Syllable = PaintOptions::Syllable;
  const std::vector<Syllable>& LitSyllables() const { return options_.litSyllables; }
  void SetLitSyllables(std::vector<Syllable> lit) { options_.litSyllables = std::move(lit); }
  // The note outlined (the one under an editor's cursor).
  const std::optional<Note>& Outlined() const { return options_.outlined; }
  void SetOutlined(std::optional<Note> note) { options_.outlined = note; }

 signals:
  // About to paint `area`: whoever lays out the score lays it out there now (a direct
  // connection, so that the paint finds it laid out).
  void aboutToPaint(const QRect& area);
  // A click (press and release with no drag) on a note, with Shift or without; beside every note.
  // A syllable under a note stands for its note, but a plain click on it says which it is.
  void noteClicked(int part, std::size_t event);
  void syllableClicked(int part, std::size_t event, int verse);
  void noteShiftClicked(int part, std::size_t event);
  void clickedBesideNotes();
  void noteDoubleClicked(int part, std::size_t event);
  // A press on one note dragged over another (again at every note it comes over).
  void noteDragged(int fromPart, std::size_t fromEvent, int toPart, std::size_t toEvent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;  // the tip of a mark: what it says

 private:
  // The note at `point`, or the note of the syllable there (its verse in `verse`, else -1).
  std::optional<Note> NoteAt(const QPointF& point, int* verse = nullptr) const;

  LayoutSource layout_;
  Underlay underlay_;
  PaintOptions options_;
  std::optional<Note> pressed_;  // the note pressed
  QPointF pressedAt_;
  bool dragged_ = false;
};

}  // namespace tindral
