// libFuzzer target for the jianpu-ly reader and the performance: any bytes at all must read and
// play without a crash, a hang or undefined behaviour; every span lies inside the text, every
// index inside its part, and every note played is a MIDI note at a finite time. Fermatas held
// keep that so; a part's play lines are all as long as the part, and its written notation has
// an event for each of its events.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "JlyReader.h"
#include "ScoreLanguage.h"
#include "SongLines.h"
#include "SongPerformance.h"
#include "SongWritten.h"

namespace {

// Feeds the input through the reader, two performances, the play lines and the written notation,
// and checks the result of one stage against the song it came from. A broken rule ends in abort,
// which libFuzzer records as a crash together with the input. Unlike assert, the check stays
// active when NDEBUG is defined.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Both ends may equal size, so an empty span at the end of the text passes.
void CheckSpan(const tindral::Span& s, std::size_t size) { Check(s.begin <= s.end && s.end <= size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tindral::DetectScoreLanguage("fuzz.txt", text);
  const tindral::SongReading reading = tindral::ReadJianpuLy(text);
  // Counting starts at 1 because a text with n newlines has n + 1 lines, the last of which may be
  // empty.
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  for (const tindral::SongFinding& f : reading.findings) {
    CheckSpan(f.span, size);
    Check(f.where.line >= 1 && f.where.line <= lines && f.where.column >= 1);
    Check(!f.english.empty() && !f.chinese.empty());
  }
  for (const tindral::SongHeader& h : reading.song.headers) CheckSpan(h.span, size);
  for (const tindral::SongPart& part : reading.song.parts) {
    for (const tindral::SongEvent& e : part.events) {
      CheckSpan(e.span, size);
      Check(e.length.den > 0 && e.length.num >= 0);
      // Widening to size_t first keeps the sum from wrapping in a narrower type and passing by
      // accident.
      Check(std::size_t{e.firstPitch} + e.pitchCount <= part.pitches.size());
      // An index equal to the number of bars passes, so a reader of e.bar has to compare it with
      // the size before using it.
      Check(e.bar <= part.bars.size());
    }
    for (const tindral::SongPitch& p : part.pitches) Check(p.key <= 127);
    for (const tindral::SongGrace& g : part.graces) {
      CheckSpan(g.span, size);
      Check(g.event < part.events.size());
      Check(std::size_t{g.firstPitch} + g.pitchCount <= part.pitches.size());
    }
    for (const tindral::SongMark& m : part.marks) {
      CheckSpan(m.span, size);
      CheckSpan(m.text, size);
      // A mark may stand after the last event, at index events.size(); a grace note above must
      // belong to an existing event.
      Check(m.event <= part.events.size());
    }
    for (const tindral::SongStructure& s : part.structure) Check(s.event <= part.events.size());
    for (const tindral::SongBar& b : part.bars) Check(b.firstEvent <= b.endEvent && b.endEvent <= part.events.size());
    for (const tindral::SongVerse& v : part.verses) {
      for (const tindral::SongSyllable& s : v.syllables) {
        CheckSpan(s.text, size);
        Check(s.event == tindral::kNoEvent || s.event < part.events.size());
      }
    }
  }
  tindral::PerformanceOptions options;
  // Bounds the work of one run, since repeats can make a short text play for long.
  options.maxEvents = 20000;
  options.text = text;
  const tindral::SongPerformance played = tindral::PerformSong(reading.song, options);
  // The same options are used again, so the two performances differ only in the holding of
  // fermatas.
  options.holdFermatas = true;
  const tindral::SongPerformance held = tindral::PerformSong(reading.song, options);
  for (const tindral::SongPerformance* perfp : {&played, &held}) {
  const tindral::SongPerformance& perf = *perfp;
  Check(perf.parts.size() == reading.song.parts.size());
  for (std::size_t p = 0; p < perf.parts.size(); ++p) {
    const auto& notes = perf.parts[p].notes;
    // Lies below the onsets expected here, so the first note passes the order check. Equal onsets
    // pass as well, as in a chord.
    double last = -1e300;
    for (const tindral::PerformedNote& n : notes) {
      // The small negative allowance is for floating-point rounding in lengths that should be
      // zero.
      Check(std::isfinite(n.onsetMs) && std::isfinite(n.lengthMs) && n.lengthMs >= -1e-6);
      Check(n.key <= 127 && n.velocity >= 1 && n.velocity <= 127);
      Check(n.onsetMs >= last);
      Check(n.event < reading.song.parts[p].events.size());
      last = n.onsetMs;
    }
  }
  }
  for (std::size_t p = 0; p < held.parts.size(); ++p) {
    const std::vector<tindral::PlayLine> lines = tindral::PartLines(reading.song, held, p, 38);
    Check(!lines.empty() && lines.size() <= 128);
    // -1 means that no line has been summed yet. The first line sets the length, and the later
    // ones must add up to exactly the same milliseconds.
    std::int64_t length = -1;
    for (const tindral::PlayLine& line : lines) {
      const std::size_t n = line.book.Melody.size();
      Check(line.velocities.size() == n && line.events.size() == n && line.book.ptr == static_cast<std::int32_t>(n));
      std::int64_t ms = 0;
      for (std::size_t i = 0; i < n; ++i) {
        Check(line.book.Melody[i].dur >= 0 && line.book.Melody[i].tune <= 127);
        // Tune 0 and velocity 0 must occur together: a rest carries no velocity, and a sounding
        // note never has velocity 0.
        Check((line.book.Melody[i].tune == 0) == (line.velocities[i] == 0));
        Check(line.events[i] == tindral::kNoEvent || line.events[i] < reading.song.parts[p].events.size());
        ms += line.book.Melody[i].dur;
      }
      Check(length < 0 || ms == length);
      length = ms;
    }
    // Written from the song as read, not from a performance, so its events match the part one to
    // one, without repeats played out.
    const tindral::WrittenScore written = tindral::SongPartWritten(reading.song, p, text, reading.findings);
    Check(written.events.size() == reading.song.parts[p].events.size());
    Check(written.book.Melody.size() == written.events.size());
    for (const tindral::WrittenEvent& e : written.events) Check(e.begin <= e.end && e.end <= size);
  }
  return 0;
}
