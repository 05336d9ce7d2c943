#include "Metronome.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "MidiMessage.h"
#include "PlayRules.h"

namespace tindral {

namespace {

constexpr int kMaxBeatsPerBar = 16;

// A whole number of beats 1-kMaxBeatsPerBar, or 0 when `beats` is none.
int WholeBeats(double beats) {
  const double whole = std::round(beats);
  if (std::abs(beats - whole) > 1e-6 || whole < 1 || whole > kMaxBeatsPerBar) return 0;
  return static_cast<int>(whole);
}

// The beat of a song's part as its first time and tempo say: a beat of the metre's unit (a
// quaver in 6/8), the bars after the pickup. None when the part has no events or the tempo is
// none.
std::optional<Beats> SongBeats(const SongPart& part) {
  const SongChange* time = nullptr;
  const SongChange* tempo = nullptr;
  for (const SongChange& change : part.changes) {
    if (change.event != 0) break;
    if (change.kind == SongChangeKind::Time) time = &change;
    if (change.kind == SongChangeKind::Tempo) tempo = &change;
  }
  if (part.events.empty()) return std::nullopt;
  Beats beats;
  const double perMinute = tempo ? tempo->beatsPerMinute : 84.0;
  const double beatWholes = tempo ? tempo->beat.ToDouble() : 0.25;
  const int unit = time ? time->beatUnit : 4;
  const int count = time ? time->beats : 4;
  if (perMinute <= 0 || beatWholes <= 0 || unit <= 0 || count < 1 || count > kMaxBeatsPerBar) return std::nullopt;
  const double beatMs = 60000.0 / perMinute / beatWholes / unit;
  if (beatMs < 1 || beatMs > 60000) return std::nullopt;
  beats.beatMs = static_cast<std::int32_t>(std::lround(beatMs));
  beats.beatsPerBar = count;
  const long pickup = time ? std::lround(time->pickup.ToDouble() * unit) : 0;
  beats.firstBarBeat = static_cast<int>(((pickup % count) + count) % count);
  return beats;
}

}  // namespace

Beats BeatsOf(const std::vector<std::shared_ptr<const RowReading>>& readings) {
  Beats beats;
  bool first = true;
  for (const auto& reading : readings) {
    if (!reading) continue;
    // A song says its metre: the first row that is one gives the beat, as a first row with bar
    // lines does.
    if (const auto& song = reading->JianpuLy(); song && reading->Part() < song->song.parts.size()) {
      if (const std::optional<Beats> sung = SongBeats(song->song.parts[reading->Part()])) return *sung;
      continue;
    }
    // A long score's whole writing is decoded only by the view, a part at a time, off this
    // thread: here its beginning alone.
    std::optional<WrittenScore> beginning;
    const std::size_t size = reading->BeginningSize(kBeatsTextBytes);
    const WrittenScore& score = size == reading->Text().size()
                                    ? reading->Written()
                                    : beginning.emplace(reading->WrittenBeginning(size));
    if (first && score.book.beatMs > 0) beats.beatMs = score.book.beatMs;
    first = false;
    if (score.barLines.empty()) continue;
    if (score.book.beatMs > 0) beats.beatMs = score.book.beatMs;
    // The length in beats of every stretch between bar lines, the one before the first too.
    std::vector<double> bars(score.barLines.size() + 1, 0.0);
    std::size_t bar = 0;
    for (std::size_t i = 0; i < score.events.size(); ++i) {
      while (bar < score.barLines.size() && score.barLines[bar].eventsBefore <= i) ++bar;
      bars[bar] += score.events[i].LengthInBeats();
    }
    std::map<int, int> count;  // full bars (a bar line on each side) by their length
    for (std::size_t b = 1; b < score.barLines.size(); ++b)
      if (const int whole = WholeBeats(bars[b])) ++count[whole];
    int most = 0;
    for (const auto& [length, n] : count)
      if (n > most) beats.beatsPerBar = length, most = n;
    if (most == 0) beats.beatsPerBar = WholeBeats(bars[0]) ? WholeBeats(bars[0]) : 4;
    // A first bar shorter than the others is a pickup: the bars start after it.
    const long pickup = std::lround(bars[0]);
    beats.firstBarBeat = static_cast<int>(((pickup % beats.beatsPerBar) + beats.beatsPerBar) % beats.beatsPerBar);
    break;
  }
  return beats;
}

namespace {

// Click `index`'s beat: a short note, accented on a bar's first beat, then a rest.
void AddBeat(TMusicBook& book, const Beats& beats, std::int64_t index) {
  const bool accent = (index - beats.firstBarBeat) % beats.beatsPerBar == 0;
  const std::int32_t click = std::min(kClickMs, beats.beatMs / 2);
  if (click <= 0) {
    book.Melody.push_back({accent ? kAccentClickKey : kClickKey, beats.beatMs});
    return;
  }
  book.Melody.push_back({accent ? kAccentClickKey : kClickKey, click});
  book.Melody.push_back({0, beats.beatMs - click});
}

TMusicBook EmptyClickBook(const Beats& beats) {
  TMusicBook book;
  book.beatMs = beats.beatMs;
  book.beat = static_cast<std::int32_t>(60000 / std::max(beats.beatMs, 1));
  return book;
}

}  // namespace

TMusicBook MetronomeBook(const Beats& beats, std::int64_t lengthMs) {
  TMusicBook book = EmptyClickBook(beats);
  for (std::int64_t i = 0; i * beats.beatMs < lengthMs && i < kMaxMetronomeBeats; ++i) AddBeat(book, beats, i);
  book.ptr = static_cast<std::int32_t>(book.Melody.size());
  return book;
}

ClickChannel::ClickChannel(MidiOutput& out) : out_(out) {
  for (int i = 0; i < kPlayers; ++i) {
    players_[i].channel = this;
    players_[i].index = i;
  }
}

void ClickChannel::Send(int player, std::uint32_t message) {
  const std::uint8_t status = midi::Status(message) & midi::kStatusMask;
  const bool on = status == midi::kNoteOnStatus && midi::Data2(message) > 0;
  const bool off = status == midi::kNoteOffStatus || status == midi::kNoteOnStatus;
  // Under the lock, so that what goes out keeps the order decided here.
  std::lock_guard lock(mutex_);
  if (on) {
    if (owner_ >= 0) out_.Send(noteOff_);
    owner_ = player;
    noteOff_ = midi::NoteOff(midi::Status(message) & midi::kChannelMask, midi::Data1(message), 0);
  } else if (off) {
    if (owner_ != player || midi::Data1(message) != midi::Data1(noteOff_)) return;
    owner_ = -1;
  }
  out_.Send(message);
}

TMusicBook CountInBook(const Beats& beats) {
  TMusicBook book = EmptyClickBook(beats);
  Beats counted = beats;
  counted.firstBarBeat = 0;  // a bar of its own: its first beat is the accented one
  for (int i = 0; i < beats.beatsPerBar; ++i) AddBeat(book, counted, i);
  book.ptr = static_cast<std::int32_t>(book.Melody.size());
  return book;
}

}  // namespace tindral
