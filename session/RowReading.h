#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "JlyReader.h"
#include "PlayRules.h"
#include "PlayStretch.h"
#include "ReadProgress.h"
#include "ScoreLanguage.h"
#include "ScoreText.h"
#include "SongLines.h"
#include "TMusicBook.h"
#include "WrittenScore.h"

namespace tindral {

// How a row reads a text: the file's name says which language it is in (with the text,
// DetectScoreLanguage), and of a jianpu-ly text of several parts the row plays one.
struct ReadAs {
  std::string_view fileName;  // "" for a text of no file: the content alone decides
  std::size_t part = 0;       // from 0; past the last part the row plays the last one
};

// One reading of a row's score file: the bytes as read and what the reader made of them. Never
// changes once made; a player keeps the reading it plays alive while the row reads its file
// again.
//
// Whatever the language, a row plays lines (SongLines.h): a classic score is one line, its book;
// a part of a jianpu-ly song as many as its chords need, each a book of notes and rests that a
// player of its own plays on the row's channel, all of one length. Players, schedules and
// exports play the lines and never ask which language wrote them.
class RowReading {
 public:
  // Reads `text` (a score file's whole content) for the player. Throws std::bad_alloc when the
  // score has more events than memory holds. `progress` as TMusicBook::LoadText's (a jianpu-ly
  // text is told of once, when it is read).
  explicit RowReading(std::string text, ReadProgress* progress = nullptr, ReadAs as = {});

  const std::string& Text() const { return *text_; }
  // The first line's book: a classic score's, or the melody line of a part.
  const TMusicBook& Book() const { return lines_.front().book; }
  // Every line the row plays, at least one; the first is Book().
  const std::vector<PlayLine>& Lines() const { return lines_; }
  Charset TextCharset() const { return charset_; }  // as the reader chose it for the whole text

  ScoreLanguage Language() const { return language_; }
  // The parts of the text (1 for a classic score), which one this reading plays (from 0), and
  // its instrument= as written (UTF-8, "" when none or classic).
  std::size_t PartCount() const { return partCount_; }
  std::size_t Part() const { return part_; }
  const std::string& PartName() const { return partName_; }
  // The General MIDI program the part's instrument= names (PartInstrumentProgram), if any.
  std::optional<std::uint8_t> PartProgram() const { return partProgram_; }
  // The song as the jianpu-ly reader read it, with its findings; null for a classic score.
  const std::shared_ptr<const SongReading>& JianpuLy() const { return song_; }

  // The book's playing length in ms (PlayLengthMs), and the written event sounding `ms` into it
  // (EventAt; of a part, the event of Written() that the first line sounds then): the same
  // answers, from an index made with the reading, so that a score of millions of events
  // answers at once (the view asks once a frame).
  std::int64_t LengthMs() const { return lengthMs_; }
  std::optional<std::size_t> EventAt(std::int64_t ms) const;
  // The same event with the pass it sounds on then (EventPasses: 1 the first time, 2 when a
  // repeat or a jump plays it again ...; of a classic score always 1), which says the verse
  // sung (SungVerse).
  struct Place {
    std::size_t event = 0;
    std::uint32_t pass = 1;
    bool operator==(const Place&) const = default;
  };
  std::optional<Place> PlaceAt(std::int64_t ms) const;
  // Where a play from `place` starts, ms into the book: where the first line sounds that event
  // on that pass (of a song, after the repeats and jumps that come before it, fermatas held; a
  // rest or a tied note's continuation as far after the note sounding before it as it is
  // written); none when it has no such pass.
  std::optional<std::int64_t> PlaceStartMs(const Place& place) const;

  // The score as written (signs, bar lines, the key's letter, findings), decoded from the same
  // text at the first call (of a part, SongPartWritten); the player never needs it. Any thread: a call while another thread
  // decodes waits for it (a long score's is decoded off the user-interface thread).
  const WrittenScore& Written() const;
  // Of a long text, only the beginning may be worth decoding: the size of the beginning that
  // showing or reading its first `bytes` takes. All of the text when it is no longer, else up
  // to the last line end or space at or before `bytes` (neither is ever part of a note's signs
  // or of a character, in UTF-8 as in GBK), or all of it when there is none.
  std::size_t BeginningSize(std::size_t bytes) const;
  // The written notation of the text's first `size` bytes (BeginningSize), in the encoding the
  // reader chose for the whole text. Made anew at each call; any thread. (A jianpu-ly text is
  // read whole: its Written().)
  WrittenScore WrittenBeginning(std::size_t size) const;

  // The same text as it plays at `practice`'s speed and transposition on row `row`: every
  // event of every line moved (PlayRules' Transposed) and its length such that each starts
  // where the exact schedule at that speed has it (AtSpeedMs of its start), the tempo and key
  // with them. For the exports; what is written (Written) stays as it is.
  std::shared_ptr<const RowReading> Practised(int row, const Practice& practice) const;
  // The same text as it plays over `stretch` in `passes` passes, written out (StretchBook of
  // every line): a loop or a count-in rendered offline.
  std::shared_ptr<const RowReading> Stretched(const PlayStretch& stretch, int passes) const;

 private:
  RowReading(const RowReading& from, std::vector<PlayLine> lines);
  void ReadSong(ReadAs as);
  void Index();
  static constexpr std::size_t kIndexBlock = 1024;  // events from one indexed start to the next

  // Shared with the readings made from this one (Practised, Stretched), as the song is: the
  // song's spans and its text view point into it.
  std::shared_ptr<const std::string> text_;
  std::vector<PlayLine> lines_;
  Charset charset_ = Charset::Utf8;
  ScoreLanguage language_ = ScoreLanguage::Classic;
  std::size_t partCount_ = 1, part_ = 0;
  std::string partName_;
  std::optional<std::uint8_t> partProgram_;
  std::shared_ptr<const SongReading> song_;
  std::vector<std::int64_t> blockStarts_;  // the start (ms) of every kIndexBlock-th event
  std::vector<std::uint8_t> passes_;       // of a song's part: EventPasses of the first line
  std::int64_t lengthMs_ = 0;
  mutable std::unique_ptr<const WrittenScore> written_;
  mutable std::once_flag writtenOnce_;
};

}  // namespace tindral
