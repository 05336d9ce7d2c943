#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ScoreFindings.h"
#include "ScoreText.h"
#include "TMusicBook.h"

namespace tindral {

// How one event was written: its digit, where it stands and the signs after it, in order.
struct WrittenEvent {
  TextPos where;
  char digit = '0';   // '0' (a rest) to '7'
  std::string signs;  // of "^vV#bB-+.", as written
};

// A "|" of the melody.
struct WrittenBarLine {
  TextPos where;
  std::size_t eventsBefore = 0;
};

// A score as the player reads it (`book`, the one reading there is) together with what the
// text said beyond its events, for drawing it as written.
struct WrittenScore {
  TMusicBook book;
  std::vector<WrittenEvent> events;       // one per book.Melody event, same index
  std::vector<WrittenBarLine> barLines;   // in file order
  Charset charset = Charset::Utf8;
  char keyLetter = 0;                     // 'C' to 'B' as the key line names it; 0 for none
  std::vector<Finding> findings;          // in file order
};

// Reads score bytes with TMusicBook::LoadText, listening to the reader. Throws std::bad_alloc
// like LoadText.
WrittenScore ReadWrittenScore(std::string_view bytes);

}  // namespace tindral
