// How exactly sixteen rows keep time: each row plays the same number of short notes against a
// recording output that stamps every message, once with the player's own scheduling (every event
// waits for its moment on the row's clock) and once with plain relative sleeps (each event sleeps
// its duration after the previous one, the old model), in the same run.
//
// Usage: bench_timing [events per row (1000)] [note length in ms (20)] [speed in % (100)]
//                     [keys per chord (1)]
// With chords of k keys every row plays each event as a chord, as a song's part does: k players
// (lines) on the row's channel, each a key of the chord; every note on counts.
// Onset error = moment of a note on minus its ideal moment (start + index x length, scaled by
// 100 / speed). At a speed other than 100 % the rows play as the practice control plays them
// (TPlayMIDI::SetSpeed before Start), and the relative sleeps sleep each duration so scaled.
// Drift = median onset error of a row's last 100 events minus that of its first 100 (the row
// with the largest drift is reported). CPU = process CPU time over wall time, % of one core.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "MidiMessage.h"
#include "PlayRules.h"
#include "RecordingOutput.h"
#include "RowSettings.h"
#include "TMusicBook.h"
#include "TPlayMIDI.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace midi = tindral::midi;
constexpr int kRows = tindral::kRowCount;

struct Figures {
  double p50 = 0, p99 = 0, max = 0, drift = 0, cpuPct = 0;
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * (v.size() - 1) + 0.5)];
}

// Onset errors per row, in milliseconds, from the recorded note ons.
Figures Measure(const tindral::RecordingOutput& out, Clock::time_point start, int events,
                milliseconds length, double speed, double cpuSeconds, double wallSeconds, int keys = 1) {
  std::vector<std::vector<double>> errors(kRows);
  for (const auto& e : out.Messages()) {
    if ((midi::Status(e.message) & midi::kStatusMask) != midi::kNoteOnStatus) continue;
    auto& row = errors[midi::Status(e.message) & midi::kChannelMask];
    const auto ideal = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::milli>(
                                       length.count() * static_cast<double>(row.size() / keys) / speed));
    row.push_back(std::chrono::duration<double, std::milli>(e.time - ideal).count());
  }
  Figures f;
  std::vector<double> all;
  const std::size_t window = std::min(100, events / 2);
  for (const auto& row : errors) {
    all.insert(all.end(), row.begin(), row.end());
    if (row.size() < 2 * window) continue;
    const double drift = Quantile({row.end() - window, row.end()}, 0.5) -
                         Quantile({row.begin(), row.begin() + window}, 0.5);
    if (std::abs(drift) > std::abs(f.drift)) f.drift = drift;
  }
  f.p50 = Quantile(all, 0.5);
  f.p99 = Quantile(all, 0.99);
  f.max = Quantile(all, 1.0);
  f.cpuPct = 100 * cpuSeconds / wallSeconds;
  if (all.size() != static_cast<std::size_t>(kRows) * events * keys) {
    std::fprintf(stderr, "bench_timing: %zu note ons recorded, %d expected\n", all.size(), kRows * events * keys);
  }
  return f;
}

// The sixteen rows' players at `speed`, started at one moment 100 ms from now: straight
// through and waited for, or with `loopEvents`, looping their first `loopEvents` events (a
// practised passage) until `events` note ons have gone out. A loop's passes follow each other
// with no gap, so the ideal moments are the same as the straight schedule's, and any error at a
// loop's seam shows as drift.
Figures PlayersOnTheirClock(const std::vector<TMusicBook>& books, int events, milliseconds length,
                            double speed, int loopEvents = 0) {
  const int keys = static_cast<int>(books.size()) / kRows;  // the lines of each row
  tindral::RecordingOutput out;
  std::vector<tindral::RowSettings> rows(kRows);
  std::vector<std::unique_ptr<TPlayMIDI>> players;
  const double cpu0 = CpuSeconds();
  const auto wall0 = Clock::now();
  const auto start = Clock::now() + milliseconds(100);
  const auto loop = tindral::LoopOf(0, loopEvents * length.count());
  for (std::size_t i = 0; i < books.size(); ++i) {
    players.push_back(std::make_unique<TPlayMIDI>(books[i], rows[i % kRows], out, tindral::SteadyClock()));
    players.back()->player = static_cast<std::uint8_t>(i % kRows);
    if (speed != 1) players.back()->SetSpeed(speed, start);
    if (loopEvents > 0) {
      players.back()->Start(start, *loop);
    } else {
      players.back()->Start(start);
    }
  }
  if (loopEvents > 0) {
    // Half an event before the next pass would start: every note on of `events` has gone out.
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(
                    (events - 0.5) * length.count() / speed)));
    for (auto& p : players) p->Terminate();
  }
  for (auto& p : players) p->WaitFor();
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  return Measure(out, start, events, length, speed, CpuSeconds() - cpu0, wall, keys);
}

// The old model: the same messages, each wait a relative sleep of the event's duration.
Figures RelativeSleeps(const std::vector<TMusicBook>& books, int events, milliseconds length,
                       double speed) {
  tindral::RecordingOutput out;
  std::vector<std::thread> threads;
  const double cpu0 = CpuSeconds();
  const auto wall0 = Clock::now();
  const auto start = Clock::now() + milliseconds(100);
  for (int i = 0; i < kRows; ++i) {
    threads.emplace_back([&, i] {
      const auto channel = static_cast<std::uint8_t>(i);
      std::this_thread::sleep_until(start);
      for (const TNote& note : books[i].Melody) {
        out.Send(tindral::midi::ChangeProgram(channel, 0));
        out.Send(tindral::midi::NoteOn(channel, note.tune, 127));
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(note.dur / speed));
        out.Send(tindral::midi::NoteOff(channel, note.tune, 127));
      }
    });
  }
  for (auto& t : threads) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  return Measure(out, start, events, length, speed, CpuSeconds() - cpu0, wall);
}

void Print(const char* model, const Figures& f) {
  std::printf("%-22s p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms  drift %8.3f ms  cpu %5.2f %%\n", model,
              f.p50, f.p99, f.max, f.drift, f.cpuPct);
}

}  // namespace

int main(int argc, char** argv) {
  const int events = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1000;
  const milliseconds length(argc > 2 ? std::max(1, std::atoi(argv[2])) : 20);
  const int percent = argc > 3 ? std::clamp(std::atoi(argv[3]), tindral::kMinSpeedPercent,
                                            tindral::kMaxSpeedPercent)
                               : 100;
  const double speed = percent / 100.0;
  const int keys = argc > 4 ? std::clamp(std::atoi(argv[4]), 1, 8) : 1;
  std::vector<TMusicBook> books(kRows);
  for (int i = 0; i < kRows; ++i) {
    for (int e = 0; e < events; ++e) {
      books[i].Melody.push_back({static_cast<std::uint8_t>(48 + (i + e) % 36), static_cast<std::int32_t>(length.count())});
    }
    books[i].ptr = events;
  }
  // The chords' other keys, a third apart: a line each.
  std::vector<TMusicBook> chords = books;
  for (int k = 1; k < keys; ++k) {
    for (int i = 0; i < kRows; ++i) {
      TMusicBook line = books[i];
      for (TNote& note : line.Melody) note.tune = static_cast<std::uint8_t>(note.tune + 4 * k);
      chords.push_back(line);
    }
  }
  std::printf("%d rows x %d events of %lld ms at %d %%, chords of %d keys\n", kRows, events,
              static_cast<long long>(length.count()), percent, keys);
  const Figures ours = PlayersOnTheirClock(chords, events, length, speed);
  Print("moments on row clock", ours);
  const int loopEvents = std::max(1, std::min(100, events / 4));
  const Figures looped =
      PlayersOnTheirClock(chords, events - events % loopEvents, length, speed, loopEvents);
  std::printf("(a loop of the first %d events, %d passes)\n", loopEvents, events / loopEvents);
  Print("looped on row clock", looped);
  const Figures baseline = RelativeSleeps(books, events, length, speed);
  Print("relative sleeps", baseline);
  std::printf("timing keys=%d speed_pct=%d p50_onset_ms=%.3f p99_onset_ms=%.3f drift_ms=%.3f "
              "baseline_drift_ms=%.3f cpu_pct=%.2f loop_p99_onset_ms=%.3f loop_drift_ms=%.3f\n",
              keys, percent, ours.p50, ours.p99, ours.drift, baseline.drift, ours.cpuPct, looped.p99,
              looped.drift);
}
