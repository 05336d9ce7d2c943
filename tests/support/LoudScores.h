#pragma once

// Scores that push the master stage, shared by the loudness tests and the loudness benchmark.

#include <cstdint>
#include <random>
#include <string>

#include "PlayRules.h"

namespace tindral {

// FluidR3_GM's fifteen loudest programs by the peak of one note (bench_synth_gain).
inline constexpr std::uint8_t kLoudestPrograms[15] = {82, 81, 95, 62, 100, 63, 88, 87,
                                                      51, 93, 96, 50, 86, 84, 83};

// A row of fast notes (eighths and sixteenths at 160 beats a minute) over two octaves, lasting
// `seconds`; the percussion row plays kick, snare and hi-hats. The same row every time.
inline std::string FastRowScore(int row, double seconds) {
  std::mt19937 random(100 + row);
  std::string text = "1=C\n160\n";
  for (double ms = 0; ms < seconds * 1000;) {
    const bool sixteenth = random() % 2 == 0;
    if (row == kPercussionRow) {
      static const char* const kDrums[] = {"1vv", "2vv", "4vv#", "6vv#", "3vv"};
      text += kDrums[random() % 5];
    } else {
      text += static_cast<char>('1' + random() % 7);
      text += random() % 2 ? "" : "^";
    }
    text += sixteenth ? "-- " : "- ";
    ms += sixteenth ? 93.75 : 187.5;
  }
  return text + "\n";
}

}  // namespace tindral
