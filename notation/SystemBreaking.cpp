#include "EngravingLayout.h"

// Steps 3 and 4 of the engraver: where each system ends, and the x of every token in it. Both
// walk the parts' tokens a column at a time (ColumnWalk).

namespace tindral {

namespace {

// The first note at or after token `k`: where a part's next system starts.
std::size_t NextNote(const RowLayout& row, std::size_t k) {
  while (k < row.tokens.size() && row.tokens[k].kind != TokenKind::Note) ++k;
  return k;
}

// Moments of different parts that are one moment, though worked out from different tempos.
bool SameMoment(double a, double b) {
  return a == b || std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

// Where a token lines up with the other parts: its moment, and bar lines before the notes that
// start at the moment they end a bar on.
struct ColumnKey {
  double at = 0;
  int slot = 0;  // 0: a bar line; 1: a note or a dash
};

ColumnKey KeyOf(const Token& t) { return {t.at, t.kind == TokenKind::Bar ? 0 : 1}; }

bool SameColumn(const ColumnKey& a, const ColumnKey& b) { return a.slot == b.slot && SameMoment(a.at, b.at); }

bool EarlierColumn(const ColumnKey& a, const ColumnKey& b) {
  return SameMoment(a.at, b.at) ? a.slot < b.slot : a.at < b.at;
}

// The tokens of every part in time order, a column at a time: tokens of different parts at the
// same moment share a column and so an x (a note's digit's: accidentals stand out to its left),
// which is as far left as each one's own part and the column before allow (the natural spacing
// of a system). Each part walks from `head` up to `end`.
class ColumnWalk {
 public:
  ColumnWalk(const std::vector<RowLayout>& rows, const std::vector<std::size_t>& from,
             const std::vector<std::size_t>& to, double left, const Measures& m)
      : head(from), end(to), ready(rows.size(), left), rows_(&rows),
        left_(left), apart_(0.3 * m.u) {}

  // The next column's key and whether it holds a note (not only dashes); false at the end.
  bool Peek(ColumnKey* key, bool* hasNote) {
    bool any = false;
    for (std::size_t p = 0; p < rows_->size(); ++p) {
      if (head[p] >= end[p]) continue;
      const ColumnKey k = KeyOf((*rows_)[p].tokens[head[p]]);
      if (!any || EarlierColumn(k, *key)) *key = k;
      any = true;
    }
    if (!any) return false;
    *hasNote = false;
    members_.clear();
    for (std::size_t p = 0; p < rows_->size(); ++p) {
      if (head[p] >= end[p]) continue;
      const Token& t = (*rows_)[p].tokens[head[p]];
      if (!SameColumn(KeyOf(t), *key)) continue;
      members_.push_back(p);
      *hasNote = *hasNote || t.kind == TokenKind::Note;
    }
    return true;
  }

  // The parts with a token in the column Peek found; each one's token is at head[part] until
  // Place moves on.
  const std::vector<std::size_t>& Members() const { return members_; }

  // Places the column `key` that Peek gave and returns its x.
  double Place(const ColumnKey& key) {
    double x = placed_ ? (SameMoment(key.at, lastAt_) ? lastX_ : lastX_ + apart_) : left_;
    for (std::size_t p : members_) x = std::max(x, ready[p] + (*rows_)[p].tokens[head[p]].lead);
    for (std::size_t p : members_) {
      const Token& t = (*rows_)[p].tokens[head[p]];
      const double right = x - t.lead + t.width;
      ready[p] = right + t.gapAfter;
      widest = std::max(widest, right);
      ++head[p];
    }
    placed_ = true;
    lastX_ = x;
    lastAt_ = key.at;
    return x;
  }

  std::vector<std::size_t> head, end;
  std::vector<double> ready;  // per part: the least x its next token may take
  double widest = 0;          // the right edge of everything placed

 private:
  const std::vector<RowLayout>* rows_;
  std::vector<std::size_t> members_;  // the parts in the column Peek found
  double left_, apart_;  // apart_: between columns of different moments that share no part
  bool placed_ = false;
  double lastX_ = 0, lastAt_ = 0;
};


// How good a place to end a system before part p's next token is, at moment `at`: 3 at a bar
// line (or once the part has ended), 2 at a beat, 1 within a beat, 0 inside a note (the dashes
// still to come of a held note begin the next system, as printed jianpu breaks them).
int BreakLevel(const RowLayout& row, std::size_t head, double at) {
  const auto& tokens = row.tokens;
  if (head >= tokens.size()) return 3;
  const Token& t = tokens[head];
  if (t.kind != TokenKind::Note || !SameMoment(t.at, at)) return 0;
  if (head > 0 && tokens[head - 1].kind == TokenKind::Bar) return 3;
  return std::abs(t.posInBar - std::round(t.posInBar)) < kLayoutEps ? 2 : 1;
}

// BreakSystem's walk up to `right`, with BreakLevel as the measure of a place to end. A system
// may end before any column of notes or dashes, so that it never reaches past `right` unless
// its first column alone does; each part's end is its very next token there.
SystemEnding SystemEnd(const std::vector<RowLayout>& layouts, const std::vector<std::size_t>& start,
                       double left, double right, const Measures& m) {
  const std::size_t partCount = layouts.size();
  SystemEnding ending;
  for (const RowLayout& l : layouts) ending.end.push_back(l.tokens.size());
  ColumnWalk walk(layouts, start, ending.end, left, m);
  constexpr int kLevels = 4;
  std::vector<std::size_t> best[kLevels], first;
  bool placed = false;  // a column of notes or dashes
  ColumnKey key;
  bool hasNote = false;
  while (walk.Peek(&key, &hasNote)) {
    if (key.slot == 1 && placed) {
      if (first.empty()) first = walk.head;
      if (walk.widest > right) {
        ending.last = false;
        break;
      }
      int level = kLevels - 1;
      for (std::size_t p = 0; p < partCount; ++p)
        level = std::min(level, BreakLevel(layouts[p], walk.head[p], key.at));
      best[level] = walk.head;
    }
    walk.Place(key);
    placed = placed || key.slot == 1;
  }
  if (ending.last && walk.widest > right && !first.empty()) ending.last = false;
  // The walk looked at each part's head, and on to the note after it for a break's level.
  for (std::size_t p = 0; p < partCount; ++p)
    ending.looked.push_back(std::min(layouts[p].tokens.size(), NextNote(layouts[p], walk.head[p]) + 1));
  if (!ending.last) {
    ending.end = first;
    for (int level = kLevels - 1; level >= 0; --level)
      if (!best[level].empty()) {
        ending.end = best[level];
        break;
      }
  }
  return ending;
}

// PlaceColumns over the tokens from `start` to `end` of each part.
void PlaceSystem(const std::vector<RowLayout>& layouts, const std::vector<std::size_t>& start,
                 const std::vector<std::size_t>& end, double left, double available, bool last,
                 const Measures& m, std::vector<std::vector<double>>& xs) {
  struct Column {
    double x, at;
    int slot;
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::uint32_t>> columnOf(layouts.size());  // per part: per token
  ColumnWalk walk(layouts, start, end, left, m);
  for (std::size_t p = 0; p < layouts.size(); ++p) columnOf[p].assign(end[p] - start[p], 0);
  ColumnKey key;
  bool hasNote = false;
  while (walk.Peek(&key, &hasNote)) {
    for (std::size_t p : walk.Members())
      columnOf[p][walk.head[p] - start[p]] = static_cast<std::uint32_t>(columns.size());
    columns.push_back({walk.Place(key), key.at, key.slot});
  }
  const double natural = walk.widest - left;
  const bool stretch = !last || natural > 0.8 * available;
  const auto moment = [&](std::size_t i) {
    return columns[i].slot == 0 && i > 0 ? (columns[i - 1].at + columns[i].at) / 2 : columns[i].at;
  };
  std::vector<double> shift(columns.size(), 0);
  double weights = 0;
  for (std::size_t c = 1; c < columns.size(); ++c) {
    weights += std::max(0.0, moment(c) - moment(c - 1));
    shift[c] = weights;
  }
  const double spare = stretch && weights > 0 ? std::max(0.0, available - natural) / weights : 0;
  for (std::size_t p = 0; p < layouts.size(); ++p) {
    xs[p].resize(end[p] - start[p]);
    for (std::size_t i = 0; i < xs[p].size(); ++i) {
      const std::uint32_t c = columnOf[p][i];
      xs[p][i] = std::round(columns[c].x + spare * shift[c]);
    }
  }
}

}  // namespace

SystemEnding BreakSystem(const LayoutContext& ctx, const std::vector<std::size_t>& start) {
  return SystemEnd(ctx.rows, start, ctx.left, ctx.left + ctx.available + kLayoutEps, ctx.m);
}

void PlaceColumns(const LayoutContext& ctx, const std::vector<std::size_t>& start,
                  const std::vector<std::size_t>& end, bool last,
                  std::vector<std::vector<double>>& xs) {
  PlaceSystem(ctx.rows, start, end, ctx.left, ctx.available, last, ctx.m, xs);
}

}  // namespace tindral
