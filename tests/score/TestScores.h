#pragma once

// Helpers shared by the score tests.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "TMusicBook.h"

namespace tindral::test {

struct Event {
  int tune;
  std::int32_t dur;
  friend bool operator==(const Event&, const Event&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "(" << e.tune << ", " << e.dur << ")";
  }
};

inline std::vector<Event> EventsOf(const TMusicBook& book) {
  std::vector<Event> events;
  for (const TNote& note : book.Melody) events.push_back({note.tune, note.dur});
  return events;
}

inline TMusicBook Read(std::string_view text) {
  TMusicBook book;
  book.LoadText(text);
  return book;
}

// The name of a table row, made safe for GoogleTest.
inline std::string RowName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += plain ? c : '_';
  }
  return out;
}

}  // namespace tindral::test
