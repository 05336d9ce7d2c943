// What an idle program costs: the share of one core used while the built-in synthesizer is
// open on a sound server and nothing plays, first while the stream still plays silence, then
// once it has gone idle (corked after PulseAudioSink::kIdleSeconds of silence). Measured for
// the synthesizer alone, in this process, and for the whole window program (`tindral`, started
// as a user starts it, offscreen unless there is a DISPLAY), from the kernel's accounting of
// user and system time. On a private PulseAudio server with a null sink.
//
//   bench_idle [SECONDS]      each idle measurement lasts SECONDS (default 10)
//
// How late the first note after idle silence is heard, against notes sent while the stream
// plays: bench_output_latency's "after idle" run.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../ProcStat.h"
#include "BuiltInSynth.h"
#include "OutputError.h"
#include "PrivatePulseServer.h"
#include "PulseAudioSink.h"
#include "QuietAudioLibraries.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// User and system seconds of this process, or of process `pid` (from /proc).
double CpuSeconds(pid_t pid = 0) {
  if (pid == 0) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
  }
  const std::vector<std::string> fields = tindral::bench::ProcStatFields(std::to_string(pid));
  return double(tindral::bench::ProcStatNumber(fields, 14) + tindral::bench::ProcStatNumber(fields, 15)) /
         double(sysconf(_SC_CLK_TCK));  // utime and stime
}

// Percent of one core that `pid` (0: this process) used over `span`.
double CpuPercent(std::chrono::duration<double> span, pid_t pid = 0) {
  const double before = CpuSeconds(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(span);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * (CpuSeconds(pid) - before) / wall;
}

const auto kUntilIdle = std::chrono::duration<double>(tindral::PulseAudioSink::kIdleSeconds + 1.5);

void MeasureSynth(std::chrono::duration<double> span) {
  tindral::BuiltInSynth synth(tindral::BuiltInSynth::FindSoundFont(),
                              tindral::BuiltInSynth::Audio::kDevice);
  std::this_thread::sleep_for(200ms);  // opened and playing silence
  const double playing = CpuPercent(2s);
  const auto giveUp = Clock::now() + 30s;
  while (!synth.Idle() && Clock::now() < giveUp) std::this_thread::sleep_for(50ms);
  const bool idle = synth.Idle();
  const double idleCpu = CpuPercent(span);
  std::printf("synthesizer alone (%s): %.2f %% of a core playing silence, %.2f %% %s\n",
              synth.Name().c_str(), playing, idleCpu,
              idle ? "once idle" : "(it never went idle)");
}

void MeasureWindow(const char* program, std::chrono::duration<double> span) {
  if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto started = Clock::now();
  std::this_thread::sleep_for(1s);  // started, output opened
  const double playing = CpuPercent(1.5s, child);  // before kIdleSeconds of silence
  std::this_thread::sleep_until(started + std::chrono::duration_cast<Clock::duration>(kUntilIdle + 1s));
  const double idle = CpuPercent(span, child);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  std::printf("window program (%s): %.2f %% of a core from 1 to 2.5 s (silence played), "
              "%.2f %% idle, from %.1f s on\n",
              std::getenv("DISPLAY") ? "on the DISPLAY" : "offscreen", playing, idle,
              std::chrono::duration<double>(kUntilIdle + 1s).count());
}

}  // namespace

int main(int argc, char** argv) {
  tindral::QuietAudioLibraries();
  if (tindral::BuiltInSynth::FindSoundFont().empty() || !tindral::PrivatePulseServer::Installed()) {
    std::printf("needs a General MIDI SoundFont and PulseAudio\n");
    return 0;
  }
  const std::chrono::duration<double> span(argc > 1 ? std::atof(argv[1]) : 10.0);
  tindral::PrivatePulseServer server;
  std::printf("private PulseAudio server, null sink; the stream goes idle after %.0f s of "
              "silence; CPU over %.0f s, goal <= 0.5 %% idle\n",
              tindral::PulseAudioSink::kIdleSeconds, span.count());
  try {
    MeasureSynth(span);
  } catch (const tindral::OutputError& e) {
    std::printf("no output: %s\n", e.what());
  }
#ifdef TINDRAL_WINDOW_PROGRAM
  MeasureWindow(TINDRAL_WINDOW_PROGRAM, span);
#endif
  return 0;
}
