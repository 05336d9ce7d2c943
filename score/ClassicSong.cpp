#include "ClassicSong.h"

#include <algorithm>

namespace tindral {
namespace {

constexpr char kCtrlZ = 26;

std::int8_t Clamp8(std::int32_t v) { return static_cast<std::int8_t>(std::clamp<std::int32_t>(v, -128, 127)); }

// The key line: up to its line feed or a Ctrl-Z.
Span KeyLineSpan(std::string_view bytes) {
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != kCtrlZ) ++end;
  return {0, end};
}

SongChange StartingChange(SongChangeKind kind, Span span) {
  SongChange c;
  c.kind = kind;
  c.span = span;
  c.event = 0;
  return c;
}

}  // namespace

Song ClassicSong(const WrittenScore& score, std::string_view bytes) {
  const TMusicBook& book = score.book;
  Song song;
  SongPart& part = song.parts.emplace_back();
  const std::size_t n = book.Melody.size();
  part.events.reserve(n);
  part.pitches.reserve(n);
  part.bars.reserve(score.barLines.size() + 1);

  SongChange key = StartingChange(SongChangeKind::Key, KeyLineSpan(bytes));
  key.tonic = book.midTune;
  part.changes.push_back(key);
  part.changes.push_back(StartingChange(SongChangeKind::Time, Span{}));
  SongChange tempo = StartingChange(SongChangeKind::Tempo, Span{score.tempoBegin, score.tempoEnd});
  tempo.beat = Fraction(1, 4);
  const std::int64_t beatMs = book.beatMs;
  tempo.beatsPerMinute = beatMs > 0 ? 60000.0 / static_cast<double>(beatMs) : book.beat;
  part.changes.push_back(tempo);

  // dur / beatMs crotchets: dur / (4 beatMs) whole notes.
  const std::int64_t msPerWhole = beatMs > 0 ? 4 * beatMs : 0;
  Fraction position;
  std::size_t bar = 0;  // the bar line that ends the bar of the next event
  Fraction barStart;
  std::uint32_t barFirst = 0;
  const auto closeBar = [&](Span line, std::uint32_t end) {
    SongBar b;
    b.line = line;
    b.start = barStart;
    b.filled = position - barStart;
    b.metre = b.filled;
    b.firstEvent = barFirst;
    b.endEvent = end;
    part.bars.push_back(b);
    barStart = position;
    barFirst = end;
  };
  for (std::size_t i = 0; i < n; ++i) {
    // Bar lines that stand before this event (after event eventsBefore - 1).
    for (; bar < score.barLines.size() && score.barLines[bar].eventsBefore <= i; ++bar) {
      const std::size_t at = score.barLines[bar].offset;
      closeBar({at, at + 1}, static_cast<std::uint32_t>(i));
    }
    const TNote& note = book.Melody[i];
    const WrittenEvent& written = score.events[i];
    SongEvent ev;
    ev.span = {written.begin, written.end};
    ev.length = msPerWhole > 0 && note.dur > 0 ? Fraction(note.dur, msPerWhole) : Fraction{};
    ev.bar = static_cast<std::uint32_t>(part.bars.size());
    ev.dots = static_cast<std::uint8_t>(std::clamp<std::int32_t>(written.dots, 0, 255));
    if (written.digit == '0' && note.tune == 0) {
      ev.kind = SongEventKind::Rest;
    } else {
      // The player's rule (EventSounds): keys 1-127 sound, a key past 127 or wrapped to 0 does
      // not. A 0 that signs moved ("0#" is key 1) sounds as the player plays it.
      ev.kind = note.tune != 0 && note.tune <= 127 ? SongEventKind::Note : SongEventKind::Silent;
      ev.firstPitch = static_cast<std::uint32_t>(part.pitches.size());
      ev.pitchCount = 1;
      SongPitch p;
      p.degree = static_cast<std::int8_t>(written.digit - '0');
      p.octave = Clamp8(written.octaves);
      p.accidental = Clamp8(written.accidental);
      p.key = note.tune;
      part.pitches.push_back(p);
    }
    part.events.push_back(ev);
    position += ev.length;
  }
  for (; bar < score.barLines.size(); ++bar) {
    const std::size_t at = score.barLines[bar].offset;
    closeBar({at, at + 1}, static_cast<std::uint32_t>(n));
  }
  if (barFirst < n) {
    const std::size_t end = part.events.back().span.end;
    closeBar({end, end}, static_cast<std::uint32_t>(n));
  }
  return song;
}

}  // namespace tindral
