#include "MusicXmlImport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "OutputFile.h"
#include "PlayRules.h"
#include "MidiMessage.h"
#include "TMusicBook.h"

namespace tindral {

namespace {

constexpr double kEpsilon = 1e-9;  // quarters: positions that are one and the same
constexpr double kDefaultTempo = 120;
constexpr double kReportMs = 1.0;  // onsets further than this from the score's are reported
constexpr std::size_t kMaxNameBytes = 100;
constexpr int kBarsPerLine = 4;

const char* const kKeyNames[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                 "G",  "D",  "A",  "E",  "B",  "F#", "C#"};

std::string Format(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// ---- Lengths: which signs give which milliseconds, as the reader itself works them out -----

class LengthSigns {
 public:
  // Reads every string of up to kDepth signs - . + after a digit through the reader.
  explicit LengthSigns(const std::string& tempoLine) {
    std::vector<std::string> strings = {""};
    for (std::size_t from = 0; from < strings.size(); ++from) {
      if (strings[from].size() == kDepth) continue;
      for (char sign : {'-', '.', '+'}) strings.push_back(strings[from] + sign);
    }
    std::string text = "1=C\n" + tempoLine + "\n";
    for (const std::string& s : strings) text += "1" + s + " ";
    TMusicBook book;
    book.LoadText(text);
    beatMs_ = book.beatMs;
    for (std::size_t i = 0; i < strings.size() && i < book.Melody.size(); ++i)
      if (book.Melody[i].dur > 0) bases_.push_back({strings[i], book.Melody[i].dur});
  }

  std::int32_t beatMs() const { return beatMs_; }

  // The signs whose length comes nearest `ms`: a short string, then beats added by "+".
  // Lengths within `closeMs` of it are all as good, and the plainest signs win among them.
  std::pair<std::string, std::int64_t> Nearest(double ms, double closeMs) const {
    bool found = false;
    std::string best;
    std::int64_t bestMs = 0;
    double bestError = 0;
    std::size_t bestSize = 0;
    for (const auto& [signs, value] : bases_) {
      std::int64_t beats = 0;
      if (beatMs_ > 0 && ms > value) beats = std::llround((ms - value) / beatMs_);
      const std::int64_t length = value + beats * beatMs_;
      const double error = std::max(std::abs(static_cast<double>(length) - ms), closeMs);
      // Plain writing first: halvings, then dots, then added beats ("--." "-.+").
      const std::size_t plain = signs.find_first_not_of('-');
      const bool canonical =
          signs.find_first_not_of('.', plain == std::string::npos ? signs.size() : plain) ==
              std::string::npos ||
          signs.find_first_not_of("-.") == std::string::npos;
      const std::size_t size =
          signs.size() + static_cast<std::size_t>(beats) + (canonical ? 0 : kIrregularCost);
      if (!found || error < bestError - 1e-9 || (error < bestError + 1e-9 && size < bestSize)) {
        found = true;
        best = signs + std::string(static_cast<std::size_t>(beats), '+');
        bestMs = length;
        bestError = error;
        bestSize = size;
      }
    }
    return {best, bestMs};
  }

  // The signs for an event from `startMs` to `endMs` of the score when the row so far lasts
  // `rowMs`: the event's own length as the reader rounds it (so that a score written by
  // tindral-cli musicxml comes back with its own signs) while the row keeps within kDriftMs
  // of the score; else the length that brings the row's end nearest the score's.
  std::pair<std::string, std::int64_t> For(double startMs, double endMs, double rowMs) const {
    auto own = Nearest(endMs - startMs, kRoundingMs);
    if (std::abs(rowMs + static_cast<double>(own.second) - endMs) <= kDriftMs) return own;
    return Nearest(endMs - rowMs, kRoundingMs);
  }

 private:
  static constexpr std::size_t kDepth = 5;
  static constexpr std::size_t kIrregularCost = 100;
  static constexpr double kRoundingMs = 1.5;  // the reader rounds each length by less
  static constexpr double kDriftMs = 5.0;
  std::int32_t beatMs_ = 500;
  std::vector<std::pair<std::string, std::int32_t>> bases_;
};

// The shortest tempo line whose beat (as the reader works it out) is the score's quarter
// rounded to whole milliseconds: "50" for 60000/1199 per minute, since the reader's beat at
// tempo 50 lasts 1199 ms.
std::string TempoLine(double bpm) {
  const double quarterMs = 60000.0 / bpm;
  const std::int64_t target = std::max<std::int64_t>(1, std::llround(quarterMs));
  auto beatOf = [](const std::string& line) {
    TMusicBook book;
    book.LoadText("1=C\n" + line + "\n1");
    return book.beatMs;
  };
  const std::string whole = std::to_string(std::llround(bpm));
  if (beatOf(whole) == target) return whole;
  for (int decimals = 0; decimals <= 6; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    const double high = std::floor(60000.0 / static_cast<double>(target) * scale) / scale;
    for (double t : {high, high - 1 / scale}) {
      if (t <= 0) continue;
      const std::string line = Format(t, decimals);
      if (beatOf(line) == target) return line;
    }
  }
  return Format(bpm, 6);
}

// ---- Tempo map --------------------------------------------------------------------------

class TempoMap {
 public:
  // At one position the first tempo in document order counts; before any, 120.
  explicit TempoMap(const std::vector<XmlTempo>& tempi) {
    std::vector<XmlTempo> sorted = tempi;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const XmlTempo& a, const XmlTempo& b) { return a.at < b.at - kEpsilon; });
    points_.push_back({0, kDefaultTempo, 0});
    bool given = false;  // whether the last point comes from the score
    for (const XmlTempo& t : sorted) {
      if (std::abs(t.at - points_.back().at) < kEpsilon) {
        if (!given) points_.back().bpm = t.bpm;
      } else {
        points_.push_back({t.at, t.bpm, Ms(t.at)});
      }
      given = true;
    }
  }

  double first() const { return points_.front().bpm; }

  // Milliseconds from the start to `at` quarters.
  double Ms(double at) const {
    const Point* p = &points_.front();
    for (const Point& q : points_)
      if (q.at <= at + kEpsilon) p = &q;
    return p->ms + (at - p->at) * 60000.0 / p->bpm;
  }

 private:
  struct Point {
    double at;   // quarters
    double bpm;
    double ms;   // when it starts
  };
  std::vector<Point> points_;
};

// ---- Findings ---------------------------------------------------------------------------

struct Finding {
  std::size_t part;
  std::size_t measure;
  std::size_t order;
  std::string message;
};

class Findings {
 public:
  Findings(const XmlScore& score, std::string source, CheckLanguage language)
      : score_(score), source_(std::move(source)), zh_(language == CheckLanguage::Chinese) {}

  bool zh() const { return zh_; }

  void Add(std::size_t part, std::size_t measure, const std::string& en, const std::string& zh) {
    list_.push_back({part, measure, list_.size(), zh_ ? zh : en});
  }

  std::vector<std::string> Lines() {
    std::stable_sort(list_.begin(), list_.end(), [](const Finding& a, const Finding& b) {
      return std::tie(a.part, a.measure, a.order) < std::tie(b.part, b.measure, b.order);
    });
    std::vector<std::string> lines;
    for (const Finding& f : list_) {
      const XmlPart& part = score_.parts[f.part];
      const std::string measure =
          f.measure < part.measures.size() && !part.measures[f.measure].empty()
              ? part.measures[f.measure]
              : std::to_string(f.measure + 1);
      const std::string name = part.name.empty() ? part.id : part.name;
      lines.push_back(source_ + ": " +
                      (zh_ ? "分谱“" + name + "”第 " + measure + " 小节: "
                           : "part \"" + name + "\", measure " + measure + ": ") +
                      f.message);
    }
    return lines;
  }

 private:
  const XmlScore& score_;
  std::string source_;
  bool zh_;
  std::vector<Finding> list_;
};

// ---- Voices, chords and rows -------------------------------------------------------------

struct Group {  // notes of one voice that start together
  double start;
  double length;  // of its first note: where the voice goes on
  std::vector<XmlNote> notes;  // highest first; empty for a rest
  std::size_t measure;
};

struct Voice {
  std::size_t part;
  std::string name;
  std::vector<Group> groups;
  std::size_t depth = 1;  // most notes in one group
};

struct RowEvent {
  double start;
  double end;
  int key;    // 0 a rest
  int step;   // written letter, -1 none
  bool tieStart;
  std::size_t measure;
  bool tuplet;
};

std::vector<Voice> VoicesOf(const XmlScore& score, Findings& findings) {
  std::vector<Voice> voices;
  for (std::size_t p = 0; p < score.parts.size(); ++p) {
    const XmlPart& part = score.parts[p];
    std::vector<std::string> order;
    std::map<std::string, Voice> byName;
    std::map<std::string, double> cursor;
    std::set<std::size_t> overlapReported;
    // A percussion part has one row: its voices are played as one, in time order.
    std::vector<XmlNote> merged;
    if (part.percussion) {
      merged = part.notes;
      std::stable_sort(merged.begin(), merged.end(),
                       [](const XmlNote& a, const XmlNote& b) { return a.start < b.start - kEpsilon; });
      for (XmlNote& note : merged) note.voice = "1";
    }
    for (const XmlNote& original : part.percussion ? merged : part.notes) {
      XmlNote note = original;
      if (note.length <= kEpsilon) continue;
      if (!byName.contains(note.voice)) {
        order.push_back(note.voice);
        byName[note.voice] = {p, note.voice, {}, 1};
      }
      Voice& v = byName[note.voice];
      if ((note.chord || part.percussion) && !v.groups.empty() &&
          std::abs(v.groups.back().start - note.start) < kEpsilon) {
        if (note.key != 0) v.groups.back().notes.push_back(note);
        continue;
      }
      if (part.percussion && note.start < cursor[note.voice] - kEpsilon &&
          note.start > v.groups.back().start) {
        v.groups.back().length = note.start - v.groups.back().start;  // cut by the next stroke
        cursor[note.voice] = note.start;
      }
      if (note.start < cursor[note.voice] - kEpsilon) {
        if (overlapReported.insert(note.measure).second)
          findings.Add(p, note.measure, "notes that overlap in one voice are left out",
                       "同一声部中重叠的音被省略");
        continue;
      }
      Group g{note.start, note.length, {}, note.measure};
      if (note.key != 0) g.notes.push_back(note);
      v.groups.push_back(g);
      cursor[note.voice] = note.start + note.length;
    }
    for (const std::string& name : order) {
      Voice& v = byName[name];
      for (Group& g : v.groups) {
        std::stable_sort(g.notes.begin(), g.notes.end(),
                         [](const XmlNote& a, const XmlNote& b) { return a.key > b.key; });
        v.depth = std::max(v.depth, g.notes.size());
      }
      voices.push_back(std::move(v));
    }
  }
  return voices;
}

// The row of the `level`-th highest notes of a voice (0 the top), rests where it has none.
std::vector<RowEvent> RowOf(const Voice& voice, std::size_t level) {
  std::vector<RowEvent> events;
  double at = 0;
  auto rest = [&](double until, std::size_t measure) {
    if (until <= at + kEpsilon) return;
    if (!events.empty() && events.back().key == 0) {
      events.back().end = until;
    } else {
      events.push_back({at, until, 0, -1, false, measure, false});
    }
    at = until;
  };
  for (std::size_t i = 0; i < voice.groups.size(); ++i) {
    const Group& g = voice.groups[i];
    rest(g.start, g.measure);
    const double next = i + 1 < voice.groups.size() ? voice.groups[i + 1].start : 1e300;
    if (level < g.notes.size()) {
      const XmlNote& n = g.notes[level];
      const double end = std::min(g.start + n.length, next);
      if (!events.empty() && events.back().key == n.key && events.back().tieStart &&
          std::abs(events.back().end - g.start) < kEpsilon) {
        events.back().end = end;  // tied on: one event
        events.back().tieStart = n.tieStart;
        events.back().tuplet = events.back().tuplet || n.tuplet;
      } else {
        events.push_back({g.start, end, n.key, n.step, n.tieStart, g.measure, n.tuplet});
      }
      at = end;
    }
    rest(std::min(g.start + g.length, next), g.measure);
  }
  // A rest at the end plays nothing (it fills the score's last measure).
  while (!events.empty() && events.back().key == 0) events.pop_back();
  return events;
}

// 2nd, 3rd, 4th ... 11th, 12th, 13th ... 21st
std::string Ordinal(std::size_t n) {
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

int StepOf(char letter) { return static_cast<int>(std::string_view("CDEFGAB").find(letter)); }

// The digit and signs that make `key` in a score whose degree 1 is `midTune`, on the degree of
// the written letter when there is one.
std::string Spell(int key, int step, int tonicStep, int midTune) {
  int degree = 0;
  if (step >= 0) {
    degree = (step - tonicStep + 7) % 7;
  } else {
    int bestDistance = 99;
    for (int d = 0; d < 7; ++d) {
      int diff = ((key - midTune - DegreeOffsets[d]) % 12 + 12) % 12;
      if (diff > 6) diff -= 12;
      const int distance = std::abs(diff) * 2 + (diff < 0 ? 1 : 0);  // a sharp before a flat
      if (distance < bestDistance) bestDistance = distance, degree = d;
    }
  }
  const int diff = key - (midTune + DegreeOffsets[degree]);
  const int octaves = static_cast<int>(std::floor((diff + 6) / 12.0));
  const int semitones = diff - 12 * octaves;
  std::string text(1, static_cast<char>('1' + degree));
  text.append(static_cast<std::size_t>(std::abs(octaves)), octaves > 0 ? '^' : 'v');
  text.append(static_cast<std::size_t>(std::abs(semitones)), semitones > 0 ? '#' : 'b');
  return text;
}

std::string Utf8Prefix(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[cut] is the first byte dropped; while it is a continuation byte, the cut would split a
  // character. With a three-byte character at 99-101 and a limit of 100, the cut moves back to 99
  // and drops it whole.
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

// A voice's notes at one chord level (0 the top) on one row.
struct Plan {
  std::size_t voice;
  std::size_t level;
  int row;
};

// Rows: row 10 for the first percussion voice; the others in order, first every voice's top
// notes, then the lower notes of chords while rows are free. In row order.
std::vector<Plan> AssignRows(const XmlScore& score, const std::vector<Voice>& voices,
                             Findings& findings) {
  std::vector<Plan> plans;
  std::vector<int> free;
  for (int r = 0; r < kRowCount; ++r)
    if (r != kPercussionRow) free.push_back(r);
  bool percussionTaken = false;
  std::size_t deepest = 1;
  for (const Voice& voice : voices) deepest = std::max(deepest, voice.depth);
  for (std::size_t level = 0; level < deepest; ++level) {
    for (std::size_t v = 0; v < voices.size(); ++v) {
      const Voice& voice = voices[v];
      if (level >= voice.depth) continue;
      const XmlPart& part = score.parts[voice.part];
      const std::size_t firstMeasure = voice.groups.empty() ? 0 : voice.groups.front().measure;
      int row = -1;
      if (part.percussion && level == 0 && !percussionTaken) {
        row = kPercussionRow;
        percussionTaken = true;
      } else if (!part.percussion && !free.empty()) {
        // The part's own MIDI channel when it is free: a score from tindral-cli musicxml
        // comes back on its rows.
        auto at = free.begin();
        const bool firstVoice = std::none_of(voices.begin(), voices.begin() + v,
                                             [&](const Voice& o) { return o.part == voice.part; });
        if (level == 0 && firstVoice) {
          const auto own = std::find(free.begin(), free.end(), part.channel);
          if (own != free.end()) at = own;
        }
        row = *at;
        free.erase(at);
      }
      if (row >= 0) {
        plans.push_back({v, level, row});
        if (level > 0) {
          std::size_t first = 0;
          for (const Group& g : voice.groups)
            if (g.notes.size() > level) {
              first = g.measure;
              break;
            }
          findings.Add(voice.part, first,
                       "chords: the " + Ordinal(level + 1) + " note from the top goes to row " +
                           std::to_string(row + 1),
                       "和弦：从上往下第 " + std::to_string(level + 1) + " 个音写入第 " +
                           std::to_string(row + 1) + " 行");
        }
        continue;
      }
      if (level == 0) {
        findings.Add(voice.part, firstMeasure,
                     part.percussion
                         ? "voice " + voice.name + " left out: the percussion row is taken"
                         : "voice " + voice.name +
                               " left out: Tindral has 16 rows (row 10 only for percussion), "
                               "the first are kept",
                     part.percussion ? "第 " + voice.name + " 声部被省略：打击乐行已被占用"
                                     : "第 " + voice.name + " 声部被省略：Tindral 只有 16 行（第 10 行只用于打击乐），保留前面的");
      } else {
        std::set<std::size_t> measures;
        for (const Group& g : voice.groups)
          if (g.notes.size() > level) measures.insert(g.measure);
        for (std::size_t m : measures)
          findings.Add(voice.part, m,
                       "chord notes left out: no free row for the " + Ordinal(level + 1) +
                           " note from the top",
                       "和弦音被省略：没有空行容纳从上往下第 " + std::to_string(level + 1) + " 个音");
      }
    }
  }
  // Voices beyond the first of a part are said once.
  for (const Plan& plan : plans) {
    const Voice& voice = voices[plan.voice];
    if (plan.level != 0) continue;
    bool firstOfPart = true;
    for (std::size_t v = 0; v < plan.voice; ++v)
      if (voices[v].part == voice.part) firstOfPart = false;
    if (firstOfPart) continue;
    findings.Add(voice.part, voice.groups.empty() ? 0 : voice.groups.front().measure,
                 "voice " + voice.name + " written to its own row " + std::to_string(plan.row + 1),
                 "第 " + voice.name + " 声部写入单独的第 " + std::to_string(plan.row + 1) + " 行");
  }
  std::sort(plans.begin(), plans.end(), [](const Plan& a, const Plan& b) { return a.row < b.row; });
  return plans;
}

}  // namespace

std::string SafeFileName(const std::string& name) {
  std::string safe;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    safe += (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') ? '_' : c;
  }
  // One malformed sequence replaces every non-ASCII byte, not just the bad ones; Utf8Prefix below
  // needs well-formed text to find character borders.
  if (!IsValidUtf8(safe)) {
    for (char& c : safe)
      if (static_cast<unsigned char>(c) >= 0x80) c = '_';
  }
  // A leading dot would hide the file, and a leading dash could be taken for an option on a
  // command line. Names such as ".." are emptied here and end as "part".
  while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ' || safe.front() == '-'))
    safe.erase(safe.begin());
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
  safe = Utf8Prefix(safe, kMaxNameBytes);
  return safe.empty() ? "part" : safe;
}

ImportPlan PlanImport(const XmlScore& score, const std::string& source, CheckLanguage language) {
  Findings findings(score, source, language);
  const TempoMap tempo(score.tempi);
  const std::string tempoLine = TempoLine(tempo.first());
  const LengthSigns signs(tempoLine);

  if (tempoLine != Format(tempo.first(), 0) && !score.tempi.empty()) {
    const XmlTempo& first = *std::min_element(
        score.tempi.begin(), score.tempi.end(),
        [](const XmlTempo& a, const XmlTempo& b) { return a.at < b.at - kEpsilon; });
    const std::string beat = std::to_string(signs.beatMs());
    findings.Add(first.part, first.measure,
                 "tempo " + Format(tempo.first(), 2) + " written as " + tempoLine +
                     ", the tempo whose beat lasts the score's " + beat + " ms",
                 "速度 " + Format(tempo.first(), 2) + " 写作 " + tempoLine + "：这样每拍正好是乐谱的 " +
                     beat + " 毫秒");
  }

  // Tempo changes: the lengths follow them; the tempo line keeps the first.
  {
    double current = tempo.first();
    std::vector<XmlTempo> sorted = score.tempi;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const XmlTempo& a, const XmlTempo& b) { return a.at < b.at - kEpsilon; });
    for (const XmlTempo& t : sorted) {
      if (t.at < kEpsilon || std::abs(t.bpm - current) < 1e-6) continue;
      current = t.bpm;
      findings.Add(t.part, t.measure,
                   "tempo change to " + Format(t.bpm, 2) +
                       " not kept as a tempo: the lengths after it follow it",
                   "速度变为 " + Format(t.bpm, 2) + "：不能改写速度行，之后的时值按新速度写出");
    }
  }

  for (std::size_t p = 0; p < score.parts.size(); ++p) {
    const XmlPart& part = score.parts[p];
    for (std::size_t k = 1; k < part.keys.size(); ++k) {
      if (part.keys[k].fifths == part.keys[0].fifths) continue;
      findings.Add(p, part.keys[k].measure,
                   "key change not kept: the notes keep their pitches by # and b",
                   "转调未保留：音高用 # 和 b 保持不变");
    }
    for (std::size_t m : part.graceMeasures)
      findings.Add(p, m, "grace notes left out (they take no time)", "装饰音被省略（不占时值）");
  }

  std::vector<Voice> voices = VoicesOf(score, findings);

  const std::vector<Plan> plans = AssignRows(score, voices, findings);

  ImportPlan result;
  std::set<std::string> usedNames;
  for (const Plan& plan : plans) {
    const Voice& voice = voices[plan.voice];
    const XmlPart& part = score.parts[voice.part];
    // The key line: the part's first key signature as a major tonic (a minor key from its
    // relative major, as numbered notation writes it).
    const int fifths = part.percussion || part.keys.empty()
                           ? 0
                           : std::clamp(part.keys.front().fifths, -7, 7);
    const std::string keyName = kKeyNames[fifths + 7];
    TMusicBook keyBook;
    keyBook.LoadText("1=" + keyName + "\n");
    const int midTune = keyBook.midTune;
    const int tonicStep = StepOf(keyName[0]);

    std::string text = "1=" + keyName + "\n" + tempoLine + "\n";
    std::vector<TNote> intended;
    double readerMs = 0;
    std::map<std::size_t, std::pair<double, bool>> measureErrors;  // worst ms, tuplet
    std::size_t bars = 0;
    std::size_t nextMeasure = 1;
    bool lineStart = true;
    for (const RowEvent& e : RowOf(voice, plan.level)) {
      // A bar line before the first event at or after each measure's start.
      bool barred = false;
      while (nextMeasure < part.measureStarts.size() &&
             part.measureStarts[nextMeasure] <= e.start + kEpsilon) {
        ++nextMeasure;
        barred = true;
      }
      if (barred && !intended.empty()) {
        text += lineStart ? "|" : " |";
        if (++bars % kBarsPerLine == 0) {
          text += "\n";
          lineStart = true;
        } else {
          lineStart = false;
        }
      }
      const double targetEnd = tempo.Ms(e.end);
      const auto [lengthSigns, ms] = signs.For(tempo.Ms(e.start), targetEnd, readerMs);
      std::string event = e.key == 0 ? "0" : Spell(e.key, e.step, tonicStep, midTune);
      const int key = e.key;
      event += lengthSigns;
      text += (lineStart ? "" : " ") + event;
      lineStart = false;
      intended.push_back({static_cast<std::uint8_t>(key), static_cast<std::int32_t>(ms)});
      readerMs += static_cast<double>(ms);
      const double error = std::abs(readerMs - targetEnd);
      auto& worst = measureErrors[e.measure];
      worst.first = std::max(worst.first, error);
      worst.second = worst.second || e.tuplet;
    }
    if (intended.empty()) continue;  // a voice of rests only plays nothing
    text += "\n";
    for (const auto& [measure, worst] : measureErrors) {
      if (worst.first <= kReportMs) continue;
      const std::string ms = Format(worst.first, 1);
      findings.Add(voice.part, measure,
                   std::string(worst.second ? "tuplets: " : "") +
                       "no signs write these lengths exactly: the nearest put notes up to " + ms +
                       " ms off (row " + std::to_string(plan.row + 1) + ")",
                   std::string(worst.second ? "连音：" : "") + "没有符号能准确写出这些时值：最接近的写法使音符偏差最多 " +
                       ms + " 毫秒（第 " + std::to_string(plan.row + 1) + " 行）");
    }

    // Read the file back as the player will: it must give exactly the events meant.
    TMusicBook check;
    check.LoadText(text);
    bool same = check.Melody.size() == intended.size();
    for (std::size_t i = 0; same && i < intended.size(); ++i)
      same = check.Melody[i].tune == intended[i].tune && check.Melody[i].dur == intended[i].dur;
    if (!same) throw ExportError(source + ": internal error: a written row reads back otherwise");

    std::string base = SafeFileName(part.name.empty() ? part.id : part.name);
    if (base.ends_with(".txt")) base.resize(base.size() - 4);
    const bool firstVoice = std::none_of(voices.begin(), voices.begin() + plan.voice,
                                         [&](const Voice& v) { return v.part == voice.part; });
    if (!firstVoice) base += "-voice" + SafeFileName(voice.name);
    if (plan.level > 0) base += "-chord" + std::to_string(plan.level + 1);
    std::string name = base + ".txt";
    for (int n = 2; usedNames.contains(name); ++n) name = base + "-" + std::to_string(n) + ".txt";
    usedNames.insert(name);
    result.rows.push_back({plan.row, name, text, part.percussion ? 0 : part.program});
  }
  result.findings = findings.Lines();
  return result;
}

void WriteImport(const ImportPlan& plan, const std::string& dir) {
  bool made = false;
  // Creating first and looking at errno afterwards leaves no gap between a check and the creation.
  // EEXIST is also what a plain file of that name gives, so stat then makes sure that it is a
  // folder.
  if (::mkdir(dir.c_str(), 0777) == 0) {
    made = true;
  } else if (errno != EEXIST) {
    throw ExportError(dir + ": " + std::strerror(errno));
  }
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw ExportError(dir + ": not a folder");
  std::vector<std::string> committed;
  try {
    // Declared inside the try block, so the OutputFile objects are destroyed before the handler
    // runs and tries to remove the folder.
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const ImportedRow& row : plan.rows) {
      files.push_back(std::make_unique<OutputFile>(dir + "/" + row.fileName));
      files.back()->Write(row.text);
    }
    // Commits start only when every row has been written, so an error in writing is met while no
    // file is committed yet.
    for (std::size_t i = 0; i < files.size(); ++i) {
      files[i]->Commit();
      committed.push_back(dir + "/" + plan.rows[i].fileName);
    }
  } catch (const ExportError&) {
    for (const std::string& path : committed) ::unlink(path.c_str());
    // The folder is removed only if this call made it, and rmdir takes away only an empty one, so
    // anything else in it stays.
    if (made) ::rmdir(dir.c_str());
    throw;
  }
}

}  // namespace tindral
