#include "SongPerformance.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "JlyReader.h"

// Notes on what the performance makes of the written music:
// - Repeats: R{ } plays twice, Rn{ } n times; with A{ e1 | e2 ... } each pass takes its ending,
//   the first ending serving the first passes when there are fewer endings than passes. After a
//   D.C. or D.S. every repeat plays once, with its last ending.
// - D.C. / D.S. jump once: back to the start / the first Segno; from there Fine ends the part,
//   and ToCoda goes on right after the DC/DS that jumped. A DS with no Segno does not jump.
// - Dynamics hold from their note on. \sf and \sfz accent their note only (101); \fp and \sfp
//   play their note at f / ff, then p. A hairpin moves the velocity evenly, by written position,
//   from where it starts to the dynamic that ends it, or one step (of the table) on when \! ends it.
// - Fermatas are flagged, not lengthened, as LilyPond's MIDI plays them; with holdFermatas the
//   whole score waits on them (Holds below), as the window's player plays them.
// - Tempo and key hold from where they are written, in playing order too (a D.C. goes back to
//   the opening tempo). A part that sets no tempo of its own after its start follows the first
//   part of its score, by written position, as LilyPond's single tempo track does.

namespace tindral {
namespace {

constexpr std::array<std::uint8_t, 12> kVelocities{53, 62, 69, 77, 86, 95, 101, 107, 101, 101, 95, 101};

struct Tempo {
  double msPerWhole = 60000.0 / 84 * 4;
};

double MsPerWhole(const SongChange& c) {
  const double beat = c.beat.ToDouble();
  return 60000.0 / (c.beatsPerMinute * (beat > 0 ? beat : 0.25));
}

// The step of a hairpin ended by \!: the next level of the table up or down.
std::uint8_t HairpinTarget(std::uint8_t from, bool up) {
  static constexpr std::array<std::uint8_t, 8> kLevels{53, 62, 69, 77, 86, 95, 101, 107};
  if (up) {
    for (const std::uint8_t v : kLevels) {
      if (v > from) return v;
    }
    return static_cast<std::uint8_t>(std::min(127, from + 6));
  }
  for (auto it = kLevels.rbegin(); it != kLevels.rend(); ++it) {
    if (*it < from) return *it;
  }
  return static_cast<std::uint8_t>(std::max(1, from - 6));
}

// The dynamics of a part as its marks are met in written order: the level that holds, the
// hairpins still open, and the hairpins closed (events [from, to] from v0 to v1).
class DynamicsWalk {
 public:
  struct Pin {
    std::uint32_t from, to;  // events [from, to]
    std::uint8_t v0, v1;
  };

  std::uint8_t Level() const { return level_; }

  // Mark `mk` on event `e`, whose velocity is `here` so far; returns its velocity after it.
  std::uint8_t Mark(const SongMark& mk, std::uint32_t e, std::uint8_t here) {
    if (mk.kind == SongMarkKind::Dynamic) return Dynamic(static_cast<SongDynamic>(mk.value), e);
    if (mk.kind == SongMarkKind::Crescendo || mk.kind == SongMarkKind::Decrescendo) {
      for (const Open& o : open_) pins_.push_back({o.event, e, o.from, HairpinTarget(o.from, o.up)});
      open_.clear();
      open_.push_back({e, mk.kind == SongMarkKind::Crescendo, here});
    } else if (mk.kind == SongMarkKind::HairpinEnd) {
      for (const Open& o : open_) {
        const std::uint8_t target = HairpinTarget(o.from, o.up);
        pins_.push_back({o.event, e, o.from, target});
        level_ = target;
      }
      open_.clear();
    }
    return here;
  }

  // Hairpins still open at the end of the part's `n` events end at its last one.
  const std::vector<Pin>& Pins(std::size_t n) {
    for (const Open& o : open_) {
      if (n > 0) pins_.push_back({o.event, static_cast<std::uint32_t>(n - 1), o.from, HairpinTarget(o.from, o.up)});
    }
    open_.clear();
    return pins_;
  }

 private:
  // Hairpins: (start event, up) waiting for their end.
  struct Open {
    std::uint32_t event;
    bool up;
    std::uint8_t from;
  };

  std::uint8_t Dynamic(SongDynamic d, std::uint32_t e) {
    const std::uint8_t v = DynamicVelocity(d);
    if (d == SongDynamic::sf || d == SongDynamic::sfz) {
      // an accent: the level after it stays
    } else if (d == SongDynamic::fp || d == SongDynamic::sfp) {
      level_ = DynamicVelocity(SongDynamic::p);
    } else {
      level_ = v;
    }
    for (const Open& o : open_) pins_.push_back({o.event, e, o.from, v});
    open_.clear();
    return v;
  }

  std::uint8_t level_ = kDefaultVelocity;
  std::vector<Open> open_;
  std::vector<Pin> pins_;
};

// Evenly by written position from the start of `from` to the start of `to`, which has v1.
void ApplyHairpins(const std::vector<DynamicsWalk::Pin>& pins, const std::vector<Fraction>& starts,
                   std::vector<std::uint8_t>& vel) {
  const std::size_t n = vel.size();
  for (const DynamicsWalk::Pin& pin : pins) {
    const double whole = (starts[pin.to] - starts[pin.from]).ToDouble();
    for (std::uint32_t e = pin.from; e < pin.to && e < n; ++e) {
      const double share = whole > 0 ? (starts[e] - starts[pin.from]).ToDouble() / whole : 0;
      const double v = pin.v0 + (pin.v1 - pin.v0) * share;
      vel[e] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 1L, 127L));
    }
    if (pin.to < n) vel[pin.to] = pin.v1;
  }
}

// Velocities of every written event, in written order.
std::vector<std::uint8_t> Velocities(const SongPart& part, const std::vector<Fraction>& starts) {
  const std::size_t n = part.events.size();
  std::vector<std::uint8_t> vel(n, kDefaultVelocity);
  DynamicsWalk walk;
  std::size_t m = 0;
  const auto& marks = part.marks;
  for (std::uint32_t e = 0; e < n; ++e) {
    std::uint8_t here = walk.Level();
    for (; m < marks.size() && marks[m].event <= e; ++m) {
      if (marks[m].event == e) here = walk.Mark(marks[m], e, here);
    }
    vel[e] = here;
  }
  ApplyHairpins(walk.Pins(n), starts, vel);
  return vel;
}

// The instructions of a part's structure: ranges of events and the markers between them.
struct Step {
  bool marker = false;
  std::uint32_t a = 0, b = 0;  // events [a, b) of a range; for a marker, a = its index in structure
};

constexpr std::uint32_t kNoStep = UINT32_MAX;

// The part cut at its structure: the events between two markers are one range.
std::vector<Step> StepsOf(const SongPart& part) {
  const auto n = static_cast<std::uint32_t>(part.events.size());
  const auto& st = part.structure;
  std::vector<Step> steps;
  steps.reserve(st.size() * 2 + 1);
  std::uint32_t pos = 0;
  for (std::uint32_t k = 0; k < st.size(); ++k) {
    const std::uint32_t at = std::min(st[k].event, n);
    if (at > pos) steps.push_back({false, pos, at});
    pos = std::max(pos, at);
    steps.push_back({true, k, 0});
  }
  if (n > pos) steps.push_back({false, pos, n});
  return steps;
}

// Which markers belong together, by step index (kNoStep where none).
struct StructureLinks {
  explicit StructureLinks(std::size_t steps)
      : match(steps, kNoStep), groupEnd(steps, kNoStep), beginOf(steps, kNoStep), groupIndex(steps, kNoStep) {}

  const std::vector<std::uint32_t>& EndingsOf(std::uint32_t group) const { return endings[groupIndex[group]]; }

  std::vector<std::uint32_t> match;       // RepeatBegin -> RepeatEnd, RepeatEnd -> EndingsBegin
  std::vector<std::uint32_t> groupEnd;    // EndingsBegin -> EndingsEnd, EndingNext -> EndingsEnd
  std::vector<std::uint32_t> beginOf;     // RepeatEnd -> RepeatBegin; EndingsEnd/Next -> EndingsBegin
  std::vector<std::vector<std::uint32_t>> endings;  // per group: the step after each ending's start
  std::vector<std::uint32_t> groupIndex;  // EndingsBegin -> index in endings
  std::uint32_t segno = kNoStep;          // the first Segno
};

// Matching: each RepeatBegin's RepeatEnd, each RepeatEnd's endings group, the first Segno.
StructureLinks LinkStructure(const std::vector<Step>& steps, const std::vector<SongStructure>& st) {
  const std::size_t ns = steps.size();
  StructureLinks l(ns);
  std::vector<std::uint32_t> repeats, groups;
  std::uint32_t lastRepeatEnd = kNoStep;
  for (std::uint32_t s = 0; s < ns; ++s) {
    if (!steps[s].marker) continue;
    switch (st[steps[s].a].kind) {
      case SongStructureKind::RepeatBegin: repeats.push_back(s); break;
      case SongStructureKind::RepeatEnd:
        if (!repeats.empty()) {
          l.match[repeats.back()] = s;
          l.beginOf[s] = repeats.back();
          repeats.pop_back();
        }
        lastRepeatEnd = s;
        break;
      case SongStructureKind::EndingsBegin:
        groups.push_back(s);
        l.groupIndex[s] = static_cast<std::uint32_t>(l.endings.size());
        l.endings.push_back({s + 1});
        if (lastRepeatEnd != kNoStep && lastRepeatEnd + 1 == s && l.beginOf[lastRepeatEnd] != kNoStep) {
          l.match[lastRepeatEnd] = s;
        }
        break;
      case SongStructureKind::EndingNext:
        if (!groups.empty()) {
          l.endings[l.groupIndex[groups.back()]].push_back(s + 1);
          l.beginOf[s] = groups.back();
        }
        break;
      case SongStructureKind::EndingsEnd:
        if (!groups.empty()) {
          l.groupEnd[groups.back()] = s;
          l.beginOf[s] = groups.back();
          groups.pop_back();
        }
        break;
      case SongStructureKind::Segno:
        if (l.segno == kNoStep) l.segno = s;
        break;
      default: break;
    }
  }
  return l;
}

// Walks the steps as the music is played, a program counter over them: repeats go back,
// endings are chosen by the pass, D.C. and D.S. jump once.
class OrderWalk {
 public:
  OrderWalk(const SongPart& part, const PerformanceOptions& options)
      : st_(part.structure), steps_(StepsOf(part)), links_(LinkStructure(steps_, st_)), options_(options) {
    const auto n = static_cast<std::uint32_t>(part.events.size());
    order_.reserve(std::min<std::size_t>(n * 2 + 16, options.maxEvents));
  }

  std::vector<std::uint32_t> Run(bool& bounded) {
    bounded = false;
    // Steps taken, markers included: empty repeats cost steps and no events.
    std::size_t budget = options_.maxEvents * 2 + 1024;
    while (pc_ < steps_.size()) {
      if (budget-- == 0) {
        bounded = true;
        break;
      }
      const Step& step = steps_[pc_];
      if (step.marker) {
        Marker(st_[step.a]);
        continue;
      }
      if (order_.size() + (step.b - step.a) > options_.maxEvents) {
        bounded = true;
        break;
      }
      for (std::uint32_t e = step.a; e < step.b; ++e) order_.push_back(e);
      ++pc_;
    }
    return std::move(order_);
  }

 private:
  struct Frame {
    std::uint32_t begin;  // the RepeatBegin step
    std::uint32_t end;    // its RepeatEnd step
    std::int32_t times, pass;
    std::uint32_t group;  // the EndingsBegin step, or kNoStep
  };

  void Marker(const SongStructure& s) {
    switch (s.kind) {
      case SongStructureKind::RepeatBegin: RepeatBegin(s); break;
      case SongStructureKind::RepeatEnd: RepeatEnd(); break;
      case SongStructureKind::EndingsBegin: ++pc_; break;  // reached straight: the endings in order
      case SongStructureKind::EndingNext:
      case SongStructureKind::EndingsEnd: EndingEnd(); break;
      case SongStructureKind::Segno: ++pc_; break;
      case SongStructureKind::DaCapo:
      case SongStructureKind::DalSegno: Jump(s.kind == SongStructureKind::DalSegno); break;
      case SongStructureKind::Fine: pc_ = jumped_ ? static_cast<std::uint32_t>(steps_.size()) : pc_ + 1; break;
      case SongStructureKind::ToCoda: ToCoda(); break;
    }
  }

  void RepeatBegin(const SongStructure& s) {
    const std::uint32_t end = links_.match[pc_];
    if (end == kNoStep) {
      ++pc_;
      return;
    }
    const std::uint32_t group = links_.match[end];
    const std::int32_t e = group != kNoStep ? static_cast<std::int32_t>(links_.EndingsOf(group).size()) : 0;
    const std::int32_t times = jumped_ ? 1 : std::max(std::max(s.times, 1), e);
    frames_.push_back({pc_, end, times, 0, group});
    ++pc_;
  }

  void RepeatEnd() {
    if (frames_.empty() || frames_.back().end != pc_) {
      // Not entered from its start (a jump into it): one pass, its last ending.
      const std::uint32_t group = links_.beginOf[pc_] != kNoStep ? links_.match[pc_] : kNoStep;
      if (group != kNoStep && links_.groupEnd[group] != kNoStep) {
        frames_.push_back({links_.beginOf[pc_], pc_, 1, 0, group});
        pc_ = links_.EndingsOf(group).back();
      } else {
        ++pc_;
      }
      return;
    }
    Frame& f = frames_.back();
    if (f.group != kNoStep && links_.groupEnd[f.group] != kNoStep) {
      const auto& starts = links_.EndingsOf(f.group);
      const std::int32_t count = static_cast<std::int32_t>(starts.size());
      const std::int32_t idx = std::max(0, f.pass - (f.times - count));
      pc_ = starts[std::min(idx, count - 1)];
      return;
    }
    if (++f.pass < f.times) {
      pc_ = f.begin + 1;
    } else {
      frames_.pop_back();
      ++pc_;
    }
  }

  // The end of an ending: the next pass, or on after the group.
  void EndingEnd() {
    const std::uint32_t group = links_.beginOf[pc_];
    if (frames_.empty() || group == kNoStep || frames_.back().group != group) {
      ++pc_;
      return;
    }
    Frame& f = frames_.back();
    if (++f.pass < f.times) {
      pc_ = f.begin + 1;
    } else {
      frames_.pop_back();
      pc_ = links_.groupEnd[group] + 1;
    }
  }

  void Jump(bool toSegno) {
    if (jumped_ || (toSegno && links_.segno == kNoStep)) {
      ++pc_;
      return;
    }
    jumped_ = true;
    jumpStep_ = pc_;
    frames_.clear();
    pc_ = toSegno ? links_.segno : 0;
  }

  void ToCoda() {
    if (!jumped_ || jumpStep_ == kNoStep) {
      ++pc_;
      return;
    }
    frames_.clear();
    pc_ = jumpStep_ + 1;
    jumpStep_ = kNoStep;  // once
  }

  const std::vector<SongStructure>& st_;
  const std::vector<Step> steps_;
  const StructureLinks links_;
  const PerformanceOptions& options_;
  std::vector<Frame> frames_;
  std::vector<std::uint32_t> order_;
  std::uint32_t pc_ = 0;
  bool jumped_ = false;
  std::uint32_t jumpStep_ = kNoStep;
};

}  // namespace

std::uint8_t DynamicVelocity(SongDynamic dynamic) {
  return kVelocities[static_cast<std::size_t>(dynamic) % kVelocities.size()];
}

std::vector<std::uint32_t> PlayingOrder(const SongPart& part, const PerformanceOptions& options, bool& bounded) {
  return OrderWalk(part, options).Run(bounded);
}

namespace {

// Moments of a score's fermatas closer than this (ms) are one moment: the parts' clocks are
// sums of doubles that may differ in their last bits.
constexpr double kSameMomentMs = 1e-3;

// A fermata's hold: at `at` ms of the score played without holds, the score waits `ms`.
struct Hold {
  double at = 0;
  double ms = 0;
};

// The holds of a score by moment, one per moment (the longest), with the sums that say how
// long the score has waited by a moment.
class Holds {
 public:
  explicit Holds(std::vector<Hold> found) {
    std::sort(found.begin(), found.end(), [](const Hold& a, const Hold& b) { return a.at < b.at; });
    for (const Hold& h : found) {
      if (!at_.empty() && h.at - at_.back() <= kSameMomentMs) {
        const double longer = std::max(0.0, h.ms - (waited_.back() - waited_[waited_.size() - 2]));
        waited_.back() += longer;
        continue;
      }
      at_.push_back(h.at);
      waited_.push_back(waited_.back() + h.ms);
    }
  }

  // The waiting of the holds at moments up to `u` ms (unheld).
  double WaitedBy(double u) const {
    const auto k = std::upper_bound(at_.begin(), at_.end(), u) - at_.begin();
    return waited_[static_cast<std::size_t>(k)];
  }

 private:
  std::vector<double> at_;
  std::vector<double> waited_{0.0};  // waited_[k]: the sum of the first k holds
};

class PartPerformer {
 public:
  // `holds`: the holds of the part's score (held time), or none (the performance as written).
  PartPerformer(const SongPart& part, const SongPart* leader, const PerformanceOptions& options,
                const Holds* holds = nullptr)
      : part_(part), leader_(leader), options_(options), holds_(holds) {}

  // The fermatas met, in unheld ms (with options.holdFermatas and no holds given).
  std::vector<Hold>& Found() { return found_; }

  PartPerformance Run(bool& bounded) {
    WrittenStarts();
    velocity_ = Velocities(part_, starts_);
    TempoPerEvent();
    GracesByEvent();
    const std::vector<std::uint32_t> order = PlayingOrder(part_, options_, bounded);
    out_.notes.reserve(order.size() + order.size() / 4);
    for (const std::uint32_t e : order) PlayEvent(e);
    if (holds_ != nullptr) t_ = u_ + holds_->WaitedBy(u_ + kSameMomentMs);
    out_.endMs = t_;
    if (!std::is_sorted(out_.notes.begin(), out_.notes.end(),
                        [](const PerformedNote& a, const PerformedNote& b) { return a.onsetMs < b.onsetMs; })) {
      std::stable_sort(out_.notes.begin(), out_.notes.end(),
                       [](const PerformedNote& a, const PerformedNote& b) { return a.onsetMs < b.onsetMs; });
    }
    return std::move(out_);
  }

 private:
  using GraceIt = std::vector<std::uint32_t>::const_iterator;

  // One written event as it is played now: from t_ for `dur` ms, its own notes from `onset`
  // for `length` ms (graces before it may take the start), its graces [lo, hi).
  struct Played {
    std::uint32_t event;
    double msPerWhole, dur, onset, length;
    std::uint8_t velocity;
    GraceIt lo, hi;
  };

  void WrittenStarts() {
    const std::size_t n = part_.events.size();
    starts_.resize(n);
    Fraction pos;
    for (std::size_t e = 0; e < n; ++e) {
      starts_[e] = pos;
      pos += part_.events[e].length;
    }
  }

  // Graces per event: those of event e are a run of graces_ after a stable sort by event.
  void GracesByEvent() {
    graces_.reserve(part_.graces.size());
    for (std::uint32_t g = 0; g < part_.graces.size(); ++g) graces_.push_back(g);
    std::stable_sort(graces_.begin(), graces_.end(), [&](std::uint32_t a, std::uint32_t b) {
      return part_.graces[a].event < part_.graces[b].event;
    });
  }

  void PlayEvent(std::uint32_t e) {
    const SongEvent& ev = part_.events[e];
    Played pl{e, msPerWhole_[e], 0, 0, 0, velocity_[e], {}, {}};
    const double written = ev.length.ToDouble() * pl.msPerWhole;
    pl.dur = written;
    if (holds_ != nullptr) Held(ev, written, pl);
    if (options_.holdFermatas && holds_ == nullptr && ev.Has(kFermata) && written > 0) {
      found_.push_back({u_ + written, written});
    }
    pl.onset = t_;
    pl.length = pl.dur;
    pl.lo = std::lower_bound(graces_.cbegin(), graces_.cend(), e,
                             [&](std::uint32_t a, std::uint32_t ev2) { return part_.graces[a].event < ev2; });
    pl.hi = pl.lo;
    while (pl.hi != graces_.cend() && part_.graces[*pl.hi].event == e) ++pl.hi;
    GracesBefore(pl);
    const std::size_t from = out_.notes.size();
    nextTie_.fill(0);
    SoundEvent(ev, pl);
    tie_ = nextTie_;
    GracesAfter(pl, from);
    prevFrom_ = from;
    prevTo_ = out_.notes.size();
    t_ += pl.dur;
    u_ += written;
  }

  // Where the event starts once the holds before it are waited, and how much longer it lasts:
  // by the holds within it, and by one at its end when a fermata is on it.
  void Held(const SongEvent& ev, double written, Played& pl) {
    const double before = holds_->WaitedBy(u_ + kSameMomentMs);
    t_ = u_ + before;
    const double end = u_ + written;
    if (written <= 2 * kSameMomentMs) return;
    const double within = holds_->WaitedBy(end - kSameMomentMs) - before;
    const double atEnd = ev.Has(kFermata) ? holds_->WaitedBy(end + kSameMomentMs) - before - within : 0;
    pl.dur = written + within + atEnd;
  }

  // Graces before: they end where the note begins, cutting the note before short.
  void GracesBefore(Played& pl) {
    double before = 0;
    for (auto it = pl.lo; it != pl.hi; ++it) {
      if (!part_.graces[*it].after) before += GraceSlot(part_.graces[*it], pl.msPerWhole);
    }
    if (!(before > 0)) return;
    double cursor = t_ - before;
    if (cursor < 0 || (prevTo_ > prevFrom_ && out_.notes[prevFrom_].onsetMs > cursor)) {
      // No room before it: taken from the note's own start.
      cursor = t_;
      pl.onset = t_ + std::min(before, pl.dur);
      pl.length = std::max(0.0, pl.dur - before);
    } else {
      CutShort(prevFrom_, prevTo_, cursor);
    }
    for (auto it = pl.lo; it != pl.hi; ++it) {
      const SongGrace& gr = part_.graces[*it];
      if (!gr.after) cursor = EmitGrace(gr, cursor, pl.msPerWhole, pl.velocity, pl.event);
    }
    tie_.fill(0);
  }

  // Graces after: they end at three quarters of the note, which stops where they begin.
  void GracesAfter(const Played& pl, std::size_t from) {
    double afterTotal = 0;
    for (auto it = pl.lo; it != pl.hi; ++it) {
      if (part_.graces[*it].after) afterTotal += GraceSlot(part_.graces[*it], pl.msPerWhole);
    }
    if (!(afterTotal > 0)) return;
    double cursor = std::max(pl.onset, t_ + pl.dur * kAfterGracePlace.ToDouble() - afterTotal);
    CutShort(from, out_.notes.size(), cursor);
    for (auto it = pl.lo; it != pl.hi; ++it) {
      if (part_.graces[*it].after) cursor = EmitGrace(part_.graces[*it], cursor, pl.msPerWhole, pl.velocity, pl.event);
    }
    tie_.fill(0);
  }

  // Notes [from, to) that sound past `cursor` stop there.
  void CutShort(std::size_t from, std::size_t to, double cursor) {
    for (std::size_t k = from; k < to; ++k) {
      PerformedNote& p = out_.notes[k];
      if (p.onsetMs + p.lengthMs > cursor) p.lengthMs = std::max(0.0, cursor - p.onsetMs);
    }
  }

  // The event's own notes: each key tied on from a note before lengthens it, the others sound
  // (as a tremolo's repeated notes when it has slashes); a beat sounds the beat key.
  void SoundEvent(const SongEvent& ev, const Played& pl) {
    if (ev.kind == SongEventKind::Beat) {
      const std::uint8_t flags = static_cast<std::uint8_t>(kPerformedBeat | (ev.Has(kFermata) ? kPerformedFermata : 0));
      out_.notes.push_back({pl.onset, pl.length, options_.beatKey, pl.velocity, flags, pl.event});
      return;
    }
    if (ev.kind != SongEventKind::Note) return;
    const std::uint8_t flags = static_cast<std::uint8_t>((ev.Has(kFermata) ? kPerformedFermata : 0) |
                                                         (ev.Has(kArpeggio) ? kPerformedArpeggio : 0));
    for (std::uint32_t k = 0; k < ev.pitchCount; ++k) {
      const std::uint8_t key = part_.pitches[ev.firstPitch + k].key;
      if (tie_[key] != 0) {
        PerformedNote& p = out_.notes[tie_[key] - 1];
        p.lengthMs = pl.onset + pl.length - p.onsetMs;
        p.flags |= flags;
        if (ev.Has(kTieToNext)) nextTie_[key] = tie_[key];
        continue;
      }
      if (ev.tremolo > 0) {
        Tremolo(ev, key, pl.onset, pl.length, pl.msPerWhole, pl.velocity, flags, pl.event);
        continue;
      }
      out_.notes.push_back({pl.onset, pl.length, key, pl.velocity, flags, pl.event});
      if (ev.Has(kTieToNext)) nextTie_[key] = static_cast<std::uint32_t>(out_.notes.size());
    }
  }

  static double GraceSlot(const SongGrace& g, double msPerWhole) {
    return (g.length * kGraceShare).ToDouble() * msPerWhole;
  }

  double EmitGrace(const SongGrace& g, double cursor, double msPerWhole, std::uint8_t vel, std::uint32_t e) {
    const double slot = GraceSlot(g, msPerWhole);
    const double gap = kGraceGap.ToDouble() * msPerWhole;
    const double length = slot > 2 * gap ? slot - gap : slot / 2;
    for (std::uint32_t k = 0; k < g.pitchCount; ++k) {
      out_.notes.push_back({cursor, length, part_.pitches[g.firstPitch + k].key, vel, kPerformedGrace, e});
    }
    return cursor + slot;
  }

  // 1///: repeated notes of 1/2^(slashes+2) (a quaver per slash below a crotchet).
  void Tremolo(const SongEvent& ev, std::uint8_t key, double onset, double length, double msPerWhole, std::uint8_t vel,
               std::uint8_t flags, std::uint32_t e) {
    const double unit = msPerWhole / static_cast<double>(1u << std::min<unsigned>(ev.tremolo + 2, 12));
    const long count = std::clamp(std::lround(std::floor(length / unit + 1e-9)), 1L, 4096L);
    const double each = length / static_cast<double>(count);
    for (long k = 0; k < count; ++k) out_.notes.push_back({onset + each * k, each, key, vel, flags, e});
  }

  // The tempo of every event: the part's own changes, or the leader's by written position.
  void TempoPerEvent() {
    const std::size_t n = part_.events.size();
    msPerWhole_.assign(n, 60000.0 / 84 * 4);
    bool own = leader_ == nullptr;
    for (std::size_t k = 3; k < part_.changes.size() && !own; ++k) {
      own = part_.changes[k].kind == SongChangeKind::Tempo;
    }
    double current = 60000.0 / 84 * 4;
    if (own) {
      std::size_t c = 0;
      for (std::size_t e = 0; e <= n; ++e) {
        for (; c < part_.changes.size() && part_.changes[c].event <= e; ++c) {
          if (part_.changes[c].kind == SongChangeKind::Tempo) current = MsPerWhole(part_.changes[c]);
        }
        if (e < n) msPerWhole_[e] = current;
      }
      return;
    }
    // The part's starting tempo, then the leader's changes after its start, by position.
    for (const SongChange& c : part_.changes) {
      if (c.kind == SongChangeKind::Tempo) current = MsPerWhole(c);
    }
    std::vector<const SongChange*> later;
    for (std::size_t k = 3; k < leader_->changes.size(); ++k) {
      if (leader_->changes[k].kind == SongChangeKind::Tempo) later.push_back(&leader_->changes[k]);
    }
    std::size_t c = 0;
    for (std::size_t e = 0; e < n; ++e) {
      for (; c < later.size() && later[c]->position <= starts_[e]; ++c) current = MsPerWhole(*later[c]);
      msPerWhole_[e] = current;
    }
  }

  const SongPart& part_;
  const SongPart* leader_;
  const PerformanceOptions& options_;
  const Holds* holds_;
  std::vector<Hold> found_;
  std::vector<Fraction> starts_;
  std::vector<std::uint8_t> velocity_;
  std::vector<double> msPerWhole_;
  std::vector<std::uint32_t> graces_;
  PartPerformance out_;
  double t_ = 0;                           // ms: where the event played now starts
  double u_ = 0;                           // the same as written, without the holds
  std::size_t prevFrom_ = 0, prevTo_ = 0;  // the notes of the event played before
  std::array<std::uint32_t, 128> tie_{};   // key -> note index + 1 of a note tied into this event
  std::array<std::uint32_t, 128> nextTie_{};
};

}  // namespace

SongPerformance PerformSong(const Song& song, const PerformanceOptions& options) {
  SongPerformance perf;
  perf.parts.reserve(song.parts.size());
  const SongPart* leader = nullptr;
  std::int32_t leaderScore = -1;
  std::vector<const SongPart*> leaders;  // per part: the part whose tempo it follows, or none
  std::vector<Hold> found;               // the fermatas of the score played now
  std::size_t scoreFirst = 0;            // its first part
  // A score's parts played again, every one waiting on all of the score's fermatas.
  const auto holdScore = [&](std::size_t end) {
    if (found.empty()) return;
    const Holds holds(std::move(found));
    found.clear();
    for (std::size_t p = scoreFirst; p < end; ++p) {
      bool bounded = false;
      perf.parts[p] = PartPerformer(song.parts[p], leaders[p], options, &holds).Run(bounded);
    }
  };
  for (const SongPart& part : song.parts) {
    const bool first = part.score != leaderScore;
    if (first) {
      holdScore(perf.parts.size());
      scoreFirst = perf.parts.size();
      leader = &part;
      leaderScore = part.score;
    }
    leaders.push_back(first ? nullptr : leader);
    bool bounded = false;
    PartPerformer performer(part, leaders.back(), options);
    perf.parts.push_back(performer.Run(bounded));
    found.insert(found.end(), performer.Found().begin(), performer.Found().end());
    if (bounded) {
      Span where{};
      if (!part.structure.empty()) where = part.structure.front().span;
      SongFinding f;
      f.span = where;
      f.kind = SongFindingKind::ExpansionBounded;
      f.where = LocateInText(options.text, where.begin);
      f.english = "repeats and jumps would play more than " + std::to_string(options.maxEvents) +
                  " notes: the part stops there";
      f.chinese = "反复和跳转展开后超过 " + std::to_string(options.maxEvents) + " 个音：声部在此停止";
      perf.findings.push_back(std::move(f));
    }
  }
  holdScore(perf.parts.size());
  return perf;
}

}  // namespace tindral
