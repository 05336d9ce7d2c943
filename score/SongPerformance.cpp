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
// - Fermatas are flagged, not lengthened, as LilyPond's MIDI plays them: the window's player
//   holds the flagged notes; exports keep LilyPond's timing.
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

// Velocities of every written event, in written order.
std::vector<std::uint8_t> Velocities(const SongPart& part, const std::vector<Fraction>& starts) {
  const std::size_t n = part.events.size();
  std::vector<std::uint8_t> vel(n, kDefaultVelocity);
  std::uint8_t level = kDefaultVelocity;
  std::size_t m = 0;
  const auto& marks = part.marks;
  // Hairpins: (start event, up) waiting for their end.
  struct Open {
    std::uint32_t event;
    bool up;
    std::uint8_t from;
  };
  std::vector<Open> open;
  struct Pin {
    std::uint32_t from, to;  // events [from, to]
    std::uint8_t v0, v1;
  };
  std::vector<Pin> pins;
  for (std::uint32_t e = 0; e < n; ++e) {
    std::uint8_t here = level;
    for (; m < marks.size() && marks[m].event <= e; ++m) {
      const SongMark& mk = marks[m];
      if (mk.event != e) continue;
      if (mk.kind == SongMarkKind::Dynamic) {
        const auto d = static_cast<SongDynamic>(mk.value);
        const std::uint8_t v = DynamicVelocity(d);
        here = v;
        if (d == SongDynamic::sf || d == SongDynamic::sfz) {
          // an accent: the level after it stays
        } else if (d == SongDynamic::fp || d == SongDynamic::sfp) {
          level = DynamicVelocity(SongDynamic::p);
        } else {
          level = v;
        }
        for (const Open& o : open) pins.push_back({o.event, e, o.from, v});
        open.clear();
      } else if (mk.kind == SongMarkKind::Crescendo || mk.kind == SongMarkKind::Decrescendo) {
        for (const Open& o : open) pins.push_back({o.event, e, o.from, HairpinTarget(o.from, o.up)});
        open.clear();
        open.push_back({e, mk.kind == SongMarkKind::Crescendo, here});
      } else if (mk.kind == SongMarkKind::HairpinEnd) {
        for (const Open& o : open) {
          const std::uint8_t target = HairpinTarget(o.from, o.up);
          pins.push_back({o.event, e, o.from, target});
          level = target;
        }
        open.clear();
      }
    }
    vel[e] = here;
  }
  for (const Open& o : open) {
    if (n > 0) pins.push_back({o.event, static_cast<std::uint32_t>(n - 1), o.from, HairpinTarget(o.from, o.up)});
  }
  // Evenly by written position from the start of `from` to the start of `to`, which has v1.
  for (const Pin& pin : pins) {
    const double whole = (starts[pin.to] - starts[pin.from]).ToDouble();
    for (std::uint32_t e = pin.from; e < pin.to && e < n; ++e) {
      const double share = whole > 0 ? (starts[e] - starts[pin.from]).ToDouble() / whole : 0;
      const double v = pin.v0 + (pin.v1 - pin.v0) * share;
      vel[e] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 1L, 127L));
    }
    if (pin.to < n) vel[pin.to] = pin.v1;
  }
  return vel;
}

// The instructions of a part's structure: ranges of events and the markers between them.
struct Step {
  bool marker = false;
  std::uint32_t a = 0, b = 0;  // events [a, b) of a range; for a marker, a = its index in structure
};

}  // namespace

std::uint8_t DynamicVelocity(SongDynamic dynamic) {
  return kVelocities[static_cast<std::size_t>(dynamic) % kVelocities.size()];
}

std::vector<std::uint32_t> PlayingOrder(const SongPart& part, const PerformanceOptions& options, bool& bounded) {
  bounded = false;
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

  // Matching: each RepeatBegin's RepeatEnd, each RepeatEnd's endings group.
  const std::size_t ns = steps.size();
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> match(ns, kNone);        // RepeatBegin -> RepeatEnd, RepeatEnd -> EndingsBegin
  std::vector<std::uint32_t> groupEnd(ns, kNone);     // EndingsBegin -> EndingsEnd, EndingNext -> EndingsEnd
  std::vector<std::uint32_t> beginOf(ns, kNone);      // RepeatEnd -> RepeatBegin; EndingsEnd/Next -> EndingsBegin
  std::vector<std::vector<std::uint32_t>> endings;    // per group: the step after each ending's start
  std::vector<std::uint32_t> groupIndex(ns, kNone);   // EndingsBegin -> index in endings
  {
    std::vector<std::uint32_t> repeats, groups;
    std::uint32_t lastRepeatEnd = kNone;
    for (std::uint32_t s = 0; s < ns; ++s) {
      if (!steps[s].marker) continue;
      const SongStructureKind kind = st[steps[s].a].kind;
      switch (kind) {
        case SongStructureKind::RepeatBegin: repeats.push_back(s); break;
        case SongStructureKind::RepeatEnd:
          if (!repeats.empty()) {
            match[repeats.back()] = s;
            beginOf[s] = repeats.back();
            repeats.pop_back();
          }
          lastRepeatEnd = s;
          break;
        case SongStructureKind::EndingsBegin:
          groups.push_back(s);
          groupIndex[s] = static_cast<std::uint32_t>(endings.size());
          endings.push_back({s + 1});
          if (lastRepeatEnd != kNone && lastRepeatEnd + 1 == s && beginOf[lastRepeatEnd] != kNone) {
            match[lastRepeatEnd] = s;
          }
          break;
        case SongStructureKind::EndingNext:
          if (!groups.empty()) {
            endings[groupIndex[groups.back()]].push_back(s + 1);
            beginOf[s] = groups.back();
          }
          break;
        case SongStructureKind::EndingsEnd:
          if (!groups.empty()) {
            groupEnd[groups.back()] = s;
            beginOf[s] = groups.back();
            groups.pop_back();
          }
          break;
        default: break;
      }
    }
  }
  std::uint32_t segno = kNone;
  for (std::uint32_t s = 0; s < ns && segno == kNone; ++s) {
    if (steps[s].marker && st[steps[s].a].kind == SongStructureKind::Segno) segno = s;
  }

  struct Frame {
    std::uint32_t begin;  // the RepeatBegin step
    std::uint32_t end;    // its RepeatEnd step
    std::int32_t times, pass;
    std::uint32_t group;  // the EndingsBegin step, or kNone
  };
  std::vector<Frame> frames;
  std::vector<std::uint32_t> order;
  order.reserve(std::min<std::size_t>(n * 2 + 16, options.maxEvents));
  bool jumped = false;
  std::uint32_t jumpStep = kNone;
  // Steps taken, markers included: empty repeats cost steps and no events.
  std::size_t budget = options.maxEvents * 2 + 1024;
  std::uint32_t pc = 0;
  const auto endingsOf = [&](std::uint32_t group) -> const std::vector<std::uint32_t>& {
    return endings[groupIndex[group]];
  };
  while (pc < ns) {
    if (budget-- == 0) {
      bounded = true;
      break;
    }
    const Step& step = steps[pc];
    if (!step.marker) {
      const std::size_t count = step.b - step.a;
      if (order.size() + count > options.maxEvents) {
        bounded = true;
        break;
      }
      for (std::uint32_t e = step.a; e < step.b; ++e) order.push_back(e);
      ++pc;
      continue;
    }
    const SongStructure& s = st[step.a];
    switch (s.kind) {
      case SongStructureKind::RepeatBegin: {
        const std::uint32_t end = match[pc];
        if (end == kNone) {
          ++pc;
          break;
        }
        const std::uint32_t group = match[end];
        const std::int32_t e = group != kNone ? static_cast<std::int32_t>(endingsOf(group).size()) : 0;
        const std::int32_t times = jumped ? 1 : std::max(std::max(s.times, 1), e);
        frames.push_back({pc, end, times, 0, group});
        ++pc;
        break;
      }
      case SongStructureKind::RepeatEnd: {
        if (frames.empty() || frames.back().end != pc) {
          // Not entered from its start (a jump into it): one pass, its last ending.
          const std::uint32_t group = beginOf[pc] != kNone ? match[pc] : kNone;
          if (group != kNone && groupEnd[group] != kNone) {
            frames.push_back({beginOf[pc], pc, 1, 0, group});
            pc = endingsOf(group).back();
          } else {
            ++pc;
          }
          break;
        }
        Frame& f = frames.back();
        if (f.group != kNone && groupEnd[f.group] != kNone) {
          const auto& starts = endingsOf(f.group);
          const std::int32_t count = static_cast<std::int32_t>(starts.size());
          const std::int32_t idx = std::max(0, f.pass - (f.times - count));
          pc = starts[std::min(idx, count - 1)];
          break;
        }
        if (++f.pass < f.times) {
          pc = f.begin + 1;
        } else {
          frames.pop_back();
          ++pc;
        }
        break;
      }
      case SongStructureKind::EndingsBegin: {
        // Reached straight (no repeat before it): the endings play in order.
        ++pc;
        break;
      }
      case SongStructureKind::EndingNext:
      case SongStructureKind::EndingsEnd: {
        const std::uint32_t group = beginOf[pc];
        if (!frames.empty() && group != kNone && frames.back().group == group) {
          Frame& f = frames.back();
          if (++f.pass < f.times) {
            pc = f.begin + 1;
          } else {
            frames.pop_back();
            pc = groupEnd[group] + 1;
          }
          break;
        }
        ++pc;
        break;
      }
      case SongStructureKind::Segno: ++pc; break;
      case SongStructureKind::DaCapo:
      case SongStructureKind::DalSegno: {
        const bool toSegno = s.kind == SongStructureKind::DalSegno;
        if (jumped || (toSegno && segno == kNone)) {
          ++pc;
          break;
        }
        jumped = true;
        jumpStep = pc;
        frames.clear();
        pc = toSegno ? segno : 0;
        break;
      }
      case SongStructureKind::Fine:
        if (jumped) {
          pc = static_cast<std::uint32_t>(ns);
        } else {
          ++pc;
        }
        break;
      case SongStructureKind::ToCoda:
        if (jumped && jumpStep != kNone) {
          frames.clear();
          pc = jumpStep + 1;
          jumpStep = kNone;  // once
        } else {
          ++pc;
        }
        break;
    }
  }
  return order;
}

namespace {

class PartPerformer {
 public:
  PartPerformer(const SongPart& part, const SongPart* leader, const PerformanceOptions& options)
      : part_(part), leader_(leader), options_(options) {}

  PartPerformance Run(bool& bounded) {
    const std::size_t n = part_.events.size();
    starts_.resize(n);
    Fraction pos;
    for (std::size_t e = 0; e < n; ++e) {
      starts_[e] = pos;
      pos += part_.events[e].length;
    }
    velocity_ = Velocities(part_, starts_);
    TempoPerEvent();
    // Graces per event: [graceFirst_[e], graceFirst_[e + 1]) after a stable sort by event.
    graces_.reserve(part_.graces.size());
    for (std::uint32_t g = 0; g < part_.graces.size(); ++g) graces_.push_back(g);
    std::stable_sort(graces_.begin(), graces_.end(), [&](std::uint32_t a, std::uint32_t b) {
      return part_.graces[a].event < part_.graces[b].event;
    });

    const std::vector<std::uint32_t> order = PlayingOrder(part_, options_, bounded);
    out_.notes.reserve(order.size() + order.size() / 4);
    double t = 0;
    std::size_t prevFrom = 0, prevTo = 0;  // the notes of the event played before
    std::array<std::uint32_t, 128> tie{};   // key -> note index + 1 of a note tied into this event
    std::array<std::uint32_t, 128> nextTie{};
    for (const std::uint32_t e : order) {
      const SongEvent& ev = part_.events[e];
      const double msPerWhole = msPerWhole_[e];
      const double dur = ev.length.ToDouble() * msPerWhole;
      const std::uint8_t vel = velocity_[e];
      // This event's graces.
      auto lo = std::lower_bound(graces_.begin(), graces_.end(), e,
                                 [&](std::uint32_t a, std::uint32_t ev2) { return part_.graces[a].event < ev2; });
      auto hi = lo;
      while (hi != graces_.end() && part_.graces[*hi].event == e) ++hi;
      double onset = t;
      double length = dur;
      // Graces before: they end where the note begins, cutting the note before short.
      double before = 0;
      for (auto it = lo; it != hi; ++it) {
        if (!part_.graces[*it].after) before += GraceSlot(part_.graces[*it], msPerWhole);
      }
      if (before > 0) {
        double cursor = t - before;
        if (cursor < 0 || (prevTo > prevFrom && out_.notes[prevFrom].onsetMs > cursor)) {
          // No room before it: taken from the note's own start.
          cursor = t;
          onset = t + std::min(before, dur);
          length = std::max(0.0, dur - before);
        } else {
          for (std::size_t k = prevFrom; k < prevTo; ++k) {
            PerformedNote& p = out_.notes[k];
            if (p.onsetMs + p.lengthMs > cursor) p.lengthMs = std::max(0.0, cursor - p.onsetMs);
          }
        }
        for (auto it = lo; it != hi; ++it) {
          const SongGrace& gr = part_.graces[*it];
          if (gr.after) continue;
          cursor = EmitGrace(gr, cursor, msPerWhole, vel, e);
        }
        tie.fill(0);
      }
      const std::size_t from = out_.notes.size();
      nextTie.fill(0);
      if (ev.kind == SongEventKind::Note) {
        const std::uint8_t flags = static_cast<std::uint8_t>((ev.Has(kFermata) ? kPerformedFermata : 0) |
                                                             (ev.Has(kArpeggio) ? kPerformedArpeggio : 0));
        for (std::uint32_t k = 0; k < ev.pitchCount; ++k) {
          const std::uint8_t key = part_.pitches[ev.firstPitch + k].key;
          if (tie[key] != 0) {
            PerformedNote& p = out_.notes[tie[key] - 1];
            p.lengthMs = onset + length - p.onsetMs;
            p.flags |= flags;
            if (ev.Has(kTieToNext)) nextTie[key] = tie[key];
            continue;
          }
          if (ev.tremolo > 0) {
            Tremolo(ev, key, onset, length, msPerWhole, vel, flags, e);
            continue;
          }
          out_.notes.push_back({onset, length, key, vel, flags, e});
          if (ev.Has(kTieToNext)) nextTie[key] = static_cast<std::uint32_t>(out_.notes.size());
        }
      } else if (ev.kind == SongEventKind::Beat) {
        const std::uint8_t flags = static_cast<std::uint8_t>(kPerformedBeat | (ev.Has(kFermata) ? kPerformedFermata : 0));
        out_.notes.push_back({onset, length, options_.beatKey, vel, flags, e});
      }
      tie = nextTie;
      // Graces after: they end at three quarters of the note, which stops where they begin.
      double afterTotal = 0;
      for (auto it = lo; it != hi; ++it) {
        if (part_.graces[*it].after) afterTotal += GraceSlot(part_.graces[*it], msPerWhole);
      }
      if (afterTotal > 0) {
        double cursor = std::max(onset, t + dur * kAfterGracePlace.ToDouble() - afterTotal);
        for (std::size_t k = from; k < out_.notes.size(); ++k) {
          PerformedNote& p = out_.notes[k];
          if (p.onsetMs + p.lengthMs > cursor) p.lengthMs = std::max(0.0, cursor - p.onsetMs);
        }
        for (auto it = lo; it != hi; ++it) {
          if (part_.graces[*it].after) cursor = EmitGrace(part_.graces[*it], cursor, msPerWhole, vel, e);
        }
        tie.fill(0);
      }
      prevFrom = from;
      prevTo = out_.notes.size();
      t += dur;
    }
    out_.endMs = t;
    if (!std::is_sorted(out_.notes.begin(), out_.notes.end(),
                        [](const PerformedNote& a, const PerformedNote& b) { return a.onsetMs < b.onsetMs; })) {
      std::stable_sort(out_.notes.begin(), out_.notes.end(),
                       [](const PerformedNote& a, const PerformedNote& b) { return a.onsetMs < b.onsetMs; });
    }
    return std::move(out_);
  }

 private:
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
  std::vector<Fraction> starts_;
  std::vector<std::uint8_t> velocity_;
  std::vector<double> msPerWhole_;
  std::vector<std::uint32_t> graces_;
  PartPerformance out_;
};

}  // namespace

SongPerformance PerformSong(const Song& song, const PerformanceOptions& options) {
  SongPerformance perf;
  perf.parts.reserve(song.parts.size());
  const SongPart* leader = nullptr;
  std::int32_t leaderScore = -1;
  for (const SongPart& part : song.parts) {
    const bool first = part.score != leaderScore;
    if (first) {
      leader = &part;
      leaderScore = part.score;
    }
    bool bounded = false;
    perf.parts.push_back(PartPerformer(part, first ? nullptr : leader, options).Run(bounded));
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
  return perf;
}

}  // namespace tindral
