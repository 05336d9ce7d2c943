// Differential libFuzzer target: any bytes read as a classic score must play the same notes by
// the old path (TMusicBook's events by the player's rules) and through the song model
// (ClassicSong, PerformSong): keys, onsets and lengths (ClassicDifferential.h).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ClassicDifferential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string difference = tindral::test::CompareClassicWithSong(text);
  if (!difference.empty()) {
    std::fprintf(stderr, "classic and song model differ: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
