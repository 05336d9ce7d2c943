#include "ClassicSong.h"

#include <algorithm>

#include "JlyWriter.h"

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

// The key line's tonic, no metre (4/4 without a span: the format has none) and the tempo in
// crotchets a minute: a part's starting state.
void AddStartingChanges(SongPart& part, const WrittenScore& score, std::string_view bytes) {
  const TMusicBook& book = score.book;
  SongChange key = StartingChange(SongChangeKind::Key, KeyLineSpan(bytes));
  key.tonic = book.midTune;
  part.changes.push_back(key);
  part.changes.push_back(StartingChange(SongChangeKind::Time, Span{}));
  SongChange tempo = StartingChange(SongChangeKind::Tempo, Span{score.tempoBegin, score.tempoEnd});
  tempo.beat = Fraction(1, 4);
  tempo.beatsPerMinute = book.beatMs > 0 ? 60000.0 / static_cast<double>(book.beatMs) : book.beat;
  part.changes.push_back(tempo);
}

// Classic event `note` as written by `written`, in bar `bar`, `msPerWhole` ms a whole note (0:
// every length 0): appended to the part with its pitch.
void AddEvent(SongPart& part, const TNote& note, const WrittenEvent& written, std::uint32_t bar,
              std::int64_t msPerWhole) {
  SongEvent ev;
  ev.span = {written.begin, written.end};
  ev.length = msPerWhole > 0 && note.dur > 0 ? Fraction(note.dur, msPerWhole) : Fraction{};
  ev.bar = bar;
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
}

// The bars as the events are added: each bar line closes the bar before it, which holds what
// it holds (its metre is what it is filled with, so that no bar is too long or short).
class BarMaker {
 public:
  explicit BarMaker(SongPart& part) : part_(part) {}

  std::uint32_t Current() const { return static_cast<std::uint32_t>(part_.bars.size()); }
  void Advance(const Fraction& length) { position_ += length; }
  // A bar line at byte `at`, after the events before `end`.
  void Close(Span line, std::uint32_t end) {
    SongBar b;
    b.line = line;
    b.start = barStart_;
    b.filled = position_ - barStart_;
    b.metre = b.filled;
    b.firstEvent = barFirst_;
    b.endEvent = end;
    part_.bars.push_back(b);
    barStart_ = position_;
    barFirst_ = end;
  }
  // What follows the last bar line ends as a bar of its own, up to the last event's end.
  void Finish(std::uint32_t events) {
    if (barFirst_ >= events) return;
    const std::size_t end = part_.events.back().span.end;
    Close({end, end}, events);
  }

 private:
  SongPart& part_;
  Fraction position_, barStart_;
  std::uint32_t barFirst_ = 0;
};

}  // namespace

Song ClassicSong(const WrittenScore& score, std::string_view bytes) {
  const TMusicBook& book = score.book;
  Song song;
  SongPart& part = song.parts.emplace_back();
  const std::size_t n = book.Melody.size();
  part.events.reserve(n);
  part.pitches.reserve(n);
  part.bars.reserve(score.barLines.size() + 1);
  AddStartingChanges(part, score, bytes);

  // dur / beatMs crotchets: dur / (4 beatMs) whole notes.
  const std::int64_t msPerWhole = book.beatMs > 0 ? 4 * std::int64_t{book.beatMs} : 0;
  BarMaker bars(part);
  std::size_t line = 0;  // the bar line that ends the bar of the next event
  const auto closeBarsBefore = [&](std::size_t events) {
    for (; line < score.barLines.size() && score.barLines[line].eventsBefore <= events; ++line) {
      const std::size_t at = score.barLines[line].offset;
      bars.Close({at, at + 1}, static_cast<std::uint32_t>(std::min(events, n)));
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    closeBarsBefore(i);  // the bar lines after event eventsBefore - 1
    AddEvent(part, book.Melody[i], score.events[i], bars.Current(), msPerWhole);
    bars.Advance(part.events.back().length);
  }
  closeBarsBefore(SIZE_MAX);
  bars.Finish(static_cast<std::uint32_t>(n));
  return song;
}

}  // namespace tindral

namespace tindral {

std::string ClassicAsJianpuLy(const WrittenScore& score, std::string_view bytes) {
  return WriteJianpuLy(ClassicSong(score, bytes), bytes);
}

}  // namespace tindral
