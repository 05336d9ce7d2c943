/*
 * Turns a score read from MusicXML into the text of one jianpu-ly song, with the row and
 * instrument of each song part. ImportJianpuLy plays out repeats and jumps and holds the tempi;
 * Builder then lays all parts on one common grid of measures, groups voices into song parts, cuts
 * each into events and passes the model to WriteJianpuLy. Positions arrive as doubles in quarters,
 * counted by each part for itself, and become exact fractions of a whole note on the grid, so
 * later steps can compare them with ==. The text is read back and played against the model before
 * it is returned.
 */
#include "SongImport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "JlyReader.h"
#include "JlyWriter.h"
#include "MusicXmlImportSteps.h"
#include "Song.h"
#include "SongPerformance.h"

namespace tindral {

namespace {

using namespace xmlimport;

// Rows count from 0 here. With row 9 kept for percussion, melodic voices have 15 rows: 0-8 and
// 10-15.
constexpr int kRows = 16;
constexpr int kPercussion = 9;

// Quarters (a double of the document) as an exact length in whole notes: the nearest fraction
// with a denominator of at most 2^16 * 3^4 * 5 * 7 quarters, which every tuplet editors write gives.
Fraction Whole(double quarters) {
  // This makes 185794560 units to a quarter. A triplet eighth, 0.3333... quarters, rounds to
  // 61931520 units, and over 4 * kDen that is exactly 1/12 of a whole note.
  constexpr std::int64_t kDen = (std::int64_t{1} << 16) * 81 * 5 * 7;
  const auto units = static_cast<std::int64_t>(std::llround(quarters * static_cast<double>(kDen)));
  return Fraction(units, kDen * 4);
}

// Positions are made exact by snapping to the simplest fraction near them.
Fraction Snap(double quarters) {
  // Continued fractions: the first convergent within 1e-6 quarters.
  const double x = std::max(0.0, quarters);
  // h0/k0 is the newest convergent and h1/k1 the one before. For x = 1.3333333 the first pass
  // gives 1/1, too far off; then r is about 3, the second pass gives (3*1+1)/(3*1+0) = 4/3, and
  // Fraction(4, 12) is returned, a third of a whole note.
  std::int64_t h0 = 1, h1 = 0, k0 = 0, k1 = 1;
  double r = x;
  for (int i = 0; i < 40; ++i) {
    const double a = std::floor(r);
    const std::int64_t ai = static_cast<std::int64_t>(a);
    const std::int64_t h2 = ai * h0 + h1, k2 = ai * k0 + k1;
    // Keeps the denominators small; a value that has found no fraction by then is rounded by Whole
    // instead.
    if (k2 > 4000000) break;
    h1 = h0, h0 = h2, k1 = k0, k0 = k2;
    if (std::fabs(static_cast<double>(h0) / static_cast<double>(k0) - x) < 1e-6) return Fraction(h0, k0 * 4);
    // The remainder is about to be divided into 1, so a remainder of practically nothing must end
    // the loop first.
    if (r - a < 1e-12) break;
    r = 1.0 / (r - a);
  }
  return Whole(x);
}

// The note pointers point into the groups held by Builder's voices_, so voices_ must not change
// while items, or maps keyed by these notes, are in use. For a note without ties, `note` and
// `last` are the same.
struct Item {  // one key of a voice from start to end, in whole notes of the song
  Fraction start, end;
  int key = 0;
  const XmlNote* note = nullptr;  // its first note
  const XmlNote* last = nullptr;  // the note it ends with (ties)
};

// `voices` holds indexes into voices_ and is never empty once the source is in sources_: its front
// voice gives the part its name, program, key and time. `meanKey` serves to choose where surplus
// voices go.
struct Source {  // the voices one song part is made of
  std::vector<std::size_t> voices;
  bool percussion = false;
  double meanKey = 60;
};

// Used for one run: the steps fill the members in turn, and later steps read what earlier ones
// left. It keeps references to the score and the findings, so both must outlive it.
class Builder {
 public:
  Builder(const XmlScore& score, Findings& findings, const std::string& source)
      : score_(score), findings_(findings), source_(source) {}

  // The order matters: Grid fills lengths_ and starts_, which At needs for the tempi and all
  // notes; Sources needs voices_; and the part at index 0 must be built first, because the others
  // copy its opening changes. The vectors of the result run parallel, one entry for each song
  // part.
  JlyImport Run(CheckLanguage) {
    Grid();
    Tempi();
    voices_ = VoicesOf(score_, findings_);
    ReportPartsOfRests(score_, voices_, findings_);
    Sources();
    JlyImport out;
    for (std::size_t s = 0; s < sources_.size(); ++s) {
      BuildPart(sources_[s], s);
      const XmlPart& xp = score_.parts[voices_[sources_[s].voices.front()].part];
      out.rows.push_back(rows_[s]);
      out.programs.push_back(sources_[s].percussion ? 0 : xp.program);
      // BuildPart has just appended its part, so back() is the part of this source.
      out.names.push_back(song_.parts.back().instrument);
    }
    if (!score_.title.empty()) song_.headers.push_back({{}, "title", Clean(score_.title)});
    if (!score_.composer.empty()) song_.headers.push_back({{}, "composer", Clean(score_.composer)});
    if (!score_.poet.empty()) song_.headers.push_back({{}, "poet", Clean(score_.poet)});
    out.text = WriteJianpuLy(song_, words_);
    Check(out.text);
    return out;
  }

 private:
  // Keeps a name or header on one line of the text by turning line breaks and tabs into spaces.
  static std::string Clean(std::string s) {
    for (char& c : s) {
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    return s;
  }

  // ---- measures and tempi ------------------------------------------------------------------

  // Every measure starts where the longest part's measure before it ends.
  void Grid() {
    // Takes the longest length found for each measure index. If measure 0 lasts 3 quarters in one
    // part and 4 in another, lengths_[0] is 4 and measure 1 starts at 4 quarters, one whole note,
    // for both. measureStarts must have an entry for each measure of its part.
    std::size_t count = 0;
    for (const XmlPart& p : score_.parts) count = std::max(count, p.measures.size());
    lengths_.assign(count, 0);
    for (const XmlPart& p : score_.parts) {
      for (std::size_t m = 0; m < p.measures.size(); ++m) {
        const double end = m + 1 < p.measureStarts.size() ? p.measureStarts[m + 1] : p.end;
        lengths_[m] = std::max(lengths_[m], end - p.measureStarts[m]);
      }
    }
    starts_.assign(count + 1, Fraction{});
    // The sum is kept in quarters and snapped afresh at each measure, so the rounding of one start
    // is not carried into the next. starts_ gets one entry more than there are measures: the end
    // of the song.
    double at = 0;
    for (std::size_t m = 0; m < count; ++m) {
      starts_[m] = Snap(at);
      at += lengths_[m];
    }
    starts_[count] = Snap(at);
    for (std::size_t p = 0; p < score_.parts.size(); ++p) {
      const XmlPart& part = score_.parts[p];
      for (std::size_t m = 0; m < part.measures.size(); ++m) {
        const double end = m + 1 < part.measureStarts.size() ? part.measureStarts[m + 1] : part.end;
        // A shorter last measure of the score is not reported, nor are measures that a part lacks
        // altogether, since the loop runs over the part's own measures.
        if (end - part.measureStarts[m] < lengths_[m] - kEpsilon && m + 1 < count) {
          findings_.Add(p, m, "a measure shorter than the other parts' is padded with a rest",
                        "小节比其他声部短，已用休止补齐");
        }
      }
    }
  }

  // Where `quarters` of part p's measure m lies in the song.
  Fraction At(std::size_t p, std::size_t m, double quarters) const {
    // The distance into the measure is kept and moved to the grid. If the part's measure starts at
    // 3 quarters but at 1 whole note in the song, a note at 4 quarters is 1 quarter in and lands
    // on 1 + 1/4 = 5/4. The clamp keeps the result inside the measure.
    const XmlPart& part = score_.parts[p];
    if (m >= part.measureStarts.size() || m >= lengths_.size()) return Snap(quarters);
    const double into = std::clamp(quarters - part.measureStarts[m], 0.0, lengths_[m]);
    return starts_[m] + Snap(into);
  }

  // The last tempo at each instant counts, as score editors play it.
  void Tempi() {
    // The stable sort leaves tempi of one instant in document order, so the overwrite below lets
    // the last one win. Positions are exact fractions, which makes == a sound test for the same
    // instant.
    std::vector<std::pair<Fraction, double>> all;
    for (const XmlTempo& t : score_.tempi) all.push_back({At(t.part, t.measure, t.at), t.bpm});
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& t : all) {
      if (!tempi_.empty() && tempi_.back().first == t.first) {
        tempi_.back().second = t.second;
      } else {
        tempi_.push_back(t);
      }
    }
    // From here on tempi_ has an entry at position 0, which Changes relies on when it reads
    // front().
    if (tempi_.empty() || tempi_.front().first > Fraction{}) tempi_.insert(tempi_.begin(), {Fraction{}, kDefaultTempo});
    // Equal neighbours are one tempo.
    std::vector<std::pair<Fraction, double>> kept;
    // Tempi of 100, 100 and 90 become 100 and 90. A repeated tempo would otherwise cut notes in
    // two for nothing, as BuildPart makes a boundary at each entry.
    for (const auto& t : tempi_) {
      if (kept.empty() || std::fabs(kept.back().second - t.second) > 1e-9) kept.push_back(t);
    }
    tempi_ = kept;
  }

  // ---- parts and rows ----------------------------------------------------------------------

  void Sources() {
    // Voices with depth 0 hold only rests and get no row. All percussion voices share one source,
    // whatever part they come from, while each melodic voice starts with a source of its own.
    Source percussion;
    percussion.percussion = true;
    std::vector<Source> melodic;
    for (std::size_t v = 0; v < voices_.size(); ++v) {
      if (voices_[v].depth == 0) continue;
      if (score_.parts[voices_[v].part].percussion) {
        percussion.voices.push_back(v);
        continue;
      }
      Source s;
      s.voices.push_back(v);
      double sum = 0, n = 0;
      for (const Group& g : voices_[v].groups) {
        for (const XmlNote& note : g.notes) sum += note.key, ++n;
      }
      // The plain average of the keys, not weighted by length: 60, 64 and 67 give about 63.7.
      s.meanKey = n > 0 ? sum / n : 60;
      melodic.push_back(s);
    }
    const std::size_t room = kRows - 1;
    if (melodic.size() > room) {
      // With 17 melodic voices, the last two are folded into the first 15, each into the source
      // with the nearest mean key; on a tie the lower index wins. The means are not updated as
      // voices are added. A source that takes in a voice no longer counts as single in BuildPart,
      // so its tuplets, lyrics, slurs, fermatas and graces are not written.
      const std::size_t folded = melodic.size() - room;
      for (std::size_t k = room; k < melodic.size(); ++k) {
        std::size_t best = 0;
        for (std::size_t j = 1; j < room; ++j) {
          if (std::fabs(melodic[j].meanKey - melodic[k].meanKey) < std::fabs(melodic[best].meanKey - melodic[k].meanKey))
            best = j;
        }
        for (const std::size_t v : melodic[k].voices) melodic[best].voices.push_back(v);
      }
      melodic.resize(room);
      findings_.Add(0, 0,
                    std::to_string(folded) + " voices more than the rows hold are played as chords in the parts nearest in pitch",
                    std::to_string(folded) + " 个声部超出了行数，已作为和弦并入音高最接近的声部");
    }
    int row = 0;
    for (Source& s : melodic) {
      // Steps over the percussion row: the ninth melodic source gets row 8 and the tenth row 10.
      // rows_ and sources_ are filled together and share their indexes.
      if (row == kPercussion) ++row;
      sources_.push_back(s);
      rows_.push_back(row++);
    }
    if (!percussion.voices.empty()) {
      if (percussion.voices.size() > 1) {
        std::set<std::size_t> parts;
        for (const std::size_t v : percussion.voices) parts.insert(voices_[v].part);
        if (parts.size() > 1) {
          findings_.Add(*parts.begin(), 0, std::to_string(parts.size()) + " percussion parts are played together on row 10",
                        std::to_string(parts.size()) + " 个打击乐声部合在第 10 行演奏");
        }
      }
      // Percussion comes after the melodic sources, so it is the leading part only when there are
      // no others.
      sources_.push_back(percussion);
      rows_.push_back(kPercussion);
    }
  }

  // The keys of a source's voices as items: ties joined, each note to the next group of its voice.
  std::vector<Item> Items(const Source& s) const {
    // Ties refer to items by index, not by pointer, because the vector moves its elements as it
    // grows.
    std::vector<Item> items;
    for (const std::size_t v : s.voices) {
      const Voice& voice = voices_[v];
      std::map<int, std::size_t> tied;  // key -> item waiting for its tie
      for (std::size_t i = 0; i < voice.groups.size(); ++i) {
        const Group& g = voice.groups[i];
        const Fraction start = At(voice.part, g.measure, g.start);
        std::map<int, std::size_t> nextTied;
        for (const XmlNote& n : g.notes) {
          double endQ = g.start + n.length;
          // A voice goes on at its next group, so a chord note is cut there: one of 2 quarters at
          // 0 ends at 1 if the next group starts at 1.
          if (i + 1 < voice.groups.size()) endQ = std::min(endQ, voice.groups[i + 1].start);
          // The end lies in this measure or a later one: measured from this measure's start.
          const Fraction end = EndAt(voice.part, g.measure, endQ);
          // Notes without length on the grid are dropped, so each item has end > start, which the
          // slicing counts on.
          if (!(end > start)) continue;
          const auto t = tied.find(n.key);
          // A tie needs the same key and an end exactly at this start. Key 60 from 3/4 to 1, tied
          // over the bar line to 60 from 1 to 5/4, becomes one item from 3/4 to 5/4: `note` stays
          // the first note and `last` moves to the second.
          if (t != tied.end() && items[t->second].end == start) {
            items[t->second].end = end;
            items[t->second].last = &n;
            if (n.tieStart) nextTied[n.key] = t->second;
            continue;
          }
          items.push_back({start, end, n.key, &n, &n});
          if (n.tieStart) nextTied[n.key] = items.size() - 1;
        }
        // Replaces the waiting ties rather than adding to them, so a tie reaches no further than
        // the next group, and a rest between ends it.
        tied = std::move(nextTied);
      }
    }
    return items;
  }

  // Looks for the measure the end falls in, since a note may last over a bar line and the grid may
  // have moved the later measure. An end within kEpsilon of a bar line counts as the start of the
  // next measure.
  Fraction EndAt(std::size_t p, std::size_t m, double quarters) const {
    const XmlPart& part = score_.parts[p];
    std::size_t k = m;
    while (k + 1 < part.measureStarts.size() && part.measureStarts[k + 1] <= quarters + kEpsilon) ++k;
    return At(p, k, quarters);
  }

  // Cuts the source's time at each boundary and makes one event of each slice, a chord or a rest,
  // so the events follow one another without gaps from 0 to the end of the song. Changes, Dynamics
  // and the other steps come after the loop because they look events up by their start.
  void BuildPart(const Source& s, std::size_t index) {
    SongPart& part = song_.parts.emplace_back();
    const std::size_t first = voices_[s.voices.front()].part;
    const XmlPart& xp = score_.parts[first];
    part.instrument = Clean(s.percussion ? (xp.name.empty() ? "Drums" : xp.name) : xp.name);
    if (voices_[s.voices.front()].name != "1" && !s.percussion && s.voices.size() == 1) {
      // A second voice of a staff is a part of its own: named after its voice.
      bool firstOfPart = FirstVoiceOfPart(voices_, s.voices.front());
      if (!firstOfPart) part.instrument += " " + voices_[s.voices.front()].name;
    }
    const std::vector<Item> items = Items(s);
    // Every boundary: the items', the measures', the tempi's.
    std::vector<Fraction> cuts(starts_.begin(), starts_.end());
    // Take keys 72 from 0 to 1/2 and 64 from 0 to 1/4 in a measure of one whole note. The cuts are
    // 0, 1/4, 1/2 and 1, and the events are a chord of both, 72 alone tied on from it, and a rest.
    for (const Item& it : items) cuts.push_back(it.start), cuts.push_back(it.end);
    // Tempi cut every part, not just the first one, so a tempo change always falls on the start of
    // an event; a note held through it is split and tied.
    for (const auto& t : tempi_) cuts.push_back(t.first);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    while (!cuts.empty() && cuts.back() > starts_.back()) cuts.pop_back();
    // Sounding items per slice, by a sweep.
    std::vector<std::size_t> order(items.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return items[a].start < items[b].start; });
    std::vector<std::size_t> active;
    std::size_t next = 0, measure = 0;
    std::vector<std::size_t> previous;
    const bool single = s.voices.size() == 1 && !s.percussion;
    std::map<const XmlNote*, std::uint32_t> eventOf;  // a voice's note -> its first event
    std::vector<std::uint32_t> lastEventOf(items.size(), kNoEvent);
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
      const Fraction a = cuts[c], b = cuts[c + 1];
      // Closes the finished measures before the event is made, so that part.bars.size() is the
      // index its own bar will get. The loop, not a single test, also passes measures of no
      // length.
      while (measure + 1 < starts_.size() && starts_[measure + 1] <= a) {
        CloseBar(part, measure);
        ++measure;
      }
      // Ends are exclusive: an item that ends at `a` does not sound in the slice that begins
      // there. The order vector is sorted by start, so `next` only moves forward.
      active.erase(std::remove_if(active.begin(), active.end(), [&](std::size_t k) { return items[k].end <= a; }),
                   active.end());
      while (next < order.size() && items[order[next]].start <= a) {
        if (items[order[next]].end > a) active.push_back(order[next]);
        ++next;
      }
      SongEvent ev;
      ev.length = b - a;
      ev.bar = static_cast<std::uint32_t>(part.bars.size());
      ev.firstPitch = static_cast<std::uint32_t>(part.pitches.size());
      std::vector<std::size_t> sounding = active;
      // Pitches go highest first, and a key that two voices hold at once is written a single time;
      // beyond 32 keys the lowest are left out.
      std::sort(sounding.begin(), sounding.end(), [&](std::size_t x, std::size_t y) { return items[x].key > items[y].key; });
      sounding.erase(std::unique(sounding.begin(), sounding.end(),
                                 [&](std::size_t x, std::size_t y) { return items[x].key == items[y].key; }),
                     sounding.end());
      if (sounding.size() > 32) sounding.resize(32);
      const auto e = static_cast<std::uint32_t>(part.events.size());
      if (sounding.empty()) {
        ev.kind = SongEventKind::Rest;
      } else {
        ev.kind = SongEventKind::Note;
        for (const std::size_t k : sounding) {
          SongPitch p;
          p.degree = 0;  // spelled from the key by the writer
          p.key = static_cast<std::uint8_t>(std::clamp(items[k].key, 0, 127));
          part.pitches.push_back(p);
          // An item has its event here only if it begins with this slice; later slices of a held
          // note just move lastEventOf on. An item dropped as a duplicate gets no entry, or keeps
          // kNoEvent if it never sounds.
          if (items[k].start == a && !eventOf.contains(items[k].note)) eventOf[items[k].note] = e;
          lastEventOf[k] = e;
        }
        ev.pitchCount = static_cast<std::uint16_t>(sounding.size());
        // Tied on from the slice before when every key it shares goes on.
        if (!part.events.empty() && part.events.back().kind == SongEventKind::Note) {
          bool shares = false, restrikes = false;
          // The tie flag belongs to the whole event, so one key struck again rules it out. If 72
          // is held while 60 ends and a new 60 begins, `shares` is true through 72 but `restrikes`
          // through 60, and no tie is set.
          for (const std::size_t k : sounding) {
            const bool before = std::find(previous.begin(), previous.end(), k) != previous.end();
            shares = shares || before;
            for (const std::size_t q : previous) restrikes = restrikes || (items[q].key == items[k].key && q != k);
          }
          if (shares && !restrikes) part.events.back().flags |= kTieToNext;
        }
      }
      part.events.push_back(ev);
      previous = sounding;
      if (sounding.empty()) previous.clear();
    }
    // The loop closes a bar only when a later slice begins, so the last measure is still open
    // here.
    while (measure + 1 < starts_.size()) {
      CloseBar(part, measure);
      ++measure;
    }
    Changes(part, first, index == 0);
    Dynamics(part, s);
    // These steps follow the notes of one voice. Graces must be the last: it adds its pitches
    // behind those of the events, whose firstPitch indexes thus stay valid.
    if (single) {
      Tuplets(part, items, lastEventOf);
      Marks(part, items, eventOf, lastEventOf);
      Graces(part, s, eventOf);
    }
  }

  void CloseBar(SongPart& part, std::size_t measure) {
    SongBar bar;
    bar.line = {0, 1};
    // Bars join without gaps, each starting at the event where the last one ended. A measure
    // without events, that is one of no length, gets no bar, so a bar's index can be lower than
    // its measure's.
    bar.firstEvent = part.bars.empty() ? 0 : part.bars.back().endEvent;
    bar.endEvent = static_cast<std::uint32_t>(part.events.size());
    bar.start = starts_[measure];
    bar.filled = starts_[measure + 1] - starts_[measure];
    bar.metre = bar.filled;
    if (bar.endEvent > bar.firstEvent) part.bars.push_back(bar);
  }

  // The event that starts at `at`, or the first after it (the part's count when none).
  static std::uint32_t EventAt(const SongPart& part, const std::vector<Fraction>& starts, const Fraction& at) {
    // Needs the starts in rising order. With starts 0, 1/4 and 1/2, a position of 1/3 gives event
    // 2: what falls inside an event moves on to the next.
    const auto it = std::lower_bound(starts.begin(), starts.end(), at);
    return static_cast<std::uint32_t>(it - starts.begin());
  }

  static std::vector<Fraction> Starts(const SongPart& part) {
    std::vector<Fraction> s(part.events.size());
    // The sum of the lengths is the position in the song because rests are events too and the
    // first event starts at 0.
    Fraction pos;
    for (std::size_t e = 0; e < part.events.size(); ++e) {
      s[e] = pos;
      pos += part.events[e].length;
    }
    return s;
  }

  // Key, time and tempo: where they start and change. Tempi only in the first part: the others
  // follow it by position.
  void Changes(SongPart& part, std::size_t p, bool leader) {
    const XmlPart& xp = score_.parts[p];
    const std::vector<Fraction> starts = Starts(part);
    auto key = [&](const XmlKey& k, std::uint32_t e, const Fraction& at) {
      SongChange c;
      c.kind = SongChangeKind::Key;
      // A fifth is 7 semitones. Three flats give -21, which is 3 modulo 12, so the tonic is 63, E
      // flat; one sharp gives 7 and so 55, the G below middle C. Tonics stay within 55-66. A minor
      // key keeps the tonic of its relative major, with only the flag set.
      const int pc = ((k.fifths * 7) % 12 + 12) % 12;
      c.tonic = static_cast<std::uint8_t>(pc <= 6 ? 60 + pc : 48 + pc);
      c.minor = k.minor;
      c.event = e;
      c.position = at;
      return c;
    };
    SongChange startKey = key(xp.keys.empty() ? XmlKey{} : xp.keys.front(), 0, {});
    // A first key that comes after measure 0 must not be applied from the start: the part opens in
    // the default key, and the loop below adds the other.
    if (!xp.keys.empty() && xp.keys.front().measure > 0) startKey = key(XmlKey{}, 0, {});
    SongChange time;
    time.kind = SongChangeKind::Time;
    if (!xp.times.empty() && xp.times.front().measure == 0) {
      time.beats = xp.times.front().beats;
      time.beatUnit = xp.times.front().beatType;
    }
    if (!lengths_.empty()) {
      const Fraction bar(time.beats, time.beatUnit), first = starts_[1] - starts_[0];
      // In 4/4 with a first measure of one quarter, 1/4 < 1 makes the pickup 1/4. A score of a
      // single short measure has no pickup.
      if (first < bar && lengths_.size() > 1) time.pickup = first;
    }
    SongChange tempo;
    tempo.kind = SongChangeKind::Tempo;
    tempo.beatsPerMinute = std::clamp(tempi_.front().second, kMinTempo, kMaxTempo);
    // The leader's opening is stored for the parts that follow. Those repeat it and then add their
    // own key or time where it differs, so the later entry is the one that holds for them.
    if (leader) {
      part.changes = {startKey, time, tempo};
      startKey_ = startKey, time_ = time, tempo_ = tempo;
    } else {
      part.changes = {startKey_, time_, tempo_};
      if (startKey.tonic != startKey_.tonic || startKey.minor != startKey_.minor) part.changes.push_back(startKey);
      if (time.beats != time_.beats || time.beatUnit != time_.beatUnit) part.changes.push_back(time);
    }
    std::vector<SongChange> later;
    for (const XmlKey& k : xp.keys) {
      // What stands in measure 0 was dealt with above, and a measure past the grid has no
      // position.
      if (k.measure == 0 || k.measure >= starts_.size()) continue;
      const std::uint32_t e = EventAt(part, starts, starts_[k.measure]);
      later.push_back(key(k, e, starts_[k.measure]));
    }
    for (const XmlTime& t : xp.times) {
      if (t.measure == 0 || t.measure >= starts_.size()) continue;
      SongChange c;
      c.kind = SongChangeKind::Time;
      c.beats = t.beats;
      c.beatUnit = t.beatType;
      c.position = starts_[t.measure];
      c.event = EventAt(part, starts, c.position);
      later.push_back(c);
    }
    if (leader) {
      // Starts at 1 because tempi_[0] is already the opening tempo.
      for (std::size_t k = 1; k < tempi_.size(); ++k) {
        SongChange c;
        c.kind = SongChangeKind::Tempo;
        c.beatsPerMinute = std::clamp(tempi_[k].second, kMinTempo, kMaxTempo);
        c.position = tempi_[k].first;
        c.event = EventAt(part, starts, c.position);
        later.push_back(c);
      }
    }
    // At one event the stable sort keeps the order of the loops above: key, then time, then tempo.
    std::stable_sort(later.begin(), later.end(), [](const SongChange& a, const SongChange& b) { return a.event < b.event; });
    for (SongChange& c : later) {
      // The key and tempo a change carries along: what the reader's later tokens leave as they were.
      part.changes.push_back(c);
    }
  }

  void Dynamics(SongPart& part, const Source& s) {
    std::set<std::size_t> parts;
    // Dynamics belong to a part, so a source folded together from several parts gets none. Voices
    // of the same part each get all of its dynamics.
    for (const std::size_t v : s.voices) parts.insert(voices_[v].part);
    if (parts.size() != 1) return;
    const std::size_t p = *parts.begin();
    const std::vector<Fraction> starts = Starts(part);
    static const std::map<std::string, SongDynamic> kWords{
        {"ppp", SongDynamic::ppp}, {"pp", SongDynamic::pp},   {"p", SongDynamic::p},     {"mp", SongDynamic::mp},
        {"mf", SongDynamic::mf},   {"f", SongDynamic::f},     {"ff", SongDynamic::ff},   {"fff", SongDynamic::fff},
        {"sf", SongDynamic::sf},   {"sfz", SongDynamic::sfz}, {"fz", SongDynamic::sfz},  {"sffz", SongDynamic::sfz},
        {"rfz", SongDynamic::sfz}, {"fp", SongDynamic::fp},   {"sfp", SongDynamic::sfp}, {"pppp", SongDynamic::ppp},
        {"ffff", SongDynamic::fff}};
    for (const XmlDynamic& d : score_.parts[p].dynamics) {
      // Dynamics make no cuts, so one in the middle of an event goes to the next event, and one
      // after the last start is dropped.
      const std::uint32_t e = EventAt(part, starts, At(p, d.measure, d.at));
      if (e >= part.events.size()) continue;
      SongMark m;
      m.event = e;
      if (d.word == "<") {
        m.kind = SongMarkKind::Crescendo;
      } else if (d.word == ">") {
        m.kind = SongMarkKind::Decrescendo;
      } else if (d.word == "!") {
        m.kind = SongMarkKind::HairpinEnd;
      } else {
        const auto w = kWords.find(d.word);
        // A word outside the table is skipped without a finding.
        if (w == kWords.end()) continue;
        m.kind = SongMarkKind::Dynamic;
        m.value = static_cast<std::uint8_t>(w->second);
      }
      part.marks.push_back(m);
    }
    std::stable_sort(part.marks.begin(), part.marks.end(), [](const SongMark& a, const SongMark& b) { return a.event < b.event; });
  }

  // Runs of a voice's tuplet notes of one ratio, within a measure.
  void Tuplets(SongPart& part, const std::vector<Item>& items, const std::vector<std::uint32_t>&) {
    // One ratio for each event, with {0, 0} for none. A tied item gives all its events the ratio
    // of its first note.
    std::vector<std::pair<int, int>> ratio(part.events.size(), {0, 0});
    const std::vector<Fraction> starts = Starts(part);
    for (const Item& it : items) {
      if (!it.note || it.note->tupletActual < 2 || it.note->tupletNormal < 1) continue;
      const std::uint32_t a = EventAt(part, starts, it.start), b = EventAt(part, starts, it.end);
      for (std::uint32_t e = a; e < b && e < ratio.size(); ++e) ratio[e] = {it.note->tupletActual, it.note->tupletNormal};
    }
    // Rests between tuplet notes of one ratio belong to the run.
    for (std::size_t e = 1; e + 1 < ratio.size(); ++e) {
      // Rests have no item and so no ratio yet. One rest event between two 3:2 notes gets 3:2; two
      // rest events in a row fail the test and end the run.
      if (ratio[e].first == 0 && part.events[e].kind == SongEventKind::Rest && ratio[e - 1] == ratio[e + 1])
        ratio[e] = ratio[e - 1];
    }
    std::size_t e = 0;
    while (e < ratio.size()) {
      if (ratio[e].first == 0) {
        ++e;
        continue;
      }
      std::size_t f = e;
      while (f < ratio.size() && ratio[f] == ratio[e] && part.events[f].bar == part.events[e].bar) ++f;
      // endEvent is exclusive. Six triplet eighths in a row in one bar make one tuplet from event
      // 0 to 6 with 3 in place of 2, not two groups of three.
      SongTuplet t;
      t.firstEvent = static_cast<std::uint32_t>(e);
      t.endEvent = static_cast<std::uint32_t>(f);
      t.actual = ratio[e].first;
      t.normal = ratio[e].second;
      part.tuplets.push_back(t);
      e = f;
    }
  }

  // Words, slurs and fermatas of a voice.
  void Marks(SongPart& part, const std::vector<Item>& items, const std::map<const XmlNote*, std::uint32_t>& eventOf,
             const std::vector<std::uint32_t>& lastEventOf) {
    // The first note of each chord carries the words and slurs of the chord.
    std::map<std::uint32_t, const XmlNote*> noteAt;
    for (const auto& [note, e] : eventOf) {
      if (!noteAt.contains(e) || note->key > noteAt[e]->key) noteAt[e] = note;
    }
    std::map<std::uint32_t, std::vector<const XmlNote*>> allAt;
    // Grouped by event in a sorted map, so the loops below meet the chords in the order they are
    // played.
    for (const auto& [note, e] : eventOf) allAt[e].push_back(note);
    for (std::size_t k = 0; k < items.size(); ++k) {
      // The fermata is read from the last tied note and set on the last event of the item, so a
      // note held over a bar line carries it at its end.
      if (items[k].last && items[k].last->fermata && lastEventOf[k] != kNoEvent) part.events[lastEventOf[k]].flags |= kFermata;
    }
    // Slurs: opened at a start, closed at a stop, nested.
    std::vector<std::uint32_t> open;
    std::set<std::uint32_t> worded;
    for (const auto& [e, notes] : allAt) {
      for (const XmlNote* n : notes) {
        if (!n->lyrics.empty()) worded.insert(e);
      }
    }
    for (const auto& [e, notes] : allAt) {
      bool start = false, stop = false;
      for (const XmlNote* n : notes) start = start || n->slurStart, stop = stop || n->slurStop;
      // The stop is handled before the start, so a note may end one slur and begin the next: 0-2
      // and then 2-4. A start that never meets its stop stays in `open` and gives no slur.
      if (stop && !open.empty()) {
        const std::uint32_t from = open.back();
        open.pop_back();
        // A slur over words would take them from its notes: left out.
        const bool words = worded.lower_bound(from + 1) != worded.end() && *worded.lower_bound(from + 1) <= e;
        if (e > from && !words) part.slurs.push_back({{}, {}, from, e});
      }
      if (start) open.push_back(e);
    }
    std::sort(part.slurs.begin(), part.slurs.end(), [](const SongSlur& a, const SongSlur& b) { return a.firstEvent < b.firstEvent; });
    // Flags as the reader gives them: inside a slur after its first note.
    std::vector<SongSlur> kept;
    std::uint32_t reach = 0;
    for (const SongSlur& s : part.slurs) {
      // A slur that begins before the last kept one has ended is dropped, even if it lies wholly
      // inside; one that begins on the last event of the kept one stays.
      if (s.firstEvent < reach) continue;  // overlapping: the text nests slurs only
      kept.push_back(s);
      reach = s.lastEvent;
      part.events[s.firstEvent].flags |= kSlurStart;
      part.events[s.lastEvent].flags |= kSlurEnd;
      for (std::uint32_t e = s.firstEvent + 1; e <= s.lastEvent; ++e) part.events[e].flags |= kSlurred;
    }
    part.slurs = kept;
    // Verses.
    std::map<int, std::size_t> verseIndex;
    for (const auto& [e, notes] : allAt) {
      for (const XmlNote* n : notes) {
        for (const XmlLyric& l : n->lyrics) {
          if (!verseIndex.contains(l.verse)) {
            // The map holds indexes into part.verses, so the verses may be sorted by number only
            // after all syllables are in.
            verseIndex[l.verse] = part.verses.size();
            part.verses.emplace_back();
            part.verses.back().number = l.verse;
          }
          SongVerse& v = part.verses[verseIndex[l.verse]];
          // A chord gives each verse one syllable: the first found at the event is kept.
          if (!v.syllables.empty() && v.syllables.back().event == e) continue;
          SongSyllable syl;
          // The text of all parts collects in words_, and a syllable keeps its start and end
          // offsets in it, which hold good while the string grows. WriteJianpuLy needs the same
          // string to resolve them.
          const std::size_t b = words_.size();
          words_ += l.text;
          syl.text = {b, words_.size()};
          syl.event = e;
          syl.hyphen = l.hyphen;
          syl.extender = l.extend && !l.hyphen;
          v.syllables.push_back(syl);
        }
      }
    }
    std::sort(part.verses.begin(), part.verses.end(), [](const SongVerse& a, const SongVerse& b) { return a.number < b.number; });
    // One verse is written without its number.
    if (part.verses.size() == 1 && part.verses[0].number == 1) part.verses[0].number = 0;
  }

  // Puts each grace of this voice on a note event. A grace before a note must stand exactly where
  // the event starts; graces that find no such event, or a rest, are dropped.
  void Graces(SongPart& part, const Source& s, const std::map<const XmlNote*, std::uint32_t>&) {
    const Voice& voice = voices_[s.voices.front()];
    const std::vector<Fraction> starts = Starts(part);
    for (const XmlGrace& g : score_.parts[voice.part].graces) {
      if (g.voice != voice.name) continue;
      const Fraction at = At(voice.part, g.measure, g.at);
      std::uint32_t e = EventAt(part, starts, at);
      if (g.after) {  // on the note that ends there
        // For a note from 0 to 1/4 and a grace after it at 1/4, EventAt gives the event that
        // follows; stepping back one finds the note, provided it ends exactly there.
        if (e == 0 || !(starts[e - 1] + part.events[e - 1].length == at)) continue;
        --e;
      }
      if (e >= part.events.size() || !(g.after || starts[e] == at) || part.events[e].kind != SongEventKind::Note) continue;
      SongPitch p;
      p.degree = 0;
      p.key = static_cast<std::uint8_t>(std::clamp(g.key, 0, 127));
      // A further note of a grace chord extends the last grace, which is possible only while that
      // grace's pitches are the last in part.pitches, since a grace names its pitches by first
      // index and count.
      if (g.chord && !part.graces.empty() && part.graces.back().event == e && part.graces.back().after == g.after &&
          part.graces.back().firstPitch + part.graces.back().pitchCount == part.pitches.size()) {
        part.pitches.push_back(p);
        ++part.graces.back().pitchCount;
        continue;
      }
      SongGrace sg;
      sg.event = e;
      sg.firstPitch = static_cast<std::uint32_t>(part.pitches.size());
      sg.pitchCount = 1;
      sg.length = Whole(g.length);
      sg.after = g.after;
      part.pitches.push_back(p);
      part.graces.push_back(sg);
    }
  }

  // The text must read back as the model plays.
  void Check(const std::string& text) {
    // Compares the number of parts and notes, the keys, and the onsets to within half a
    // millisecond; note lengths are not compared. A difference adds a finding, and the text is
    // still returned.
    const SongReading back = ReadJianpuLy(text);
    const SongPerformance want = PerformSong(song_), got = PerformSong(back.song);
    bool same = want.parts.size() == got.parts.size();
    for (std::size_t p = 0; same && p < want.parts.size(); ++p) {
      same = want.parts[p].notes.size() == got.parts[p].notes.size();
      for (std::size_t k = 0; same && k < want.parts[p].notes.size(); ++k) {
        same = want.parts[p].notes[k].key == got.parts[p].notes[k].key &&
               std::fabs(want.parts[p].notes[k].onsetMs - got.parts[p].notes[k].onsetMs) < 0.5;
      }
    }
    if (!same) {
      findings_.Add(0, 0, "internal: the jianpu-ly text plays otherwise than the score read",
                    "内部错误：写出的 jianpu-ly 文本与读入的乐谱演奏不同");
    }
  }

  const XmlScore& score_;
  Findings& findings_;
  const std::string& source_;
  std::vector<double> lengths_;   // quarters, per measure
  std::vector<Fraction> starts_;  // whole notes, per measure and the end
  std::vector<std::pair<Fraction, double>> tempi_;  // (position, quarters a minute)
  std::vector<Voice> voices_;
  std::vector<Source> sources_;
  std::vector<int> rows_;
  Song song_;
  std::string words_;
  SongChange startKey_, time_, tempo_;
};

}  // namespace

// The grid, findings and parts are all worked out on the played score, in which a repeated measure
// stands as often as it is played. Findings keeps a reference to that local score, so `score` must
// live until Lines() has run.
JlyImport ImportJianpuLy(const XmlScore& written, const std::string& source, CheckLanguage language) {
  const PlayOrder order = PlayOrderOf(written);
  XmlScore score = order.measures.empty() ? written : PlayedOut(written, order);
  score.title = written.title;
  score.composer = written.composer;
  score.poet = written.poet;
  Findings findings(score, source, language);
  ReportPlayOrder(written, order, findings);
  // Must come before Builder, which reads the tempi from the score.
  HoldTempi(score.tempi, findings);
  JlyImport out = Builder(score, findings, source).Run(language);
  // Taken last, so that findings added during Run are among the lines.
  out.findings = findings.Lines();
  return out;
}

}  // namespace tindral
