#include "PlaySession.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "PlayControl.h"

namespace tindral {

namespace {

// Ends a row's player, if it has one: stop request, release from a pause, wait for its end,
// release. The stop cuts the wait under way short and sends the sounding note's note off.
void EndPlayer(std::unique_ptr<TPlayMIDI>& player) {
  if (!player) return;
  player->Terminate();
  if (player->Suspended()) player->Resume();
  player->WaitFor();
  player.reset();
}

bool IsRegularFile(const std::string& name) {
  std::error_code error;
  return !name.empty() && std::filesystem::is_regular_file(name, error);
}

}  // namespace

PlaySession::PlaySession(OutputOpener openOutput, Clock& clock)
    : openingOutput_(std::async(std::launch::async, std::move(openOutput))), clock_(clock) {}

PlaySession::~PlaySession() { Close(); }

MidiOutput* PlaySession::Output() {
  if (openingOutput_.valid()) output_ = openingOutput_.get();
  return output_.get();
}

PlaySession::PlayResult PlaySession::Play(const std::array<std::string, kRowCount>& fileNames,
                                          std::int64_t fromMs) {
  PlayResult result;
  if (closed_) return result;
  TotalTime = 0;
  double x = 0;
  std::vector<TPlayMIDI*> toStart;
  for (int i = 0; i < kRowCount; ++i) {
    if (IsRegularFile(fileNames[i])) {
      EndPlayer(Players[i]);
      Books[i] = std::make_unique<TMusicBook>();
      try {
        Books[i]->LoadMelody(fileNames[i]);
      } catch (const std::exception& e) {
        result.error = e.what();
        break;
      }
      Players[i] = std::make_unique<TPlayMIDI>(*Books[i], Settings[i], *Output(), clock_);
      Players[i]->player = static_cast<std::uint8_t>(i);
      toStart.push_back(Players[i].get());
      result.started.push_back(i);
      x = PlayingTime(*Books[i]);
    }
    if (x > TotalTime) TotalTime = x;
  }
  const Clock::TimePoint startMoment = clock_.Now();
  for (TPlayMIDI* player : toStart) player->Start(startMoment, fromMs);
  PlayedTime = std::min(std::round(static_cast<double>(std::max<std::int64_t>(fromMs, 0)) / 1000.0),
                        TotalTime);
  return result;
}

void PlaySession::Stop() {
  for (auto& player : Players) EndPlayer(player);
  PlayedTime = 0;
}

bool PlaySession::Pause() {
  bool halted = false;
  for (auto& player : Players) {
    if (player && !player->Finished() && !player->Suspended()) {
      player->Suspend();
      halted = true;
    }
  }
  return halted;
}

bool PlaySession::Continue() {
  bool resumed = false;
  for (auto& player : Players) {
    if (player && player->Suspended()) {
      player->Resume();
      resumed = true;
    }
  }
  return resumed;
}

bool PlaySession::Tick() {
  PlayedTime += 1;
  if (PlayedTime <= TotalTime) return false;
  PlayedTime = TotalTime;
  return true;
}

void PlaySession::SetInstrument(int row, int program) {
  Settings[row].instrument.store(ProgramForRow(row, program));
}

void PlaySession::SetVolume(int row, int position) {
  Settings[row].velocity.store(VelocityForVolume(position));
}

void PlaySession::Close() {
  if (closed_) return;
  closed_ = true;
  for (int i = 0; i < kRowCount; ++i) {
    EndPlayer(Players[i]);
    Books[i].reset();
  }
  Output();
  output_.reset();
}

}  // namespace tindral
