// Sixteen rows of fast notes driven by thousands of random play / pause / continue / stop
// commands on the real clock. Also run under ThreadSanitizer: no race, no deadlock, no crash,
// every note ended by its own note off before its row's next one, and none left sounding after
// a stop.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "MidiMessage.h"
#include "PlayRules.h"
#include "RecordingOutput.h"
#include "RowSettings.h"
#include "TMusicBook.h"
#include "TPlayMIDI.h"

namespace {

using tindral::RecordingOutput;
using tindral::RowSettings;
constexpr int kRows = tindral::kRowCount;

TEST(PlayerStress, RandomCommandsNeverLeaveANoteSounding) {
  std::mt19937 random(20240611);
  RecordingOutput out;
  std::array<RowSettings, kRows> rows;
  std::array<TMusicBook, kRows> books;
  for (TMusicBook& book : books) {
    // Notes of 0-3 ms with rests, keys past 127 and a few negative lengths.
    std::uniform_int_distribution<int> key(0, 140), length(-1, 3);
    for (int i = 0; i < 300; ++i) {
      book.Melody.push_back({static_cast<std::uint8_t>(key(random) % 3 == 0 ? 0 : key(random)),
                             length(random)});
    }
    book.ptr = static_cast<std::int32_t>(book.Melody.size());
  }
  std::array<std::unique_ptr<TPlayMIDI>, kRows> players;

  auto end = [&](int i) {
    if (players[i] == nullptr) return;
    players[i]->Terminate();
    players[i]->WaitFor();
    players[i].reset();
  };

  std::uniform_int_distribution<int> command(0, 99), row(0, kRows - 1), byte(0, 127), pauseUs(0, 300);
  std::array<int, 16> sounding{};
  for (int n = 0; n < 3000; ++n) {
    const int c = command(random);
    if (c < 30) {  // Play: some rows (or all) start again, together
      const bool all = c < 10;
      const int first = row(random);
      const auto start = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
      for (int i = 0; i < kRows; ++i) {
        if (!all && i != first && i != (first + 5) % kRows) continue;
        end(i);
        players[i] = std::make_unique<TPlayMIDI>(books[i], rows[i], out, tindral::SteadyClock());
        players[i]->player = static_cast<std::uint8_t>(i);
        players[i]->Start(start);
      }
    } else if (c < 50) {  // Pause
      for (auto& p : players) {
        if (p != nullptr && !p->Finished()) p->Suspend();
      }
    } else if (c < 70) {  // Continue
      for (auto& p : players) {
        if (p != nullptr && p->Suspended()) p->Resume();
      }
    } else if (c < 80) {  // Stop everything
      for (int i = 0; i < kRows; ++i) end(i);
      ASSERT_EQ(out.SoundingNotes(), 0) << "after command " << n;
      ASSERT_EQ(tindral::CheckNotePairs(out.Messages(), sounding), "") << "after command " << n;
      out.Clear();
    } else {  // The user moves a row's controls
      const int i = row(random);
      rows[i].instrument = static_cast<std::uint8_t>(byte(random));
      rows[i].velocity = static_cast<std::uint8_t>(byte(random));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
  }
  players = {};  // Close: destroy every player, paused or not
  EXPECT_EQ(out.SoundingNotes(), 0);
  EXPECT_EQ(tindral::CheckNotePairs(out.Messages(), sounding), "");
}

}  // namespace
