#pragma once

#include <QObject>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ShownPart.h"

class QPainter;
class QRectF;

namespace tindral {

class Engraving;

// The passage of the score view selected to loop: [fromMs, toMs) of the scores' time, the same
// for every row. A drag across notes (of any parts), or a Shift+click after a click, selects
// from the start of the earlier note to the end of the later one; a plain click clears it. It
// only says so (selected, cleared); whoever owns the session loops it. User-interface thread
// only.
class LoopSelection : public QObject {
  Q_OBJECT

 public:
  // `parts`: what the view shows (notes are (part, event) of them); must outlive the selection.
  explicit LoopSelection(const std::vector<ShownPart>& parts, QObject* parent = nullptr);

  const std::optional<std::pair<qint64, qint64>>& Passage() const { return passage_; }
  // From the start of the earlier note to the end of the later one; nothing for notes of no
  // length, or not shown.
  void Select(int partA, std::size_t eventA, int partB, std::size_t eventB);
  // A plain click on a note: the passage goes, and a Shift+click selects from this note.
  void ClickOn(int part, std::size_t event);
  void ShiftClickOn(int part, std::size_t event);  // from the note clicked last
  void Clear();
  // The parts were shown anew: their notes' moments are to be made again.
  void PartsChanged() { startsMs_.clear(); }

  // Paints the passage's band within `area` of `layout` (under the notes): under every system,
  // from the left of its first note that sounds in the passage to the right of its last.
  void Paint(QPainter& painter, const Engraving& layout, const QRectF& area) const;

 signals:
  void selected(qint64 fromMs, qint64 toMs);
  void cleared();

 private:
  // Where event `event` of part `part` starts and ends in its score, ms.
  std::pair<std::int64_t, std::int64_t> EventSpanMs(int part, std::size_t event) const;

  const std::vector<ShownPart>& parts_;
  std::optional<std::pair<qint64, qint64>> passage_;
  std::optional<std::pair<int, std::size_t>> anchor_;  // the note clicked last: (part, event)
  // Each part's events' start moments (and the score's end), made when the passage needs them.
  mutable std::vector<std::vector<std::int64_t>> startsMs_;
};

}  // namespace tindral
