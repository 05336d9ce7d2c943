#pragma once

#include <memory>

#include "Row.h"
#include "WrittenScore.h"

namespace tindral {

// One part of what the score view shows: a row that has a file.
struct ShownPart {
  int row;  // 0-15
  std::shared_ptr<const RowReading> reading;  // kept while shown
  // reading->Written(); of a long text, the written notation of the beginning the view shows
  // (ScoreLayoutJob), more of it as the user scrolls on or the music plays on.
  const WrittenScore& score;
};

}  // namespace tindral
