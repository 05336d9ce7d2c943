/*
 * Splits the parts into voices, shares the rows out among them and makes each row's events.
 * VoicesOf collects notes that sound together into groups sorted from the top down, so that a
 * chord level is an index into a group. AssignRows gives a row to each voice and level while rows
 * last, and RowOf turns one such pair into a line of notes and rests. A Plan names its voice by
 * index, so the list of voices must keep its order after AssignRows. Notes dropped for overlap or
 * for want of a row are told to Findings.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "MusicXmlImportSteps.h"
#include "PlayRules.h"

namespace tindral::xmlimport {

namespace {

// The notes a part plays, in the order its voices take them: a percussion part has one row,
// so its voices are played as one, in time order.
std::vector<XmlNote> NotesInVoiceOrder(const XmlPart& part) {
  if (!part.percussion) return part.notes;
  std::vector<XmlNote> merged = part.notes;
  std::stable_sort(merged.begin(), merged.end(),
                   [](const XmlNote& a, const XmlNote& b) { return a.start < b.start - kEpsilon; });
  // One name for all makes AddVoicesOfPart treat them as a single voice.
  for (XmlNote& note : merged) note.voice = "1";
  return merged;
}

// Appends the voices of part `p` to `voices`, in the order they first appear.
void AddVoicesOfPart(const XmlScore& score, std::size_t p, Findings& findings,
                     std::vector<Voice>& voices) {
  const XmlPart& part = score.parts[p];
  // byName sorts by text, "10" before "2", so the order of first appearance is kept apart.
  std::vector<std::string> order;
  std::map<std::string, Voice> byName;
  std::map<std::string, double> cursor;
  std::set<std::size_t> overlapReported;
  for (const XmlNote& note : NotesInVoiceOrder(part)) {
    if (note.length <= kEpsilon) continue;
    if (!byName.contains(note.voice)) {
      order.push_back(note.voice);
      byName[note.voice] = {p, note.voice, {}, 0};
    }
    Voice& v = byName[note.voice];
    // A chord note joins the group that starts with it; in percussion any note at the same start
    // does, marked as a chord or not. The group keeps the length of its first note, and a rest
    // adds nothing.
    if ((note.chord || part.percussion) && !v.groups.empty() &&
        std::abs(v.groups.back().start - note.start) < kEpsilon) {
      if (note.key != 0) v.groups.back().notes.push_back(note);
      continue;
    }
    // Percussion voices merged into one overlap often. A stroke at 0 of length 2 followed by one
    // at 1 is shortened to 1, and the cursor moves back to 1, so the check below does not drop the
    // new stroke.
    if (part.percussion && note.start < cursor[note.voice] - kEpsilon &&
        note.start > v.groups.back().start) {
      v.groups.back().length = note.start - v.groups.back().start;  // cut by the next stroke
      cursor[note.voice] = note.start;
    }
    // The cursor is where the voice's last group ends. What starts before it is dropped, and said
    // once for each measure.
    if (note.start < cursor[note.voice] - kEpsilon) {
      if (overlapReported.insert(note.measure).second)
        findings.Add(p, note.measure, "notes that overlap in one voice are left out",
                     "同一声部中重叠的音被省略");
      continue;
    }
    // A rest becomes a group without notes, which holds its time in the voice.
    Group g{note.start, note.length, {}, note.measure};
    if (note.key != 0) g.notes.push_back(note);
    v.groups.push_back(g);
    cursor[note.voice] = note.start + note.length;
  }
  for (const std::string& name : order) {
    Voice& v = byName[name];
    for (Group& g : v.groups) {
      // Highest first, so level 0 is the top note. A voice of rests alone keeps depth 0 and gets
      // no row.
      std::stable_sort(g.notes.begin(), g.notes.end(),
                       [](const XmlNote& a, const XmlNote& b) { return a.key > b.key; });
      v.depth = std::max(v.depth, g.notes.size());
    }
    voices.push_back(std::move(v));
  }
}

// 2nd, 3rd, 4th ... 11th, 12th, 13th ... 21st
std::string Ordinal(std::size_t n) {
  const char* suffix = "th";
  // 11 to 13 take "th" in every hundred: 12th and 112th, but 22nd.
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

std::size_t FirstMeasure(const Voice& voice) {
  return voice.groups.empty() ? 0 : voice.groups.front().measure;
}

// The row for `voices[v]`'s notes at chord level `level`, taken from `free` (or the
// percussion row); -1 when there is none.
int TakeRow(const XmlScore& score, const std::vector<Voice>& voices, std::size_t v,
            std::size_t level, std::vector<int>& free, bool& percussionTaken) {
  const XmlPart& part = score.parts[voices[v].part];
  if (part.percussion) {
    // There is one percussion row: the first percussion voice gets its top note there, and deeper
    // levels and later percussion parts get none.
    if (level != 0 || percussionTaken) return -1;
    percussionTaken = true;
    return kPercussionRow;
  }
  if (free.empty()) return -1;
  // The part's own MIDI channel when it is free: a score from tindral-cli musicxml comes back
  // on its rows.
  auto at = free.begin();
  // Only the top notes of a part's first voice ask for the channel's row. `free` stays in
  // ascending order, so the others get the lowest row left.
  if (level == 0 && FirstVoiceOfPart(voices, v)) {
    const auto own = std::find(free.begin(), free.end(), part.channel);
    if (own != free.end()) at = own;
  }
  const int row = *at;
  free.erase(at);
  return row;
}

// Reported at the first measure where a chord is deep enough to use this row. Rows count from 0 in
// the code and from 1 in the message.
void ReportChordRow(const Voice& voice, std::size_t level, int row, Findings& findings) {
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

// At level 0 the whole voice is lost, which is said once at its first measure. At deeper levels
// only chord notes are lost, and each measure that has such chords is named.
void ReportLeftOut(const Voice& voice, std::size_t level, bool percussion, Findings& findings) {
  if (level == 0) {
    findings.Add(voice.part, FirstMeasure(voice),
                 percussion ? "voice " + voice.name + " left out: the percussion row is taken"
                            : "voice " + voice.name +
                                  " left out: Tindral has 16 rows (row 10 only for percussion), "
                                  "the first are kept",
                 percussion ? "第 " + voice.name + " 声部被省略：打击乐行已被占用"
                            : "第 " + voice.name + " 声部被省略：Tindral 只有 16 行（第 10 行只用于打击乐），保留前面的");
    return;
  }
  // A set, so that several chords in one measure give one finding.
  std::set<std::size_t> measures;
  for (const Group& g : voice.groups)
    if (g.notes.size() > level) measures.insert(g.measure);
  for (std::size_t m : measures)
    findings.Add(voice.part, m,
                 "chord notes left out: no free row for the " + Ordinal(level + 1) +
                     " note from the top",
                 "和弦音被省略：没有空行容纳从上往下第 " + std::to_string(level + 1) + " 个音");
}

// Voices beyond the first of a part are said once.
void ReportOwnRows(const std::vector<Voice>& voices, const std::vector<Plan>& plans,
                   Findings& findings) {
  for (const Plan& plan : plans) {
    // Deeper levels are left to ReportChordRow, and a part's first voice having a row is nothing
    // to report.
    if (plan.level != 0 || FirstVoiceOfPart(voices, plan.voice)) continue;
    const Voice& voice = voices[plan.voice];
    findings.Add(voice.part, FirstMeasure(voice),
                 "voice " + voice.name + " written to its own row " + std::to_string(plan.row + 1),
                 "第 " + voice.name + " 声部写入单独的第 " + std::to_string(plan.row + 1) + " 行");
  }
}

}  // namespace

std::vector<Voice> VoicesOf(const XmlScore& score, Findings& findings) {
  std::vector<Voice> voices;
  for (std::size_t p = 0; p < score.parts.size(); ++p) AddVoicesOfPart(score, p, findings, voices);
  return voices;
}

// Events follow each other from time 0 without gaps, since a row's text has only lengths and no
// start times. `at` is where the events so far end.
std::vector<RowEvent> RowOf(const Voice& voice, std::size_t level) {
  std::vector<RowEvent> events;
  double at = 0;
  // Fills the time up to `until`. A rest after a rest lengthens it, so one long silence is one
  // event with the measure it began in.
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
    // The last group has nothing after it to cut it short.
    const double next = i + 1 < voice.groups.size() ? voice.groups[i + 1].start : 1e300;
    if (level < g.notes.size()) {
      const XmlNote& n = g.notes[level];
      // A note longer than the gap to the next group is cut there, as a row plays one note at a
      // time.
      const double end = std::min(g.start + n.length, next);
      // Joined only when the earlier note starts a tie, has the same key and ends just where this
      // one begins. Taking over this note's tieStart lets a chain of three or more tied notes
      // become one event, which keeps its first measure.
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
    // Fills what this level leaves of the group's time: all of it when the chord has no note this
    // deep, or the last 1 when its note lasts 1 in a group of 2.
    rest(std::min(g.start + g.length, next), g.measure);
  }
  // A rest at the end plays nothing (it fills the score's last measure).
  while (!events.empty() && events.back().key == 0) events.pop_back();
  return events;
}

bool FirstVoiceOfPart(const std::vector<Voice>& voices, std::size_t v) {
  return std::none_of(voices.begin(), voices.begin() + static_cast<std::ptrdiff_t>(v),
                      [&](const Voice& o) { return o.part == voices[v].part; });
}

void ReportPartsOfRests(const XmlScore& score, const std::vector<Voice>& voices,
                        Findings& findings) {
  for (std::size_t p = 0; p < score.parts.size(); ++p) {
    // True also for a part without any voice, such as one with no notes at all.
    if (std::any_of(voices.begin(), voices.end(),
                    [&](const Voice& v) { return v.part == p && v.depth > 0; }))
      continue;
    findings.Add(p, 0, "no notes, only rests: no row written", "没有音符，只有休止符：不写入任何行");
  }
}

// Level by level, so each voice's top note is served before any second chord note takes a row.
// Voices of depth 2, 1 and 2 are served as top notes of the first, second and third, then second
// notes of the first and third. When rows run out, the deepest chord notes and the later voices
// lose.
std::vector<Plan> AssignRows(const XmlScore& score, const std::vector<Voice>& voices,
                             Findings& findings) {
  std::vector<Plan> plans;
  std::vector<int> free;
  // The percussion row is never in the free list; TakeRow hands it out separately.
  for (int r = 0; r < kRowCount; ++r)
    if (r != kPercussionRow) free.push_back(r);
  bool percussionTaken = false;
  std::size_t deepest = 1;
  for (const Voice& voice : voices) deepest = std::max(deepest, voice.depth);
  for (std::size_t level = 0; level < deepest; ++level) {
    for (std::size_t v = 0; v < voices.size(); ++v) {
      const Voice& voice = voices[v];
      // The voice has no chord this deep, or no notes at all.
      if (level >= voice.depth) continue;
      const int row = TakeRow(score, voices, v, level, free, percussionTaken);
      // The loop goes on after a failure: a percussion voice may fail while other rows are free,
      // and every voice left out needs its own finding.
      if (row < 0) {
        ReportLeftOut(voice, level, score.parts[voice.part].percussion, findings);
        continue;
      }
      plans.push_back({v, level, row});
      if (level > 0) ReportChordRow(voice, level, row, findings);
    }
  }
  ReportOwnRows(voices, plans, findings);
  // Rows are not handed out in ascending order when a part gets its channel's row. No two plans
  // share a row, so the order is definite.
  std::sort(plans.begin(), plans.end(), [](const Plan& a, const Plan& b) { return a.row < b.row; });
  return plans;
}

}  // namespace tindral::xmlimport
