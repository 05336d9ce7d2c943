#include "RowReading.h"

#include <algorithm>
#include <cstdint>

#include "JianpuLyHints.h"
#include "PartInstrument.h"
#include "PlaySchedule.h"
#include "SongPerformance.h"
#include "SongWritten.h"
#include "SungVerse.h"
#include "Tempo.h"

namespace tindral {

RowReading::RowReading(std::string text, ReadProgress* progress, ReadAs as)
    : text_(std::make_shared<const std::string>(std::move(text))) {
  language_ = DetectScoreLanguage(as.fileName, Text());
  if (language_ == ScoreLanguage::JianpuLy) {
    ReadSong(as);
    if (progress) progress->TextRead(Text().size());
  } else {
    const ScoreText chosen(Text());
    charset_ = chosen.charset();
    lines_.emplace_back();
    lines_.front().book.LoadText(chosen, nullptr, progress);
  }
  Index();
}

RowReading::RowReading(const RowReading& from, std::vector<PlayLine> lines)
    : text_(from.text_), lines_(std::move(lines)), charset_(from.charset_), language_(from.language_),
      partCount_(from.partCount_), part_(from.part_), partName_(from.partName_),
      partProgram_(from.partProgram_), song_(from.song_) {
  Index();
}

// The whole song is read and performed, fermatas held over every part of its score, so that the
// rows that play its other parts stay with this one.
void RowReading::ReadSong(ReadAs as) {
  auto reading = std::make_shared<SongReading>(ReadJianpuLy(Text()));
  const Song& song = reading->song;
  partCount_ = std::max<std::size_t>(song.parts.size(), 1);
  part_ = std::min(as.part, partCount_ - 1);
  if (!song.parts.empty()) {
    const SongPart& part = song.parts[part_];
    partName_ = part.instrument;
    partProgram_ = PartInstrumentProgram(part.instrument);
    PerformanceOptions options;
    options.holdFermatas = true;
    options.text = Text();
    const SongPerformance performance = PerformSong(song, options);
    lines_ = PartLines(song, performance, part_, options.beatKey);
  }
  if (lines_.empty()) lines_.emplace_back();
  song_ = std::move(reading);
}

void RowReading::Index() {
  const TMusicBook& book = Book();
  blockStarts_.reserve(book.Melody.size() / kIndexBlock + 1);
  std::int64_t start = 0;
  for (std::size_t i = 0; i < book.Melody.size(); ++i) {
    if (i % kIndexBlock == 0) blockStarts_.push_back(start);
    start += EventLengthMs(book.Melody[i]);
  }
  lengthMs_ = start;
  if (song_) passes_ = EventPasses(lines_.front().events);
}

// Lengths are never negative: the starts only grow. Every event before the last indexed start
// at or before `ms` has ended by then.
std::optional<std::size_t> RowReading::EventAt(std::int64_t ms) const {
  const std::optional<Place> place = PlaceAt(ms);
  if (!place) return std::nullopt;
  return place->event;
}

std::optional<RowReading::Place> RowReading::PlaceAt(std::int64_t ms) const {
  if (ms < 0 || blockStarts_.empty()) return std::nullopt;
  const PlayLine& line = lines_.front();
  const auto block = std::upper_bound(blockStarts_.begin(), blockStarts_.end(), ms) - blockStarts_.begin() - 1;
  std::int64_t start = blockStarts_[block];
  for (std::size_t i = static_cast<std::size_t>(block) * kIndexBlock; i < line.book.Melody.size(); ++i) {
    const std::int64_t end = start + EventLengthMs(line.book.Melody[i]);
    if (ms < end) {
      if (line.events.empty()) return Place{i, 1};
      if (line.events[i] == kNoEvent) return std::nullopt;
      return Place{line.events[i], i < passes_.size() ? passes_[i] : 1u};
    }
    start = end;
  }
  return std::nullopt;
}

std::optional<std::int64_t> RowReading::PlaceStartMs(const Place& place) const {
  const PlayLine& line = lines_.front();
  if (line.events.empty()) {
    if (place.pass != 1 || place.event >= line.book.Melody.size()) return std::nullopt;
    return EventStartMs(line.book, place.event);
  }
  // A rest or a tied note's continuation does not sound itself: it is found after the written
  // event that sounds last before it (`sounding`), as far on as it is written after it.
  std::uint32_t sounding = kNoEvent;
  for (const std::uint32_t e : line.events)
    if (e != kNoEvent && e <= place.event && (sounding == kNoEvent || e > sounding)) sounding = e;
  const TMusicBook& written = Written().book;
  if (sounding == kNoEvent) {
    if (place.pass != 1 || place.event >= written.Melody.size()) return std::nullopt;
    return EventStartMs(written, place.event);
  }
  std::int64_t start = 0;
  for (std::size_t i = 0; i < line.book.Melody.size(); ++i) {
    if (line.events[i] == sounding && i < passes_.size() && passes_[i] == place.pass) {
      if (sounding == place.event) return start;
      return start + std::max<std::int64_t>(0, EventStartMs(written, place.event) - EventStartMs(written, sounding));
    }
    start += EventLengthMs(line.book.Melody[i]);
  }
  return std::nullopt;
}

const WrittenScore& RowReading::Written() const {
  std::call_once(writtenOnce_, [this] {
    if (song_) {
      written_ = std::make_unique<const WrittenScore>(SongPartWritten(song_->song, part_, Text(), song_->findings));
      return;
    }
    // A classic score written with jianpu-ly's habits says so where it shows its findings.
    WrittenScore score = ReadWrittenScore(Text());
    for (const SongFinding& f : JianpuLyHints(score, Text()))
      score.findings.push_back({f.where, FindingKind::Song, f.english, f.chinese});
    SortFindings(score.findings);
    written_ = std::make_unique<const WrittenScore>(std::move(score));
  });
  return *written_;
}

std::size_t RowReading::BeginningSize(std::size_t bytes) const {
  if (song_ || Text().size() <= bytes) return Text().size();
  const std::size_t at = std::string_view(Text()).substr(0, bytes + 1).find_last_of(" \n");
  return at == std::string_view::npos ? Text().size() : at;
}

WrittenScore RowReading::WrittenBeginning(std::size_t size) const {
  if (song_) return Written();
  return ReadWrittenScore(ScoreText(std::string_view(Text()).substr(0, size), charset_));
}

std::shared_ptr<const RowReading> RowReading::Practised(int row, const Practice& practice) const {
  std::vector<PlayLine> lines = lines_;
  for (PlayLine& line : lines) {
    TMusicBook& book = line.book;
    std::int64_t start = 0;  // in the score's own milliseconds
    for (TNote& note : book.Melody) {
      const std::int64_t end = start + EventLengthMs(note);
      note = Transposed(note, row, practice.transpose);
      // A slower speed lengthens: durations and the beat saturate as the reader's do.
      note.dur = SaturateMs(AtSpeedMs(end, practice.speedPercent) - AtSpeedMs(start, practice.speedPercent));
      start = end;
    }
    book.beatMs = SaturateMs(AtSpeedMs(book.beatMs, practice.speedPercent));
    // A tempo as large as 32 bits hold, at up to twice the speed: worked out in 64 bits, held to
    // what a tempo can be.
    book.beat = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{book.beat} * practice.speedPercent / 100, INT32_MAX));
    if (row != kPercussionRow) book.midTune = static_cast<std::uint8_t>(book.midTune + practice.transpose);
  }
  return std::shared_ptr<const RowReading>(new RowReading(*this, std::move(lines)));
}

std::shared_ptr<const RowReading> RowReading::Stretched(const PlayStretch& stretch, int passes) const {
  std::vector<PlayLine> lines;
  lines.reserve(lines_.size());
  for (const PlayLine& line : lines_) {
    PlayLine& out = lines.emplace_back();
    std::vector<std::uint32_t> sources;
    out.book = StretchBook(line.book, stretch, passes, line.velocities.empty() ? nullptr : &sources);
    // Each event written out keeps the velocity and the written event of the one it plays.
    for (const std::uint32_t source : sources) {
      out.velocities.push_back(source == kNoEvent ? 0 : line.velocities[source]);
      out.events.push_back(source == kNoEvent || line.events.empty() ? kNoEvent : line.events[source]);
    }
  }
  return std::shared_ptr<const RowReading>(new RowReading(*this, std::move(lines)));
}

}  // namespace tindral
