#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ReadObserver.h"
#include "ScoreText.h"

namespace tindral {

// What in a score its writer most likely did not mean, as `tindral-cli check` lists it and the
// drawn score marks it.
enum class FindingKind {
  NoKey,             // on the key line
  TempoMissing,      // where the tempo was sought
  TempoNotNumber,    // at the tempo token
  ReadingEnded,      // text before the first note: the score is empty
  SignInWord,        // at the b or v; it changed the event before it
  KeyOutOfRange,     // at the note's digit
  DurationNotPositive,  // at the note's (or rest's) digit
  Song,              // in the song model's words (SongFinding): the jianpu-ly reader's, or a
                     // classic score's jianpu-ly habits (JianpuLyHints); at the place it names
};

struct Finding {
  TextPos where;
  FindingKind kind;
  std::string english;  // UTF-8
  std::string chinese;  // UTF-8
};

// Collects what the reader reports, worded for the file's writer in both languages. Derive from
// it to be told more of what the reader sees (call the base for the methods overridden here).
class FindingCollector : public ReadObserver {
 public:
  Charset charset = Charset::Utf8;
  std::vector<Finding> findings;  // in the order told; see SortFindings

  void CharsetChosen(Charset c) override { charset = c; }
  void NoKey(TextPos where) override;
  void TempoMissing(TextPos where) override;
  void TempoNotNumber(TextPos where, std::string_view token) override;
  void ReadingEnded(TextPos where, std::string_view character) override;
  void SignInWord(TextPos where, char letter) override;
  void KeyOutOfRange(TextPos note, std::uint8_t tune, bool wrapped) override;
  void DurationNotPositive(TextPos note, std::int32_t dur) override;

 private:
  void Add(TextPos where, FindingKind kind, std::string english, std::string chinese);
  std::string Describe(std::string_view c, bool chinese) const;
};

// The reader reports a note's key and length once the signs after it are read; this puts every
// finding back in file order (stable, so findings at one place keep their order).
void SortFindings(std::vector<Finding>& findings);

}  // namespace tindral
