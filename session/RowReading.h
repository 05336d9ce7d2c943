#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PlayRules.h"
#include "PlayStretch.h"
#include "ReadProgress.h"
#include "ScoreText.h"
#include "TMusicBook.h"
#include "WrittenScore.h"

namespace tindral {

// One reading of a row's score file: the bytes as read and what the reader made of them. Never
// changes once made; a player keeps the reading it plays alive while the row reads its file
// again.
class RowReading {
 public:
  // Reads `text` (a score file's whole content) for the player. Throws std::bad_alloc when the
  // score has more events than memory holds. `progress` as TMusicBook::LoadText's.
  explicit RowReading(std::string text, ReadProgress* progress = nullptr);

  const std::string& Text() const { return text_; }
  const TMusicBook& Book() const { return book_; }
  Charset TextCharset() const { return charset_; }  // as the reader chose it for the whole text

  // The book's playing length in ms (PlayLengthMs), and the event sounding `ms` into it
  // (EventAt): the same answers, from an index made with the reading, so that a score of
  // millions of events answers at once (the view asks once a frame).
  std::int64_t LengthMs() const { return lengthMs_; }
  std::optional<std::size_t> EventAt(std::int64_t ms) const;

  // The score as written (signs, bar lines, the key's letter, findings), decoded from the same
  // text at the first call; the player never needs it. Any thread: a call while another thread
  // decodes waits for it (a long score's is decoded off the user-interface thread).
  const WrittenScore& Written() const;
  // Of a long text, only the beginning may be worth decoding: the size of the beginning that
  // showing or reading its first `bytes` takes. All of the text when it is no longer, else up
  // to the last line end or space at or before `bytes` (neither is ever part of a note's signs
  // or of a character, in UTF-8 as in GBK), or all of it when there is none.
  std::size_t BeginningSize(std::size_t bytes) const;
  // The written notation of the text's first `size` bytes (BeginningSize), in the encoding the
  // reader chose for the whole text. Made anew at each call; any thread.
  WrittenScore WrittenBeginning(std::size_t size) const;

  // The same text as it plays at `practice`'s speed and transposition on row `row`: every
  // event moved (PlayRules' Transposed) and its length such that each starts where the exact
  // schedule at that speed has it (AtSpeedMs of its start), the tempo and key with them. For
  // the exports; what is written (Written) stays as it is.
  std::shared_ptr<const RowReading> Practised(int row, const Practice& practice) const;
  // The same text as it plays over `stretch` in `passes` passes, written out (StretchBook):
  // a loop or a count-in rendered offline.
  std::shared_ptr<const RowReading> Stretched(const PlayStretch& stretch, int passes) const;

 private:
  RowReading(std::string text, TMusicBook book, Charset charset);
  void Index();
  static constexpr std::size_t kIndexBlock = 1024;  // events from one indexed start to the next

  std::string text_;
  TMusicBook book_;
  Charset charset_ = Charset::Utf8;
  std::vector<std::int64_t> blockStarts_;  // the start (ms) of every kIndexBlock-th event
  std::int64_t lengthMs_ = 0;
  mutable std::unique_ptr<const WrittenScore> written_;
  mutable std::once_flag writtenOnce_;
};

}  // namespace tindral
