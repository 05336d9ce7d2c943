// Measures how loud the built-in synthesizer alone (before its master stage) gets at its gain
// (BuiltInSynth::kGain) when sixteen rows play loudly together, rendered offline, for every
// General MIDI SoundFont found. Prints the peak sample (full scale is 1.0) per scene and the
// highest gain at which the synthesizer alone would stay below full scale: how much the master
// stage has to take back (bench_loudness measures what comes out of it).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BuiltInSynth.h"
#include "MidiMessage.h"
#include "PlayRules.h"

namespace {

using tindral::BuiltInSynth;

struct Event {
  int frame;
  std::uint32_t message;
};

// Renders `seconds` with the events (sorted by frame) and returns the peak |sample|.
float Peak(const std::string& font, std::vector<Event> events, double seconds) {
  BuiltInSynth synth(font, BuiltInSynth::Audio::kNone);
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  const int total = static_cast<int>(seconds * BuiltInSynth::kSampleRate);
  constexpr int kBlock = 64;
  std::vector<float> left(kBlock), right(kBlock);
  float peak = 0;
  std::size_t next = 0;
  for (int frame = 0; frame < total; frame += kBlock) {
    while (next < events.size() && events[next].frame <= frame) synth.Send(events[next++].message);
    synth.Render(left.data(), right.data(), kBlock);
    for (int i = 0; i < kBlock; ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
  }
  return peak;
}

int Frames(double ms) { return static_cast<int>(ms * BuiltInSynth::kSampleRate / 1000); }

// Sixteen rows of a loud band: row 10 drums, the others the given programs, velocity 127,
// random keys and lengths (50-400 ms) as fast rows play them.
std::vector<Event> Band(const std::vector<std::uint8_t>& programs, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Event> events;
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    const bool drums = channel == tindral::kPercussionRow;
    std::uniform_int_distribution<int> key(drums ? 35 : 48, drums ? 57 : 84);
    std::uniform_int_distribution<int> length(50, 400);
    double at = 0;
    while (at < 8000) {
      const std::uint8_t k = key(random);
      const double len = length(random);
      events.push_back({Frames(at), tindral::midi::ChangeProgram(channel, drums ? 0 : programs[channel % programs.size()])});
      events.push_back({Frames(at), tindral::midi::NoteOn(channel, k, 127)});
      events.push_back({Frames(at + len), tindral::midi::NoteOff(channel, k, 127)});
      at += len;
    }
  }
  return events;
}

// Sixteen rows playing the same notes on the same program at once: every voice in phase.
std::vector<Event> Unison(std::uint8_t program) {
  std::vector<Event> events;
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    if (channel == tindral::kPercussionRow) continue;  // its program is a drum kit
    for (int i = 0; i < 8; ++i) {
      const std::uint8_t key = 48 + 5 * i;
      events.push_back({Frames(250 * i), tindral::midi::ChangeProgram(channel, program)});
      events.push_back({Frames(250 * i), tindral::midi::NoteOn(channel, key, 127)});
      events.push_back({Frames(250 * i + 250), tindral::midi::NoteOff(channel, key, 127)});
    }
  }
  return events;
}

}  // namespace

int main() {
  std::vector<std::string> fonts;
  for (const char* name : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
    if (std::filesystem::exists(name)) fonts.push_back(name);
  }
  float worstBand = 0;
  for (const std::string& font : fonts) {
    const std::string label = std::filesystem::path(font).filename().string();
    // Programs by the peak of one note, middle C, velocity 127, loudest first.
    std::vector<std::pair<float, std::uint8_t>> byPeak;
    for (int program = 0; program < 128; ++program) {
      const std::uint8_t p = program;
      byPeak.emplace_back(Peak(font, {{0, tindral::midi::ChangeProgram(0, p)}, {0, tindral::midi::NoteOn(0, 60, 127)},
                                      {Frames(800), tindral::midi::NoteOff(0, 60, 127)}}, 1.0), p);
    }
    std::sort(byPeak.rbegin(), byPeak.rend());
    const std::uint8_t loudestProgram = byPeak[0].second;
    std::printf("%s: loudest single note: program %d, peak %.3f\n", label.c_str(), loudestProgram,
                byPeak[0].first);
    std::vector<std::uint8_t> loud, common = {0, 16, 19, 30, 48, 56, 61, 62, 80, 81, 29, 33, 38, 52, 24};
    std::printf("%s: the 15 loudest programs:", label.c_str());
    for (int i = 0; i < 15; ++i) {
      loud.push_back(byPeak[i].second);
      std::printf(" %d", byPeak[i].second);
    }
    std::printf("\n");
    for (const auto& [name, programs] : {std::pair{"common programs", common}, std::pair{"the 15 loudest programs", loud}}) {
      for (unsigned seed = 1; seed <= 4; ++seed) {
        const float peak = Peak(font, Band(programs, seed), 8.5);
        worstBand = std::max(worstBand, peak);
        std::printf("%s: sixteen-row band, %s, seed %u: peak %.3f\n", label.c_str(), name, seed, peak);
      }
    }
    const float unison = Peak(font, Unison(loudestProgram), 2.5);
    std::printf("%s: fifteen rows in unison on program %d: peak %.3f\n", label.c_str(), loudestProgram, unison);
  }
  std::printf("gain %.3f: band peak %.3f before the master stage; highest gain below full scale "
              "without it %.3f\n", BuiltInSynth::kGain,
              worstBand, BuiltInSynth::kGain / worstBand);
}
