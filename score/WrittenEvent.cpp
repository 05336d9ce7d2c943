/*
 * Builds the written form of one event sign by sign: StartWrittenEvent takes the digit, then
 * ApplySign runs for the signs in text order, because their order changes the length.
 */
#include "WrittenEvent.h"

#include <limits>

namespace tindral {

namespace {

void Count(std::int32_t& n, int by) {
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  // Stops at the same distance on both sides of 0, so a count can't overflow.
  if (by > 0 ? n < kMost : n > -kMost) n += by;
}

// Lowest terms, then the exact length given up once it leaves its bounds.
void Settle(WrittenEvent& e) {
  while (e.beatsShift > 0 && e.beatsNum % 2 == 0) {
    e.beatsNum /= 2;
    --e.beatsShift;
  }
  // Checked after each sign, so the next one starts from a numerator of at most 2^40 and its
  // result fits 64 bits.
  if (e.beatsShift > kMaxBeatsShift || e.beatsNum > kMaxBeatsNum) {
    e.exact = false;
    e.beatsNum = 1;
    e.beatsShift = 0;
  }
}

}  // namespace

WrittenEvent StartWrittenEvent(char digit, std::size_t offset, TextPos where) {
  WrittenEvent e;
  e.where = where;
  e.begin = offset;
  e.end = offset + 1;
  e.digit = digit;
  return e;
}

bool ApplySign(WrittenEvent& e, char sign, std::size_t offset) {
  switch (sign) {
    case '^': Count(e.octaves, 1); break;
    case 'v': case 'V': Count(e.octaves, -1); break;
    case '#': Count(e.accidental, 1); break;
    case 'b': case 'B': Count(e.accidental, -1); break;
    case '-':
      Count(e.halvings, 1);
      ++e.beatsShift;
      e.floatBeats /= 2;
      break;
    case '.':
      Count(e.dots, 1);
      e.beatsNum *= 3;
      ++e.beatsShift;
      e.floatBeats *= 1.5;
      break;
    case '+':
      Count(e.addedBeats, 1);
      // One beat is 2^beatsShift units of the current fraction: "-+" gives 1/2, then (1 + 2)/2 =
      // 1.5 beats.
      e.beatsNum += std::int64_t{1} << e.beatsShift;
      e.floatBeats += 1;
      break;
    default:
      return false;
  }
  Settle(e);
  e.end = offset + 1;
  return true;
}

}  // namespace tindral
