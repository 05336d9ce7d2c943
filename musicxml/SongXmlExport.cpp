/*
 * Writes the rows' songs as one MusicXML 4.0 partwise score, streamed element by element. Each row
 * with a reading yields the song part it plays, with a velocity and a tuplet ratio per event; the
 * parts together then settle one divisions value and a common number of measures. Per part, events
 * are grouped into measures, the structure marks become bar lines, endings and jumps, and a writer
 * walks the measures once, in order, since position, current key and next tempo carry over from
 * one to the next. Tempo goes into the first part only; a row that would play at other tempi gets
 * a note with the largest shift of its notes.
 */
#include "SongXmlExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <stdexcept>

#include "ClassicSong.h"
#include "KeyName.h"
#include "MusicXmlSpelling.h"
#include "MusicXmlWriter.h"
#include "PlayRules.h"
#include "ScoreFile.h"
#include "ScoreText.h"
#include "SongPerformance.h"

namespace tindral {

// Bytes that are not valid UTF-8 are read as GBK. Control characters other than tab, line feed and
// carriage return are dropped, as XML 1.0 does not allow them even when escaped. Working byte by
// byte cannot split a character, because the bytes of a multi-byte UTF-8 sequence are all 0x80 or
// above.
std::string XmlText(std::string_view bytes) {
  const std::string utf8 = IsValidUtf8(bytes) ? std::string(bytes) : ToUtf8(bytes, Charset::Gbk);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
  }
  return out;
}

namespace {

using namespace musicxml_spelling;

// Per quarter note. The search for a common divisor keeps its last value rather than go past this,
// so odd tuplets cannot make the durations grow without limit.
constexpr std::int64_t kMaxDivisions = std::int64_t{1} << 20;
constexpr int kLowMedianKey = 55;  // below G3 a part is written in the bass clef
// Taken from the defaults of the performance options, so that a beat without a pitch is written on
// the key those options name.
constexpr std::uint8_t kBeatKey = PerformanceOptions{}.beatKey;

// Ten significant digits without trailing zeros: 120 gives "120", and 100 / 0.9 gives
// "111.1111111".
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// Where a change holds from: a part's starting state (before any event) at its start, whatever
// position the reader gave the copy a later part takes of the song's opening tokens.
Fraction ChangePosition(const SongChange& c) { return c.event == 0 ? Fraction{} : c.position; }

// A row's part and what it is written from.
struct Source {
  // The pointers and the text view are borrowed, either from the row's reading or from the songs
  // built for classic rows, so both have to outlive the source.
  const Row* row = nullptr;
  const Song* song = nullptr;
  std::string_view text;
  const SongPart* part = nullptr;
  int transpose = 0;
  bool percussion = false;
  std::vector<std::uint8_t> velocity;  // per event, the note velocity it first plays at (0 none)
  // A triplet gives 3/2: an event sounding 1/12 of a whole note is written as 1/12 * 3/2 = 1/8, an
  // eighth.
  std::vector<Fraction> ratio;         // per event, the tuplets' actual / normal
};

// One written note value of an event: a type, dots and its share of the event's length.
struct Piece {
  const char* type = "quarter";
  int dots = 0;
  Fraction length;  // whole notes as it sounds (the tuplets' ratio applied)
};

// Splits `written` (whole notes, before tuplets) into note values longest first; what no value
// of up to a 256th with two dots can write is added to the last one.
std::vector<Piece> Pieces(Fraction written, Fraction ratio) {
  static constexpr const char* kTypes[] = {"breve", "whole", "half", "quarter", "eighth",
                                           "16th",  "32nd",  "64th", "128th",   "256th"};
  // Greedy: each round takes the longest value that still fits. 5/8 becomes a half and an eighth,
  // 7/8 a single half with two dots. The types come from the written length, while each piece's
  // length is divided by the ratio again, so the pieces add up to sounding time.
  std::vector<Piece> pieces;
  Fraction left = written;
  while (left > Fraction{} && pieces.size() < 64) {
    Piece best;
    Fraction bestValue;
    for (int t = 0; t < 10; ++t) {
      // The breve is two whole notes and each type after it halves: index 1 is 1/1, index 3 is
      // 1/4, index 9 is 1/256.
      const Fraction base = t == 0 ? Fraction{2} : Fraction{1, std::int64_t{1} << (t - 1)};
      for (int dots = 0; dots <= 2; ++dots) {
        // The factor is 1, 3/2 or 7/4 for no, one or two dots.
        const Fraction value = base * Fraction{(std::int64_t{2} << dots) - 1, std::int64_t{1} << dots};
        if (value <= left && value > bestValue) {
          bestValue = value;
          best.type = kTypes[t];
          best.dots = dots;
        }
      }
    }
    // What is left is shorter than a 256th. It goes into the last piece's length without changing
    // its type, so the durations still fill the measure; with no piece yet, a 256th of zero length
    // is made to carry it.
    if (bestValue.IsZero()) {
      if (pieces.empty()) pieces.push_back({"256th", 0, {}});
      pieces.back().length += left / ratio;
      break;
    }
    best.length = bestValue / ratio;
    pieces.push_back(best);
    left -= bestValue;
  }
  // A zero length still gives one piece, which lets callers use front() without a check.
  if (pieces.empty()) pieces.push_back({"256th", 0, {}});
  return pieces;
}

// A measure of a part: the events of one bar (a bar of R*n is n measures, the rest in the first).
struct Measure {
  // A half-open range: endEvent is the first event no longer in the measure.
  std::uint32_t firstEvent = 0, endEvent = 0;
  Fraction length;
  bool pickup = false;
  bool barsRest = false;  // a whole-measure rest of `length`, no events of its own
  bool opens = true;      // of the measures of one R*n, the first: it takes the event's marks
};

std::vector<Measure> MeasuresOf(const SongPart& part) {
  std::vector<Measure> measures;
  for (const SongBar& bar : part.bars) {
    // A bar with neither events nor filled time makes no measure.
    if (bar.endEvent == bar.firstEvent && bar.filled.IsZero()) continue;
    if (bar.endEvent == bar.firstEvent + 1 && part.events[bar.firstEvent].kind == SongEventKind::BarsRest &&
        bar.metre > Fraction{}) {
      // A multi-bar rest is one event, split by the metre: length 3 in 3/4 gives 3 / (3/4) = 4
      // measures. Only the last of them gets a non-empty event range, so a mark at the end of the
      // rest lands on the last measure and one at its start on the first. A count that is not
      // whole, or is 1, stays an ordinary measure with the rest written as an event.
      const Fraction length = part.events[bar.firstEvent].length;
      const Fraction count = length / bar.metre;
      if (count.den == 1 && count.num > 1 && count.num <= 10000) {
        for (std::int64_t i = 0; i < count.num; ++i)
          measures.push_back({bar.firstEvent, i + 1 == count.num ? bar.endEvent : bar.firstEvent, bar.metre,
                              false, true, i == 0});
        continue;
      }
    }
    measures.push_back({bar.firstEvent, bar.endEvent, bar.filled, bar.pickup, false});
  }
  return measures;
}

// What stands at a measure's bar lines: repeats, endings and the jump signs.
struct Flow {
  bool forward = false;
  int backward = 0;  // times the section plays; 0 no backward repeat
  std::string endingStart, endingStop;
  bool endingDiscontinue = false;
  bool segno = false, coda = false;               // at its start
  bool toCoda = false, daCapo = false, dalSegno = false, fine = false;  // at its end
  std::string rightStyle;                         // of \bar "||" and the like: MusicXML's bar-style
};

// Which measure starts (or ends) at event `e`: the first measure beginning there, else the
// one holding it; the last measure ending there, else the one holding the event before.
std::size_t MeasureStartingAt(const std::vector<Measure>& measures, std::uint32_t e) {
  for (std::size_t m = 0; m < measures.size(); ++m)
    if (measures[m].firstEvent == e && !(measures[m].barsRest && m > 0 && measures[m - 1].barsRest &&
                                         measures[m - 1].firstEvent == e))
      return m;
  // No measure begins there, so the event lies inside one. An event at or past the end of the part
  // falls through to the last measure.
  for (std::size_t m = 0; m < measures.size(); ++m)
    if (measures[m].firstEvent <= e && e < measures[m].endEvent) return m;
  return measures.empty() ? 0 : measures.size() - 1;
}

std::size_t MeasureEndingAt(const std::vector<Measure>& measures, std::uint32_t e) {
  // `e` is an exclusive end. Searching from the back and passing over empty ranges finds the last
  // measure of a multi-bar rest, not one of those before it.
  for (std::size_t m = measures.size(); m-- > 0;)
    if (measures[m].endEvent == e && measures[m].endEvent > measures[m].firstEvent) return m;
  // Nothing ends exactly there, so the measure holding event e - 1 is taken. For e = 0 there is no
  // such event and the first measure gets the mark.
  for (std::size_t m = measures.size(); m-- > 0;)
    if (e > 0 && measures[m].firstEvent <= e - 1 && e - 1 < measures[m].endEvent) return m;
  return 0;
}

// "1", "1, 2": the passes an ending serves.
std::string EndingNumbers(int first, int last) {
  std::string s = std::to_string(first);
  for (int i = first + 1; i <= last; ++i) s += ", " + std::to_string(i);
  return s;
}

// A jianpu-ly \bar style as MusicXML's bar-style.
const char* BarStyle(std::string_view style) {
  if (style == "|.") return "light-heavy";
  if (style == ".|") return "heavy-light";
  if (style == "||") return "light-light";
  if (style == ".") return "heavy";
  if (style == "!" || style == ";") return "dashed";
  // A style not listed here becomes an ordinary bar line instead of failing the export.
  return "regular";
}

// Walks the structure marks in song order, with one stack for open repeats and one for open groups
// of endings, and sets what each measure shows at its left and right bar line. The result has one
// entry per measure.
std::vector<Flow> FlowOf(const SongPart& part, std::string_view text, const std::vector<Measure>& measures) {
  std::vector<Flow> flow(measures.size());
  if (measures.empty()) return flow;
  const auto& st = part.structure;
  std::vector<int> repeats;  // times of the open repeats
  int pendingTimes = 0;      // a repeat closed right before its endings
  bool hasToCoda = false;
  // Collected before the walk, because whether a jump is followed by a coda depends on a To Coda
  // that may stand anywhere in the list.
  for (const SongStructure& s : st) hasToCoda |= s.kind == SongStructureKind::ToCoda;
  struct Group {
    int passes = 2, endings = 1, index = 0;
  };
  std::vector<Group> groups;
  auto endingNumber = [](const Group& g) {
    // With fewer endings than passes the first ending serves the surplus. Four passes and two
    // endings: index 0 gives "1, 2, 3" (1 to 4 - 2 + 1), index 1 gives 1 + 1 + 2 = "4".
    if (g.endings < g.passes && g.index == 0) return EndingNumbers(1, g.passes - g.endings + 1);
    const int n = g.endings < g.passes ? g.index + 1 + (g.passes - g.endings) : g.index + 1;
    return std::to_string(n);
  };
  for (std::size_t i = 0; i < st.size(); ++i) {
    const SongStructure& s = st[i];
    switch (s.kind) {
      case SongStructureKind::RepeatBegin:
        repeats.push_back(s.times);
        flow[MeasureStartingAt(measures, s.event)].forward = true;
        break;
      case SongStructureKind::RepeatEnd: {
        // A repeat end with no open begin plays its section twice, from the start or the last
        // repeat as readers of MusicXML take it.
        const int times = repeats.empty() ? 2 : repeats.back();
        if (!repeats.empty()) repeats.pop_back();
        // When endings begin at the very event where the repeat closes, the backward repeat
        // belongs at the end of the endings, not before them. Its count is kept in pendingTimes
        // for the group that follows.
        if (i + 1 < st.size() && st[i + 1].kind == SongStructureKind::EndingsBegin && st[i + 1].event == s.event)
          pendingTimes = times;
        else
          flow[MeasureEndingAt(measures, s.event)].backward = times;
        break;
      }
      case SongStructureKind::EndingsBegin: {
        Group g;
        g.passes = pendingTimes > 0 ? pendingTimes : 2;
        pendingTimes = 0;
        // Counts this group's endings by looking ahead to its own end. Depth rises at a nested
        // group and falls at its end, so the endings inside a nested group are not counted and its
        // end does not stop the search.
        int depth = 0;
        for (std::size_t j = i + 1; j < st.size(); ++j) {
          if (st[j].kind == SongStructureKind::EndingsBegin) ++depth;
          if (st[j].kind == SongStructureKind::EndingsEnd && depth-- == 0) break;
          if (st[j].kind == SongStructureKind::EndingNext && depth == 0) ++g.endings;
        }
        groups.push_back(g);
        flow[MeasureStartingAt(measures, s.event)].endingStart = endingNumber(g);
        break;
      }
      case SongStructureKind::EndingNext: {
        if (groups.empty()) break;
        Group& g = groups.back();
        // One mark closes an ending and opens the next: the stop is numbered before the index
        // moves on, the start after it, so both ends of one ending carry the same number.
        Flow& end = flow[MeasureEndingAt(measures, s.event)];
        end.endingStop = endingNumber(g);
        // Every ending that another one follows sends the player back; the last ending gets no
        // backward repeat here.
        end.backward = g.passes;
        ++g.index;
        flow[MeasureStartingAt(measures, s.event)].endingStart = endingNumber(g);
        break;
      }
      case SongStructureKind::EndingsEnd: {
        if (groups.empty()) break;
        Flow& end = flow[MeasureEndingAt(measures, s.event)];
        end.endingStop = endingNumber(groups.back());
        // In MusicXML a "discontinue" ending is drawn open, without the closing hook.
        end.endingDiscontinue = true;
        groups.pop_back();
        break;
      }
      case SongStructureKind::Segno: flow[MeasureStartingAt(measures, s.event)].segno = true; break;
      case SongStructureKind::ToCoda: flow[MeasureEndingAt(measures, s.event)].toCoda = true; break;
      case SongStructureKind::DalSegno:
      case SongStructureKind::DaCapo: {
        Flow& end = flow[MeasureEndingAt(measures, s.event)];
        (s.kind == SongStructureKind::DaCapo ? end.daCapo : end.dalSegno) = true;
        // The coda is taken to begin right after the jump, so its sign goes on the measure
        // starting there. A song without To Coda, or with nothing after the jump, gets none.
        if (hasToCoda && s.event < part.events.size()) flow[MeasureStartingAt(measures, s.event)].coda = true;
        break;
      }
      case SongStructureKind::Fine: flow[MeasureEndingAt(measures, s.event)].fine = true; break;
    }
  }
  for (const SongMark& mark : part.marks) {
    // On the bar line after its event.
    if (mark.kind != SongMarkKind::BarStyle || mark.event >= part.events.size() || mark.text.end > text.size())
      continue;
    // The bar line stands after the marked event, and the search wants an exclusive end, hence +
    // 1. With several styles at one bar line the last in the list holds.
    flow[MeasureEndingAt(measures, mark.event + 1)].rightStyle =
        BarStyle(text.substr(mark.text.begin, mark.text.end - mark.text.begin));
  }
  return flow;
}

// How the export spells the keys of one key signature.
struct KeySpelling {
  int tonicStep = 0;
  int fifths = 0;
  bool minor = false;
};

KeySpelling SpellKey(int tonic, bool minor) {
  KeySpelling k;
  const KeyName name = UsualKeyName(tonic);
  k.tonicStep = StepIndex(name.letter);
  // On the circle of fifths an accidental is worth seven steps: B is 5, so B flat is 5 - 7 = -2,
  // two flats.
  k.fifths = kStepFifths[k.tonicStep] + 7 * name.accidental;
  // A signature holds at most seven sharps or flats, so a key beyond that takes the count listed
  // for its pitch class. The double modulo keeps the index in 0 to 11 when transposing has pushed
  // the tonic below zero: -1 becomes 11.
  if (k.fifths < -7 || k.fifths > 7) k.fifths = kPitchClassFifths[((tonic % 12) + 12) % 12];
  k.minor = minor;
  return k;
}

// A key as its degree names it in the key, else its usual spelling.
Spelling SpellPitch(const SongPitch& p, int key, const KeySpelling& k) {
  if (p.degree >= 1 && p.degree <= 7) {
    Spelling s;
    // The letter follows from the degree and the accidental from what is left to the sounding key.
    // The third of D is an F by letter; key 66 is a semitone above F, so it is written F sharp,
    // not G flat.
    s.step = (k.tonicStep + p.degree - 1) % 7;
    s.alter = NearestSemitones(key - kStepPitch[s.step]);
    if (s.alter >= -2 && s.alter <= 2) {
      // The octave is that of the letter, so the accidental is taken off first. Key 59 written as
      // C flat: (59 + 1) / 12 - 1 = 4, though the key itself lies in octave 3.
      s.octave = (key - s.alter) / 12 - 1;
      return s;
    }
  }
  // Reached for a pitch without a degree from 1 to 7, or one that would need more than a double
  // accidental. Flats are used when the signature has flats.
  return PlainSpelling(key, k.fifths < 0);
}

const char* BeatUnit(Fraction beat, int& dots) {
  dots = 0;
  Fraction base = beat;
  // A numerator of 3 means a dotted beat: 3/8 * 2/3 = 1/4, a quarter with one dot.
  if (base.num == 3) {
    dots = 1;
    base = beat * Fraction{2, 3};
  }
  if (base == Fraction{1, 1}) return "whole";
  if (base == Fraction{1, 2}) return "half";
  if (base == Fraction{1, 8}) return "eighth";
  if (base == Fraction{1, 16}) return "16th";
  // A quarter keeps its dot; a beat that matched no unit is named a plain quarter.
  dots = base == Fraction{1, 4} ? dots : 0;
  return "quarter";
}

// Rows count from 0 and ids from 1, so row 9 is "P10". The part list and the parts both use this,
// and the two ids have to match.
std::string PartId(int row) { return "P" + std::to_string(row + 1); }

// What MuseScore reads as a note's velocity: percent of 90.
double DynamicsOf(std::uint8_t velocity) { return velocity * 100.0 / 90.0; }

const char* DynamicName(std::uint8_t value) {
  // The order is that of the dynamic marks' stored values; a value past the end reads as mf.
  static constexpr const char* kNames[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff", "sf", "sfz", "fp", "sfp"};
  return value < std::size(kNames) ? kNames[value] : "mf";
}

// An articulation word as a MusicXML element under <articulations> or <ornaments>.
std::pair<const char*, bool> ArticulationOf(std::string_view word) {  // name, ornament
  // The flag tells under which parent the element goes. MusicXML's mordent is the sign with the
  // vertical stroke and its inverted-mordent the one without, which is why prall maps to the
  // latter.
  static const std::map<std::string_view, std::pair<const char*, bool>> kWords{
      {"staccato", {"staccato", false}},       {"staccatissimo", {"staccatissimo", false}},
      {"accent", {"accent", false}},           {"tenuto", {"tenuto", false}},
      {"marcato", {"strong-accent", false}},   {"portato", {"detached-legato", false}},
      {"trill", {"trill-mark", true}},         {"turn", {"turn", true}},
      {"mordent", {"mordent", true}},          {"prall", {"inverted-mordent", true}}};
  const auto it = kWords.find(word);
  // An unknown word gives a null name, and the notations leave it out.
  return it == kWords.end() ? std::pair<const char*, bool>{nullptr, false} : it->second;
}

// Writes one part's measures to the shared writer. The constructor indexes marks, graces, changes,
// lyrics, slurs and tuplets by event; after that the measures have to be written once each and in
// order. It keeps references to the writer and the source, and pointers into the songs, so all of
// these must outlive it.
class PartWriter {
 public:
  // `tempi` is the part whose tempo changes the score takes (null: this part writes none).
  PartWriter(MusicXmlWriter& w, const Source& src, std::int64_t divisions, int rowVelocity, const SongPart* tempi,
             int speedPercent)
      : w_(w), src_(src), part_(*src.part), divisions_(divisions), rowVelocity_(rowVelocity),
        tempoPart_(tempi != nullptr), speed_(speedPercent / 100.0) {
    if (tempi)
      for (const SongChange& c : tempi->changes)
        if (c.kind == SongChangeKind::Tempo) tempi_.push_back(&c);
    // Stable, so that changes at the same instant keep song order and the last one can win.
    std::stable_sort(tempi_.begin(), tempi_.end(), [](const SongChange* a, const SongChange* b) {
      return ChangePosition(*a) < ChangePosition(*b);
    });
    // Where each event starts, as tempo changes are placed: by written position.
    Fraction at;
    for (std::size_t e = 0; e < part_.events.size(); ++e) {
      const SongEvent& event = part_.events[e];
      // Each bar starts from its own stored position instead of the running sum, so a bar whose
      // events do not add up does not shift those after it.
      if (event.bar < part_.bars.size() && part_.bars[event.bar].firstEvent == e) at = part_.bars[event.bar].start;
      starts_.push_back(at);
      at += event.length;
    }
    // One entry more than there are events, so that what stands after the last event also has a
    // position.
    starts_.push_back(at);
    // Entries with the same key stay in insertion order in a multimap, so several marks on one
    // event come out in song order.
    for (const SongMark& m : part_.marks) marks_.emplace(m.event, &m);
    for (const SongGrace& g : part_.graces) graces_.emplace(g.event, &g);
    for (const SongChange& c : part_.changes) changes_.emplace(c.event, &c);
    for (std::size_t v = 0; v < part_.verses.size(); ++v) {
      const SongVerse& verse = part_.verses[v];
      bool prevHyphen = false;
      for (const SongSyllable& s : verse.syllables) {
        // A verse without a number of its own takes its place in the list, from 1. A syllable that
        // no event carries is left out, yet its hyphen still counts for the syllable after it.
        if (s.event != kNoEvent) lyrics_.emplace(s.event, Lyric{verse.number > 0 ? verse.number : int(v) + 1, &s, prevHyphen});
        prevHyphen = s.hyphen;
      }
    }
    // Slurs numbered by nesting: the lowest number no open slur holds.
    std::vector<std::pair<std::uint32_t, int>> open;  // last event, number
    for (const SongSlur& s : part_.slurs) {
      // A slur needs two different events, both inside the part.
      if (s.lastEvent <= s.firstEvent || s.lastEvent >= part_.events.size()) continue;
      // The comparison is strict because a slur ending on the note where the next begins still
      // holds its number there. Slurs over events 0 to 2 and 2 to 4 get 1 and 2, so the stop and
      // the start on event 2 cannot be mixed up.
      std::erase_if(open, [&](const auto& o) { return o.first < s.firstEvent; });
      int number = 1;
      while (std::any_of(open.begin(), open.end(), [&](const auto& o) { return o.second == number; })) ++number;
      open.emplace_back(s.lastEvent, number);
      slurStarts_.emplace(s.firstEvent, number);
      slurStops_.emplace(s.lastEvent, number);
    }
    std::vector<std::pair<std::uint32_t, int>> openTuplets;
    for (const SongTuplet& t : part_.tuplets) {
      if (t.endEvent <= t.firstEvent || t.endEvent > part_.events.size()) continue;
      // endEvent is exclusive here, so a tuplet ending where the next starts is already closed and
      // frees its number. A triplet over events 0 to 2 has endEvent 3 and stops on event 2.
      std::erase_if(openTuplets, [&](const auto& o) { return o.first <= t.firstEvent; });
      const int number = static_cast<int>(openTuplets.size()) + 1;
      openTuplets.emplace_back(t.endEvent, number);
      tupletStarts_.emplace(t.firstEvent, std::make_pair(number, &t));
      tupletStops_.emplace(t.endEvent - 1, number);
    }
    for (const SongStructure& st : part_.structure) {
      hasToCoda_ |= st.kind == SongStructureKind::ToCoda;
      hasFine_ |= st.kind == SongStructureKind::Fine;
    }
    // The starting key: the last key change before any event.
    for (const SongChange& c : part_.changes)
      if (c.event == 0 && c.kind == SongChangeKind::Key) key_ = SpellKey(c.tonic + src.transpose, c.minor);
  }

  // The order within the measure counts, since MusicXML places a direction or a bar line where the
  // running time stands: what belongs to the start comes before the notes, jumps and the right bar
  // line after them.
  void WriteMeasure(std::size_t index, const Measure& m, const Flow& flow, bool first, const std::string& number) {
    w_.Start("measure");
    w_.Attr("number", number);
    // A pickup is not counted among the numbered measures.
    if (m.pickup) w_.Attr("implicit", "yes");
    if (first) WriteFirstAttributes();
    if (flow.forward || !flow.endingStart.empty()) {
      w_.Start("barline");
      w_.Attr("location", "left");
      if (flow.forward) w_.Element("bar-style", "heavy-light");
      if (!flow.endingStart.empty()) {
        w_.Start("ending");
        w_.Attr("number", flow.endingStart);
        w_.Attr("type", "start");
        w_.Text(flow.endingStart + ".");
        w_.End();
      }
      if (flow.forward) {
        w_.Start("repeat");
        w_.Attr("direction", "forward");
        w_.End();
      }
      w_.End();
    }
    if (flow.segno) Jump("segno", "", "segno", "segno");
    if (flow.coda) Jump("coda", "", "coda", "coda");
    if (m.barsRest) {
      // The measures of one multi-bar rest share their first event, so only the opening one writes
      // its marks; otherwise they would appear once per measure. The bound covers a part without
      // events.
      if (m.opens && m.firstEvent < part_.events.size()) WriteDirections(m.firstEvent, first);
      WriteMeasureRest(m.length);
    } else {
      // The flag marks the part's very first event, whose key and time already stand in the first
      // attributes.
      for (std::uint32_t e = m.firstEvent; e < m.endEvent; ++e) WriteEvent(e, first && e == m.firstEvent);
    }
    // Marks and changes placed after the last event, such as the end of a hairpin, belong to no
    // event in any measure and are written at the end of the part's last own measure.
    if (index + 1 == lastMeasure_) WriteDirections(static_cast<std::uint32_t>(part_.events.size()), false);
    if (flow.toCoda) Jump(nullptr, "To Coda", "tocoda", "coda");
    if (flow.fine) Jump(nullptr, "Fine", "fine", "yes");
    // Score editors play a jump to the end unless its words say where it stops.
    const char* until = hasToCoda_ ? " al Coda" : hasFine_ ? " al Fine" : "";
    if (flow.daCapo) Jump(nullptr, (std::string("D.C.") + until).c_str(), "dacapo", "yes");
    if (flow.dalSegno) Jump(nullptr, (std::string("D.S.") + until).c_str(), "dalsegno", "segno");
    if (flow.backward > 0 || !flow.endingStop.empty() || !flow.rightStyle.empty()) {
      w_.Start("barline");
      w_.Attr("location", "right");
      // A backward repeat decides the bar line whatever style the song asks for; an ending that
      // closes without a repeat or style gets a double bar.
      w_.Element("bar-style", flow.backward > 0 ? "light-heavy" : flow.rightStyle.empty() ? "light-light" : flow.rightStyle);
      if (!flow.endingStop.empty()) {
        w_.Start("ending");
        w_.Attr("number", flow.endingStop);
        w_.Attr("type", flow.endingDiscontinue ? "discontinue" : "stop");
        w_.End();
      }
      if (flow.backward > 0) {
        w_.Start("repeat");
        w_.Attr("direction", "backward");
        // Two passes are what a repeat means by itself, so only other counts are spelled out.
        if (flow.backward != 2) w_.Attr("times", std::to_string(flow.backward));
        w_.End();
      }
      w_.End();
    }
    w_.End();
  }

  // A measure of rest where the part has no more bars.
  void WritePadding(const Fraction& length, const std::string& number) {
    // Carries rest only. It still moves the running position, as the durations after it are
    // rounded from there.
    w_.Start("measure");
    w_.Attr("number", number);
    WriteMeasureRest(length);
    w_.End();
  }

  // To be called before the first measure is written, with the number of the part's own measures,
  // padding not included. At 0, as for an empty part, nothing is written after the last event.
  void SetLastMeasure(std::size_t n) { lastMeasure_ = n; }

 private:
  struct Lyric {
    int number;
    const SongSyllable* syllable;
    bool afterHyphen;
  };

  std::int64_t Divisions(const Fraction& length) const {
    // Rounded from the measure's start so that rounding never adds up.
    const Fraction end = position_ + length;
    const auto at = [&](const Fraction& f) {
      // A duration is the difference of two rounded positions. Three lengths of 1/12 at 4
      // divisions a quarter lie at 1.33, 2.67 and 4, so they get 1, 2 and 1, together exactly a
      // quarter. Rounding each alone would give 3. The product is formed in double, so large
      // numerators do not overflow.
      return static_cast<std::int64_t>(std::llround(static_cast<double>(f.num) * divisions_ * 4 / f.den));
    };
    return std::max<std::int64_t>(at(end) - at(position_), 0);
  }

  void WriteFirstAttributes() {
    // MusicXML fixes the order of the children: divisions, key, time, clef. Divisions must be
    // known before the first duration.
    w_.Start("attributes");
    w_.Element("divisions", std::to_string(divisions_));
    WriteKey(key_);
    int beats = 4, beatUnit = 4;
    // Of several time changes at the start the last holds; without one the part is in 4/4.
    for (const SongChange& c : part_.changes)
      if (c.event == 0 && c.kind == SongChangeKind::Time) beats = c.beats, beatUnit = c.beatUnit;
    WriteTime(beats, beatUnit);
    w_.Start("clef");
    if (src_.percussion) {
      w_.Element("sign", "percussion");
    } else if (Low()) {
      w_.Element("sign", "F");
      w_.Element("line", "4");
    } else {
      w_.Element("sign", "G");
      w_.Element("line", "2");
    }
    w_.End();
    w_.End();
    // Needed when no tempo stands at the very start, as a reader would otherwise choose its own
    // until the first change. A tempo at position zero is left to the directions of the first
    // event, so it is not written twice.
    if (tempoPart_ && (tempi_.empty() || ChangePosition(*tempi_.front()) > Fraction{})) {
      SongChange plain;  // the tempo a song has when it says none
      plain.kind = SongChangeKind::Tempo;
      WriteTempo(plain);
    }
  }

  // Decides the clef from the median of all sounding keys, each chord note counted. A few very low
  // or high notes therefore do not tip it, and a part without notes gets the treble clef.
  bool Low() const {
    std::vector<int> keys;
    for (const SongEvent& e : part_.events)
      if (e.kind == SongEventKind::Note)
        for (std::uint32_t p = 0; p < e.pitchCount; ++p) keys.push_back(part_.pitches[e.firstPitch + p].key + src_.transpose);
    if (keys.empty()) return false;
    // Only the middle element has to be in place, so no full sort is done; for an even count it is
    // the upper of the two middle keys.
    std::nth_element(keys.begin(), keys.begin() + keys.size() / 2, keys.end());
    return keys[keys.size() / 2] < kLowMedianKey;
  }

  void WriteKey(const KeySpelling& k) {
    w_.Start("key");
    // Percussion keys name instruments, not pitches, so the part shows no sharps or flats.
    w_.Element("fifths", std::to_string(src_.percussion ? 0 : k.fifths));
    w_.Element("mode", k.minor ? "minor" : "major");
    w_.End();
  }

  void WriteTime(int beats, int beatUnit) {
    w_.Start("time");
    w_.Element("beats", std::to_string(beats));
    w_.Element("beat-type", std::to_string(beatUnit));
    w_.End();
  }

  void WriteTempo(const SongChange& c) {
    // A beat of zero counts as a quarter, so that the tempo does not come out as zero.
    const double beat = c.beat.ToDouble() > 0 ? c.beat.ToDouble() : 0.25;
    // The sound element counts quarters whatever the printed beat is: 60 dotted quarters are 60 *
    // 0.375 * 4 = 90. The practice speed goes into both numbers, so at 50 percent the score prints
    // 30 and plays at 45.
    const double quarters = c.beatsPerMinute * beat * 4 * speed_;
    int dots = 0;
    const char* unit = BeatUnit(c.beat, dots);
    w_.Start("direction");
    w_.Attr("placement", "above");
    w_.Start("direction-type");
    w_.Start("metronome");
    w_.Element("beat-unit", unit);
    for (int d = 0; d < dots; ++d) w_.Empty("beat-unit-dot");
    w_.Element("per-minute", Number(c.beatsPerMinute * speed_));
    w_.End();
    w_.End();
    w_.Start("sound");
    w_.Attr("tempo", Number(quarters));
    w_.End();
    w_.End();
  }

  // Writes what the reader sees and, in the sound element, what a player follows. The names link
  // the two ends of a jump: dalsegno has to repeat the value given to segno, and tocoda the one
  // given to coda. Either `sign` or `words` is used, the sign if it is not null.
  void Jump(const char* sign, const char* words, const char* attribute, const char* value) {
    w_.Start("direction");
    w_.Attr("placement", "above");
    w_.Start("direction-type");
    if (sign) {
      w_.Empty(sign);
    } else {
      w_.Element("words", words);
    }
    w_.End();
    w_.Start("sound");
    w_.Attr(attribute, value);
    w_.End();
    w_.End();
  }

  std::string SpanText(const Span& s) const {
    // A span outside the text, or one that runs backwards, gives an empty string.
    if (s.end > src_.text.size() || s.begin > s.end) return {};
    return std::string(src_.text.substr(s.begin, s.end - s.begin));
  }

  // Leaves two elements open for the caller's content; EndDirection closes them.
  void Direction(const char* placement) {
    w_.Start("direction");
    w_.Attr("placement", placement);
    w_.Start("direction-type");
  }
  void EndDirection() {
    w_.End();
    w_.End();
  }

  // The key, time and tempo changes and the marks written before event `e`.
  void WriteDirections(std::uint32_t e, bool atStart) {
    if (!atStart && e > 0) {
      // Of several at one instant the last counts; the key before the time, as MusicXML orders them.
      const SongChange *key = nullptr, *time = nullptr;
      auto [from, to] = changes_.equal_range(e);
      for (auto it = from; it != to; ++it) {
        if (it->second->kind == SongChangeKind::Key) key = it->second;
        if (it->second->kind == SongChangeKind::Time) time = it->second;
      }
      if (key || time) {
        w_.Start("attributes");
        if (key) {
          // Set before the event's notes are written, because their accidentals are chosen from
          // this key.
          key_ = SpellKey(key->tonic + src_.transpose, key->minor);
          WriteKey(key_);
        }
        if (time) WriteTime(time->beats, time->beatUnit);
        w_.End();
      }
    }
    if (tempoPart_ && e < starts_.size()) {
      // The changes up to here; of several at one instant (or within the event before), the last.
      const SongChange* last = nullptr;
      // Compared by position, not by event, since the tempi may come from another part whose event
      // numbers mean nothing here. The index only moves forward, so each change is used up once.
      for (; nextTempo_ < tempi_.size() && ChangePosition(*tempi_[nextTempo_]) <= starts_[e]; ++nextTempo_)
        last = tempi_[nextTempo_];
      if (last) WriteTempo(*last);
    }
    auto [from, to] = marks_.equal_range(e);
    for (auto it = from; it != to; ++it) {
      const SongMark& mark = *it->second;
      switch (mark.kind) {
        case SongMarkKind::Dynamic:
          Direction("below");
          w_.Start("dynamics");
          w_.Empty(DynamicName(mark.value));
          w_.End();
          EndDirection();
          break;
        case SongMarkKind::Crescendo:
        case SongMarkKind::Decrescendo:
        case SongMarkKind::HairpinEnd:
          Direction("below");
          w_.Start("wedge");
          w_.Attr("type", mark.kind == SongMarkKind::Crescendo     ? "crescendo"
                          : mark.kind == SongMarkKind::Decrescendo ? "diminuendo"
                                                                   : "stop");
          w_.End();
          EndDirection();
          break;
        case SongMarkKind::TextAbove:
        case SongMarkKind::TextBelow:
          Direction(mark.kind == SongMarkKind::TextAbove ? "above" : "below");
          w_.Element("words", SpanText(mark.text));
          EndDirection();
          break;
        case SongMarkKind::Rehearsal:
          Direction("above");
          w_.Element("rehearsal", SpanText(mark.text));
          EndDirection();
          break;
        // Articulations and breaths are written with the note itself, and bar styles with the
        // measure.
        default: break;
      }
    }
  }

  // A rest the whole measure long, of no note value.
  void WriteMeasureRest(const Fraction& length) {
    w_.Start("note");
    w_.Start("rest");
    w_.Attr("measure", "yes");
    w_.End();
    w_.Element("duration", std::to_string(Divisions(length)));
    w_.Element("voice", "1");
    w_.End();
    // Moved on only after the duration was taken, as that is measured from this position.
    position_ += length;
  }

  int SoundingKey(const SongEvent& e, const SongPitch& p) const {
    // A percussion key selects an instrument, so transposing it would strike another one.
    return (e.kind == SongEventKind::Beat ? kBeatKey : p.key) + (src_.percussion ? 0 : src_.transpose);
  }

  void WritePitch(int key, const SongPitch* written) {
    if (src_.percussion) {
      // An unpitched note only has a place on the staff; the key that sounds comes from its
      // instrument.
      const Spelling s = PlainSpelling(key, false);
      w_.Start("unpitched");
      w_.Element("display-step", std::string(1, kSteps[s.step]));
      w_.Element("display-octave", std::to_string(s.octave));
      w_.End();
      return;
    }
    // A null `written` means there is no degree to spell from, as for a beat.
    const Spelling s = written ? SpellPitch(*written, key, key_) : PlainSpelling(key, key_.fifths < 0);
    w_.Start("pitch");
    w_.Element("step", std::string(1, kSteps[s.step]));
    if (s.alter != 0) w_.Element("alter", std::to_string(s.alter));
    w_.Element("octave", std::to_string(s.octave));
    w_.End();
  }

  void WriteInstrument(int key) {
    if (!src_.percussion) return;
    w_.Start("instrument");
    // Has to be the same id as the one declared in the part list, such as "P10-K38".
    w_.Attr("id", PartId(src_.row->Index()) + "-K" + std::to_string(key));
    w_.End();
  }

  // Called once before the event's notes and once after them, each time writing the graces of that
  // side. Graces have no duration element and leave the running position alone.
  void WriteGraces(std::uint32_t e, bool after) {
    auto [from, to] = graces_.equal_range(e);
    for (auto it = from; it != to; ++it) {
      const SongGrace& g = *it->second;
      if (g.after != after) continue;
      const SongEvent& event = part_.events[e];
      for (std::uint16_t p = 0; p < g.pitchCount; ++p) {
        const SongPitch& pitch = part_.pitches[g.firstPitch + p];
        const int key = SoundingKey(event, pitch);
        if (key < 1 || key > 127) continue;
        w_.Start("note");
        w_.Start("grace");
        if (after) {
          w_.Attr("steal-time-previous", "25");  // ends its note (the reader takes its share)
        } else {
          w_.Attr("slash", "yes");
        }
        w_.End();
        if (p > 0) w_.Empty("chord");
        WritePitch(key, &pitch);
        WriteInstrument(key);
        w_.Element("voice", "1");
        const std::vector<Piece> pieces = Pieces(g.length, Fraction{1});
        // A grace is a single note, so only the longest value of its length is used.
        w_.Element("type", pieces.front().type);
        for (int d = 0; d < pieces.front().dots; ++d) w_.Empty("dot");
        w_.End();
      }
    }
  }

  // Writes an event as one or more tied note values, each a chord over all its keys. Directions
  // and leading graces come first, trailing graces last.
  void WriteEvent(std::uint32_t e, bool atStart) {
    WriteDirections(e, atStart);
    const SongEvent& event = part_.events[e];
    const Fraction ratio = src_.ratio[e];
    // The ratio turns the sounding length into the written one, and the pieces come back with
    // sounding lengths.
    const std::vector<Piece> pieces = Pieces(event.length * ratio, ratio);
    std::vector<int> keys;
    std::vector<const SongPitch*> written;
    if (event.kind == SongEventKind::Note || event.kind == SongEventKind::Beat) {
      // A beat counts as having at least one key, even when it carries no pitch.
      for (std::uint16_t p = 0; p < std::max<std::uint16_t>(event.pitchCount, event.kind == SongEventKind::Beat ? 1 : 0); ++p) {
        const SongPitch* pitch = p < event.pitchCount ? &part_.pitches[event.firstPitch + p] : nullptr;
        static const SongPitch kNone{};
        const int key = SoundingKey(event, pitch ? *pitch : kNone);
        if (key < 1 || key > 127) continue;  // a key moved out of MIDI does not sound
        keys.push_back(key);
        written.push_back(event.kind == SongEventKind::Beat ? nullptr : pitch);
      }
    }
    WriteGraces(e, false);
    // The tie flag sits on the earlier event, so the stop is found by looking back one. An event
    // left without keys is written as a rest and takes no tie.
    const bool tieIn = e > 0 && part_.events[e - 1].Has(kTieToNext) && !keys.empty();
    const bool tieOut = event.Has(kTieToNext) && !keys.empty();
    const std::uint8_t velocity =
        NoteVelocity(static_cast<std::uint8_t>(rowVelocity_), src_.velocity[e] ? src_.velocity[e] : kDefaultVelocity);
    // A length of 5/8 comes out as a half that starts a tie and an eighth that stops it. Ties from
    // or to neighbouring events join at the first and last piece.
    for (std::size_t pc = 0; pc < pieces.size(); ++pc) {
      const Piece& piece = pieces[pc];
      const bool firstPiece = pc == 0, lastPiece = pc + 1 == pieces.size();
      const std::int64_t duration = Divisions(piece.length);
      // With no keys the loop still runs once, for the rest.
      const std::size_t count = std::max<std::size_t>(keys.size(), 1);
      for (std::size_t k = 0; k < count; ++k) {
        const bool rest = keys.empty();
        w_.Start("note");
        if (!rest) w_.Attr("dynamics", Number(DynamicsOf(velocity)));
        if (k > 0) w_.Empty("chord");
        if (rest) {
          w_.Empty("rest");
        } else {
          WritePitch(keys[k], written[k]);
        }
        w_.Element("duration", std::to_string(duration));
        const bool tieStop = !rest && (!firstPiece || tieIn);
        const bool tieStart = !rest && (!lastPiece || tieOut);
        if (tieStop) Tie("tie", "stop");
        if (tieStart) Tie("tie", "start");
        if (!rest) WriteInstrument(keys[k]);
        w_.Element("voice", "1");
        w_.Element("type", piece.type);
        for (int d = 0; d < piece.dots; ++d) w_.Empty("dot");
        if (ratio != Fraction{1}) {
          w_.Start("time-modification");
          // Nested tuplets are already multiplied into the ratio, so this is the combined one.
          w_.Element("actual-notes", std::to_string(ratio.num));
          w_.Element("normal-notes", std::to_string(ratio.den));
          w_.End();
        }
        WriteNotations(e, event, firstPiece, lastPiece, k == 0, tieStop, tieStart, rest);
        // Once per event: further pieces are tied on, and the other chord notes share the
        // syllable.
        if (firstPiece && k == 0) WriteLyrics(e);
        w_.End();
      }
      // After the whole chord, since its notes all start at the same time.
      position_ += piece.length;
    }
    WriteGraces(e, true);
  }

  // Used for both forms MusicXML asks for: "tie" is what sounds, "tied" inside the notations is
  // what is drawn.
  void Tie(const char* element, const char* type) {
    w_.Start(element);
    w_.Attr("type", type);
    w_.End();
  }

  void WriteNotations(std::uint32_t e, const SongEvent& event, bool firstPiece, bool lastPiece, bool firstKey,
                      bool tieStop, bool tieStart, bool rest) {
    std::vector<std::pair<const char*, bool>> articulations;
    bool breath = false;
    if (firstPiece && firstKey) {
      auto [from, to] = marks_.equal_range(e);
      for (auto it = from; it != to; ++it) {
        if (it->second->kind == SongMarkKind::Articulation) {
          const auto a = ArticulationOf(SpanText(it->second->text));
          if (a.first) articulations.push_back(a);
        }
        breath |= it->second->kind == SongMarkKind::Breath;
      }
    }
    // A slur or tuplet opens on the event's first piece and closes on its last, on one note of the
    // chord only. In other cases an empty range stands in, so the loops below do nothing.
    const auto slurStart = firstPiece && firstKey ? slurStarts_.equal_range(e) : std::make_pair(slurStarts_.end(), slurStarts_.end());
    const auto slurStop = lastPiece && firstKey ? slurStops_.equal_range(e) : std::make_pair(slurStops_.end(), slurStops_.end());
    const auto tupletStart = firstPiece && firstKey ? tupletStarts_.equal_range(e) : std::make_pair(tupletStarts_.end(), tupletStarts_.end());
    const auto tupletStop = lastPiece && firstKey ? tupletStops_.equal_range(e) : std::make_pair(tupletStops_.end(), tupletStops_.end());
    const bool fermata = lastPiece && event.Has(kFermata) && (firstKey || !rest);
    // Not limited to the first key: MusicXML marks an arpeggio on every note of the chord.
    const bool arpeggio = firstPiece && event.Has(kArpeggio) && !rest;
    // Without this a plain note would carry an empty notations element.
    if (!tieStop && !tieStart && slurStart.first == slurStart.second && slurStop.first == slurStop.second &&
        tupletStart.first == tupletStart.second && tupletStop.first == tupletStop.second && !fermata && !arpeggio &&
        articulations.empty() && !breath)
      return;
    w_.Start("notations");
    if (tieStop) Tie("tied", "stop");
    if (tieStart) Tie("tied", "start");
    for (auto it = slurStop.first; it != slurStop.second; ++it) {
      w_.Start("slur");
      w_.Attr("type", "stop");
      w_.Attr("number", std::to_string(it->second));
      w_.End();
    }
    for (auto it = slurStart.first; it != slurStart.second; ++it) {
      w_.Start("slur");
      w_.Attr("type", "start");
      w_.Attr("number", std::to_string(it->second));
      w_.End();
    }
    for (auto it = tupletStart.first; it != tupletStart.second; ++it) {
      w_.Start("tuplet");
      w_.Attr("type", "start");
      w_.Attr("number", std::to_string(it->second.first));
      w_.Attr("bracket", "yes");
      w_.End();
    }
    for (auto it = tupletStop.first; it != tupletStop.second; ++it) {
      w_.Start("tuplet");
      w_.Attr("type", "stop");
      w_.Attr("number", std::to_string(it->second));
      w_.End();
    }
    bool ornaments = false;
    for (const auto& a : articulations) ornaments |= a.second;
    // Ornaments and articulations have separate parents in MusicXML, so the one list is gone
    // through twice, and a parent is written only if it gets a child.
    if (ornaments) {
      w_.Start("ornaments");
      for (const auto& a : articulations)
        if (a.second) w_.Empty(a.first);
      w_.End();
    }
    if (breath || std::any_of(articulations.begin(), articulations.end(), [](const auto& a) { return !a.second; })) {
      w_.Start("articulations");
      for (const auto& a : articulations)
        if (!a.second) w_.Empty(a.first);
      if (breath) w_.Empty("breath-mark");
      w_.End();
    }
    if (fermata) w_.Empty("fermata");
    if (arpeggio) w_.Empty("arpeggiate");
    w_.End();
  }

  void WriteLyrics(std::uint32_t e) {
    auto [from, to] = lyrics_.equal_range(e);
    for (auto it = from; it != to; ++it) {
      const Lyric& l = it->second;
      std::string text = SpanText(l.syllable->text);
      // An underscore within a syllable is shown as a space.
      std::replace(text.begin(), text.end(), '_', ' ');
      const bool hyphen = l.syllable->hyphen;
      w_.Start("lyric");
      w_.Attr("number", std::to_string(l.number));
      // The place in the word follows from the hyphens on both sides: "hal-le-lu" gives begin,
      // middle, end, and a word of one syllable gives single.
      w_.Element("syllabic", hyphen ? (l.afterHyphen ? "middle" : "begin") : (l.afterHyphen ? "end" : "single"));
      w_.Element("text", text);
      if (l.syllable->extender) w_.Empty("extend");
      w_.End();
    }
  }

  MusicXmlWriter& w_;
  const Source& src_;
  const SongPart& part_;
  std::int64_t divisions_;
  int rowVelocity_;
  bool tempoPart_;
  std::vector<const SongChange*> tempi_;
  // The first tempo change not yet passed.
  std::size_t nextTempo_ = 0;
  std::vector<Fraction> starts_;  // per event, and the part's end
  double speed_;
  // The key in force at the point of writing; C major until the part names another.
  KeySpelling key_ = SpellKey(60, false);
  // Whole notes written so far, counted from the part's start and never reset at a bar.
  Fraction position_;
  std::size_t lastMeasure_ = 0;
  bool hasToCoda_ = false, hasFine_ = false;
  std::multimap<std::uint32_t, const SongMark*> marks_;
  std::multimap<std::uint32_t, const SongGrace*> graces_;
  std::multimap<std::uint32_t, const SongChange*> changes_;
  std::multimap<std::uint32_t, Lyric> lyrics_;
  std::multimap<std::uint32_t, int> slurStarts_, slurStops_;
  std::multimap<std::uint32_t, std::pair<int, const SongTuplet*>> tupletStarts_;
  std::multimap<std::uint32_t, int> tupletStops_;
};

// The keys the percussion row strikes, for its instruments.
std::set<int> PercussionKeys(const Source& src) {
  std::set<int> keys;
  for (const SongEvent& e : src.part->events) {
    if (e.kind == SongEventKind::Beat) keys.insert(kBeatKey);
    if (e.kind != SongEventKind::Note) continue;
    for (std::uint16_t p = 0; p < e.pitchCount; ++p) {
      const int key = src.part->pitches[e.firstPitch + p].key;
      if (key >= 1 && key <= 127) keys.insert(key);
    }
  }
  for (const SongGrace& g : src.part->graces)
    for (std::uint16_t p = 0; p < g.pitchCount; ++p) {
      const int key = src.part->pitches[g.firstPitch + p].key;
      if (key >= 1 && key <= 127) keys.insert(key);
    }
  return keys;
}

std::string PartName(const Source& src) {
  if (!src.part->instrument.empty()) return src.part->instrument;
  return src.row->InstrumentName();
}

// The tempo changes of a part as (position, crotchets a minute).
std::vector<std::pair<Fraction, double>> TempoChanges(const SongPart& part) {
  // Tempi are brought to one unit so that they can be compared: 60 dotted crotchets equal 90
  // crotchets.
  std::vector<std::pair<Fraction, double>> tempi;
  for (const SongChange& c : part.changes)
    if (c.kind == SongChangeKind::Tempo) tempi.emplace_back(ChangePosition(c), c.beatsPerMinute * c.beat.ToDouble() * 4);
  return tempi;
}

// The part whose tempo a row's part plays at: its own, or, when it sets no tempo after its
// start, the first part of its score (as PerformSong has it).
const SongPart* TempoLead(const Source& src) {
  for (const SongChange& c : src.part->changes)
    if (c.kind == SongChangeKind::Tempo && c.event > 0) return src.part;
  for (const SongPart& p : src.song->parts)
    if (p.score == src.part->score) return &p;
  return src.part;
}

// How far the part's notes move when it plays at the tempo of `lead` instead of its own.
double TempoDrift(const SongPart& part, const SongPart& lead) {
  // Performs the part twice on its own, once as it is and once with its tempo changes replaced by
  // the lead's, and returns the largest difference between the onsets of matching notes, in
  // milliseconds.
  Song own, led;
  own.parts.push_back(part);
  led.parts.push_back(part);
  std::erase_if(led.parts[0].changes, [](const SongChange& c) { return c.kind == SongChangeKind::Tempo; });
  for (const SongChange& c : lead.changes)
    if (c.kind == SongChangeKind::Tempo) {
      SongChange moved = c;
      // The lead's event numbers do not apply to this part, so the change is moved to the first
      // event starting at or after its position. One that falls within a long note takes effect at
      // the next event, and one past the end gets the number after the last event.
      moved.event = 0;
      for (std::uint32_t e = 0; e < part.events.size(); ++e) {
        const SongBar& bar = part.bars[part.events[e].bar];
        Fraction at = bar.start;
        for (std::uint32_t i = bar.firstEvent; i < e; ++i) at += part.events[i].length;
        if (at >= ChangePosition(c)) {
          moved.event = e;
          break;
        }
        moved.event = e + 1;
      }
      led.parts[0].changes.push_back(moved);
    }
  // The moved changes were appended, so they are sorted back by event; being stable, this keeps
  // the order of changes on the same event.
  std::stable_sort(led.parts[0].changes.begin(), led.parts[0].changes.end(),
                   [](const SongChange& a, const SongChange& b) { return a.event < b.event; });
  const SongPerformance a = PerformSong(own), b = PerformSong(led);
  double drift = 0;
  // Only the tempo differs between the two runs, so notes are compared by index; the double bound
  // covers lists of unequal length.
  for (std::size_t i = 0; i < a.parts[0].notes.size() && i < b.parts[0].notes.size(); ++i)
    drift = std::max(drift, std::abs(a.parts[0].notes[i].onsetMs - b.parts[0].notes[i].onsetMs));
  return drift;
}

}  // namespace

MusicXmlDocument EngraveSongMusicXml(const RowSet& rowSet, const Practice& practice) {
  MusicXmlDocument doc;
  // A deque does not move its elements when one is appended, so the pointers the sources hold stay
  // valid.
  std::deque<Song> classicSongs;  // the classic rows' songs, kept while they are written
  // Several rows can play parts of the same song, which is then performed only once.
  std::map<const Song*, SongPerformance> performances;
  std::vector<Source> sources;
  for (const Row& row : rowSet) {
    const auto& reading = row.Reading();
    if (!reading) continue;
    Source src;
    src.row = &row;
    src.percussion = row.Index() == kPercussionRow;
    src.transpose = src.percussion ? 0 : practice.transpose;
    std::size_t partIndex = 0;
    if (reading->JianpuLy()) {
      src.song = &reading->JianpuLy()->song;
      src.text = reading->JianpuLy()->text;
      partIndex = reading->Part();
    } else {
      classicSongs.push_back(ClassicSong(reading->Written(), reading->Text()));
      src.song = &classicSongs.back();
      src.text = reading->Text();
    }
    if (partIndex >= src.song->parts.size()) continue;  // an empty song
    src.part = &src.song->parts[partIndex];
    const std::size_t events = src.part->events.size();
    src.velocity.assign(events, 0);
    if (reading->JianpuLy()) {
      auto it = performances.find(src.song);
      if (it == performances.end()) it = performances.emplace(src.song, PerformSong(*src.song)).first;
      // The first note of an event that is not a grace sets the velocity; 0 means none has been
      // found yet.
      for (const PerformedNote& n : it->second.parts[partIndex].notes)
        if (n.event < events && src.velocity[n.event] == 0 && !(n.flags & kPerformedGrace)) src.velocity[n.event] = n.velocity;
    } else {
      src.velocity.assign(events, 127);  // a classic note plays at the row's velocity
    }
    src.ratio.assign(events, Fraction{1});
    // Ratios multiply, so a triplet inside a triplet gives 3/2 * 3/2 = 9/4.
    for (const SongTuplet& t : src.part->tuplets)
      for (std::uint32_t e = t.firstEvent; e < t.endEvent && e < events; ++e)
        src.ratio[e] = src.ratio[e] * Fraction{t.actual, t.normal};
    sources.push_back(std::move(src));
  }

  // Divisions: what every written length needs, up to kMaxDivisions (past it, lengths round).
  std::int64_t divisions = 1;
  for (const Source& src : sources) {
    const auto need = [&](const Fraction& whole) {
      // Divisions count parts of a quarter. A length of 1/12 is 1/3 of a quarter and asks for 3,
      // one of 1/16 asks for 4, and together they give 12. A step that would pass the limit is
      // left out and the value so far stays.
      const Fraction quarters = whole * Fraction{4};
      const std::int64_t next = std::lcm(divisions, quarters.den);
      if (next > 0 && next <= kMaxDivisions) divisions = next;
    };
    for (std::size_t e = 0; e < src.part->events.size(); ++e)
      for (const Piece& p : Pieces(src.part->events[e].length * src.ratio[e], src.ratio[e])) need(p.length);
  }

  std::vector<std::vector<Measure>> measures;
  std::size_t measureCount = 1;  // a part holds one measure at least
  for (const Source& src : sources) {
    measures.push_back(MeasuresOf(*src.part));
    // In a partwise score all parts should have the same number of measures, so the longest part
    // sets it for the others.
    measureCount = std::max(measureCount, measures.back().size());
  }

  MusicXmlWriter w;
  w.StartDocument("4.0");
  w.Start("score-partwise");
  w.Attr("version", "4.0");
  // Title and creators come from the first source's song only.
  const Song* headers = sources.empty() ? nullptr : sources.front().song;
  if (headers && !headers->Header("title").empty()) {
    w.Start("work");
    w.Element("work-title", std::string(headers->Header("title")));
    w.End();
  }
  w.Start("identification");
  for (const auto& [header, type] : {std::pair{"composer", "composer"}, std::pair{"poet", "lyricist"},
                                     std::pair{"arranger", "arranger"}}) {
    if (!headers || headers->Header(header).empty()) continue;
    w.Start("creator");
    w.Attr("type", type);
    w.Text(std::string(headers->Header(header)));
    w.End();
  }
  w.Start("encoding");
  w.Element("software", "Tindral");
  w.End();
  w.End();

  w.Start("part-list");
  for (const Source& src : sources) {
    const std::string id = PartId(src.row->Index());
    // Channels are written from 1, so row 9 gets channel 10, the percussion channel of General
    // MIDI.
    const std::string channel = std::to_string(src.row->Index() + 1);
    w.Start("score-part");
    w.Attr("id", id);
    w.Element("part-name", PartName(src));
    if (src.percussion) {
      const std::set<int> keys = PercussionKeys(src);
      for (int key : keys) {
        w.Start("score-instrument");
        w.Attr("id", id + "-K" + std::to_string(key));
        w.Element("instrument-name", "Key " + std::to_string(key));
        w.End();
      }
      // A second loop over the same keys, because MusicXML wants all score-instrument elements
      // before the first midi-instrument.
      for (int key : keys) {
        w.Start("midi-instrument");
        w.Attr("id", id + "-K" + std::to_string(key));
        w.Element("midi-channel", channel);
        w.Element("midi-program", "1");
        // MusicXML counts unpitched keys from 1, so MIDI key 38 is written 39; programs below are
        // shifted in the same way.
        w.Element("midi-unpitched", std::to_string(key + 1));
        w.End();
      }
    } else {
      w.Start("score-instrument");
      w.Attr("id", id + "-I1");
      w.Element("instrument-name", PartName(src));
      w.End();
      w.Start("midi-instrument");
      w.Attr("id", id + "-I1");
      w.Element("midi-channel", channel);
      w.Element("midi-program", std::to_string(ProgramForRow(src.row->Index(), src.row->Instrument()) + 1));
      w.End();
    }
    w.End();
  }
  w.End();

  // The score's tempo: the first row's part's, or, when it sets none after its start, that of
  // the first part of its score, which it follows in playback.
  const SongPart* tempoPart = sources.empty() ? nullptr : TempoLead(sources.front());
  for (std::size_t s = 0; s < sources.size(); ++s) {
    const Source& src = sources[s];
    MusicXmlRowNote note;
    note.row = src.row->Index();
    // The written score has a single tempo line. A row led by another part is reported only if
    // that part's changes differ in value as well, so rows with equal tempi raise no note.
    if (s > 0 && TempoLead(src) != tempoPart && TempoChanges(*TempoLead(src)) != TempoChanges(*tempoPart)) {
      note.otherTempo = true;
      note.largestDriftMs = TempoDrift(*src.part, *tempoPart);
    }
    doc.notes.push_back(note);

    const std::vector<Measure>& ms = measures[s];
    const std::vector<Flow> flow = FlowOf(*src.part, src.text, ms);
    const bool pickup = !ms.empty() && ms.front().pickup;
    // Only the first part is given the tempi, because in MusicXML they hold for the whole score
    // and would be repeated otherwise.
    PartWriter part(w, src, divisions, VelocityForVolume(src.row->Volume()), s == 0 ? tempoPart : nullptr,
                    practice.speedPercent);
    part.SetLastMeasure(ms.size());
    w.Start("part");
    w.Attr("id", PartId(src.row->Index()));
    for (std::size_t m = 0; m < measureCount; ++m) {
      // A part that opens with a pickup numbers it 0, so its first full measure is 1.
      const std::string number = std::to_string(pickup ? m : m + 1);
      if (m < ms.size()) {
        part.WriteMeasure(m, ms[m], flow[m], m == 0, number);
      } else {
        // Padding as long as the first part's measure there, else the last measure's.
        Fraction length = ms.empty() ? Fraction{1} : ms.back().length;
        // The first source that still has a measure at this place sets the length.
        for (std::size_t o = 0; o < measures.size(); ++o)
          if (m < measures[o].size()) {
            length = measures[o][m].length;
            break;
          }
        // An empty part still needs divisions, key, time and clef, which only WriteMeasure writes,
        // so its first measure is made up as a whole-measure rest.
        if (ms.empty() && m == 0) {
          Measure empty{0, 0, length, false, true};
          part.WriteMeasure(0, empty, Flow{}, true, number);
        } else {
          part.WritePadding(length, number);
        }
      }
    }
    w.End();
  }
  w.End();
  doc.text = w.Finish();
  return doc;
}

}  // namespace tindral
