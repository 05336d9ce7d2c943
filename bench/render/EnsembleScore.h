#pragma once

// The made-up sixteen-row score that the render benchmarks play: melody, harmony, bass and
// drums, the same notes every time.

#include <cstdint>
#include <string>

namespace tindral::bench {

constexpr int kRows = 16;

struct RowStyle {
  int program;
  const char* lengths;  // signs for quarter, half, one, two beats to pick from
  const char* octave;   // sign put after every note: "", "v", "vv" or "^"
};

// An ensemble: melody, harmony, bass; the tenth row is the drums.
constexpr RowStyle kStyles[kRows] = {
    {0, "- -", ""},       {73, "- -", "^"},  {48, "+ ", ""},     {41, " +", ""},
    {42, "+", "v"},       {24, "- ", ""},    {56, " ", ""},      {60, "+ ", "v"},
    {32, " ", "vv"},      {0, "-", "vv"},    {65, "- ", ""},     {71, " -", ""},
    {19, "++", "v"},      {46, "--", "^"},   {52, "+", ""},      {11, "- ", "^"}};

inline std::uint32_t Random(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// One row's score: notes (some rests) to exactly `pieceMs` at 500 ms a beat; adds its notes to
// `notes`.
inline std::string MakeScore(int row, std::int64_t pieceMs, int& notes) {
  std::uint32_t state = 12345u + static_cast<std::uint32_t>(row) * 977u;
  std::string text = "1=C\n120\n";
  const std::string lengths = kStyles[row].lengths;
  std::int64_t ms = 0;
  while (ms < pieceMs) {
    char sign = lengths[Random(state) % lengths.size()];
    std::int64_t dur = sign == '-' ? 250 : sign == '+' ? 1000 : 500;
    if (ms + dur > pieceMs) sign = '-', dur = 250;
    if (row == 9) {  // kick, snare, closed hi-hat: keys 36, 38, 42
      static const char* const kDrums[] = {"1vv", "2vv", "4vv#", "4vv#"};
      text += kDrums[Random(state) % 4];
    } else if (Random(state) % 10 == 0) {
      text += '0';
    } else {
      text += static_cast<char>('1' + Random(state) % 7);
      text += kStyles[row].octave;
      ++notes;
    }
    if (row == 9) ++notes;
    if (sign != ' ') text += sign;
    text += ' ';
    ms += dur;
  }
  return text + "\n";
}

}  // namespace tindral::bench
