/*
 * Turns a part's performed key events into monophonic rows of notes and rests. PairedNotes matches
 * ons with offs in whole milliseconds, then PartLines deals the notes out to rows, fills the gaps
 * with rests and stamps each book with tonic and tempo. The Song overload first reads those two
 * from the part's change list. Events must come in time order, since a row only grows at its end.
 */
#include "SongLines.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "PartEvents.h"
#include "Tempo.h"

namespace tindral {
namespace {

// One note of a line, its moments rounded to whole ms.
struct LineNote {
  std::int64_t on = 0, off = 0;
  std::uint8_t key = 60, velocity = 90;
  std::uint32_t event = kNoEvent;
};

std::int64_t RoundMs(double ms) {
  // The negated comparison sends NaN to 0 as well.
  if (!(ms > 0)) return 0;
  if (ms >= static_cast<double>(INT64_MAX / 2)) return INT64_MAX / 2;
  return std::llround(ms);
}

// The notes of the part's note ons and offs, by onset: each key's on with the off after it.
std::vector<LineNote> PairedNotes(const PartPerformance& part, std::uint8_t beatKey) {
  const std::vector<PartEvent> events = PartEventsOf(part);
  std::vector<LineNote> notes;
  notes.reserve(events.size() / 2);
  // Storing index + 1 lets 0 mean silent, and an index stays valid when notes reallocates.
  std::array<std::size_t, 128> open{};  // key -> index + 1 of its sounding note
  for (const PartEvent& e : events) {
    const std::size_t key = e.key & 127;
    if (e.on) {
      // Only the sounding key is replaced; open goes by the event's own key, so the off still
      // finds its note.
      const std::uint8_t plays = (e.flags & kPerformedBeat) != 0 ? beatKey : e.key;
      const std::int64_t on = RoundMs(e.ms);
      // off starts equal to on, so a note whose off never comes keeps length 0.
      notes.push_back({on, on, plays, e.velocity, e.event});
      open[key] = notes.size();
    } else if (open[key] != 0) {
      LineNote& n = notes[open[key] - 1];
      n.off = std::max(n.on, RoundMs(e.ms));
      open[key] = 0;
    }
  }
  return notes;
}

void Append(PlayLine& line, std::uint8_t key, std::int64_t ms, std::uint8_t velocity, std::uint32_t event) {
  line.book.Melody.push_back({key, SaturateMs(ms)});
  line.velocities.push_back(velocity);
  line.events.push_back(event);
}

}  // namespace

void SetBookTempo(TMusicBook& book, double crotchetsPerMinute) {
  double beat = crotchetsPerMinute > 0 ? std::round(crotchetsPerMinute) : 120;
  // A tempo of 0.4 rounds to 0 and is raised to 1; the upper limit keeps beatMs at least 1.
  beat = std::clamp(beat, 1.0, 60000.0);
  book.beat = static_cast<std::int32_t>(beat);
  book.beatMs = static_cast<std::int32_t>(std::lround(60000.0 / beat));
}

double PartCrotchetsPerMinute(const SongPart& part) {
  for (const SongChange& c : part.changes) {
    if (c.kind != SongChangeKind::Tempo) continue;
    const double beat = c.beat.ToDouble();
    // The beat is a fraction of a whole note: a minim at 60 gives 60 * 4 * 0.5 = 120.
    return c.beatsPerMinute * 4 * (beat > 0 ? beat : 0.25);
  }
  return 84;
}

std::uint8_t PartTonic(const SongPart& part) {
  for (const SongChange& c : part.changes) {
    if (c.kind == SongChangeKind::Key) return c.tonic;
  }
  return 60;
}

std::vector<PlayLine> PartLines(const PartPerformance& part, std::uint8_t beatKey, double tempoBpm,
                                std::uint8_t tonic) {
  const std::vector<LineNote> notes = PairedNotes(part, beatKey);
  std::int64_t end = RoundMs(part.endMs);
  for (const LineNote& n : notes) end = std::max(end, n.off);

  std::vector<PlayLine> lines;
  std::vector<std::int64_t> free;  // per line: where its last note ends
  for (const LineNote& n : notes) {
    // A row whose last note ends exactly at this onset counts as free. With rows ending at 500 and
    // 300, a note at 400 goes to the second, after a 100 ms rest.
    std::size_t l = 0;
    while (l < free.size() && free[l] > n.on) ++l;
    if (l == free.size()) {
      lines.emplace_back();
      free.push_back(0);
    }
    PlayLine& line = lines[l];
    if (n.on > free[l]) Append(line, 0, n.on - free[l], 0, kNoEvent);
    // Tune 0 is a rest to the player: key 0 cannot sound.
    Append(line, n.key, n.off - n.on, n.key != 0 ? n.velocity : 0, n.key != 0 ? n.event : kNoEvent);
    free[l] = n.off;
  }
  if (lines.empty()) {
    lines.emplace_back();
    free.push_back(0);
  }
  for (std::size_t l = 0; l < lines.size(); ++l) {
    PlayLine& line = lines[l];
    if (end > free[l]) Append(line, 0, end - free[l], 0, kNoEvent);
    line.book.midTune = tonic;
    SetBookTempo(line.book, tempoBpm);
    // Set after the closing rest so that it is counted.
    line.book.ptr = static_cast<std::int32_t>(line.book.Melody.size());
  }
  return lines;
}

std::vector<PlayLine> PartLines(const Song& song, const SongPerformance& performance, std::size_t part,
                                std::uint8_t beatKey) {
  const SongPart& written = song.parts.at(part);
  return PartLines(performance.parts.at(part), beatKey, PartCrotchetsPerMinute(written), PartTonic(written));
}

}  // namespace tindral
