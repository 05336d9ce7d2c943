#pragma once

#include <string_view>
#include <vector>

#include "ScoreFindings.h"
#include "ScoreText.h"
#include "TMusicBook.h"
#include "WrittenEvent.h"

namespace tindral {

// A score as the player reads it (`book`, the one reading there is) together with how its text
// writes it: what the engraver draws, the MusicXML export converts and `check` reports.
struct WrittenScore {
  TMusicBook book;
  Charset charset = Charset::Utf8;        // the text was read in
  std::vector<WrittenEvent> events;       // one per book.Melody event, same index
  std::vector<WrittenBarLine> barLines;   // in file order
  char keyLetter = 0;                     // 'C' to 'B' as the key line names it; 0 for none
  // The tempo token's bytes in the text; equal when there is none.
  std::size_t tempoBegin = 0, tempoEnd = 0;
  std::vector<Finding> findings;          // in file order
};

// Reads score bytes with TMusicBook::LoadText, listening to the reader. Throws std::bad_alloc
// like LoadText.
WrittenScore ReadWrittenScore(std::string_view bytes);
// The same in the charset `text` has (the whole file's, of which `text` may be the beginning).
WrittenScore ReadWrittenScore(const ScoreText& text);

}  // namespace tindral
