#include "LoopSelection.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <algorithm>

#include "Engraving.h"
#include "PlaySchedule.h"

namespace tindral {

LoopSelection::LoopSelection(const std::vector<ShownPart>& parts, QObject* parent) : QObject(parent), parts_(parts) {}

std::pair<std::int64_t, std::int64_t> LoopSelection::EventSpanMs(int part, std::size_t event) const {
  if (startsMs_.size() != parts_.size()) startsMs_.assign(parts_.size(), {});
  std::vector<std::int64_t>& starts = startsMs_[part];
  const std::vector<TNote>& melody = parts_[part].score.book.Melody;
  // Made again when the part holds other events than were timed: a long part shows more of
  // itself as the layout goes on.
  if (starts.size() != melody.size() + 1) {
    starts.clear();
    starts.reserve(melody.size() + 1);
    std::int64_t at = 0;
    for (const TNote& note : melody) {
      starts.push_back(at);
      at += EventLengthMs(note);
    }
    starts.push_back(at);
  }
  event = std::min(event, melody.size());
  return {starts[event], starts[std::min(event + 1, melody.size())]};
}

void LoopSelection::Select(int partA, std::size_t eventA, int partB, std::size_t eventB) {
  const int parts = static_cast<int>(parts_.size());
  if (partA < 0 || partA >= parts || partB < 0 || partB >= parts) return;
  const auto a = EventSpanMs(partA, eventA), b = EventSpanMs(partB, eventB);
  const std::pair<qint64, qint64> passage{std::min(a.first, b.first), std::max(a.second, b.second)};
  if (passage.second <= passage.first) return;  // notes of no length
  if (passage_ == passage) return;
  passage_ = passage;
  emit selected(passage.first, passage.second);
}

void LoopSelection::ClickOn(int part, std::size_t event) {
  Clear();
  anchor_.emplace(part, event);
}

void LoopSelection::ShiftClickOn(int part, std::size_t event) {
  const auto from = anchor_.value_or(std::pair<int, std::size_t>{part, event});
  Select(from.first, from.second, part, event);
}

void LoopSelection::Clear() {
  if (!passage_) return;
  passage_.reset();
  emit cleared();
}

void LoopSelection::Paint(QPainter& painter, const Engraving& layout, const QRectF& area) const {
  if (!passage_) return;
  const auto [first, last] = layout.SystemsBetween(area.top(), area.bottom());
  for (std::size_t s = first; s < last; ++s) {
    const EngravedSystem& system = layout.systems[s];
    double left = 0, right = 0, top = 0, bottom = 0;
    bool any = false;
    for (const EngravedStaff& staff : system.staves) {
      for (const EngravedNote& note : staff.notes) {
        const auto [start, end] = EventSpanMs(staff.part, note.event);
        if (start >= passage_->second || std::max(end, start + 1) <= passage_->first) continue;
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

}  // namespace tindral
