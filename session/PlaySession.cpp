#include "PlaySession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#include "PlayControl.h"
#include "PlaySchedule.h"
#include "ScoreReadError.h"

namespace tindral {

namespace {

RowSet NumberedRows() {
  RowSet rows;
  for (int i = 0; i < kRowCount; ++i) rows[i] = Row(i);
  return rows;
}

}  // namespace

PlaySession::PlaySession(OutputOpener openOutput, Clock& clock)
    : rows_(NumberedRows()), openOutput_(std::move(openOutput)), clock_(clock) {
  for (int i = 0; i < kRowCount; ++i) {
    settings_[i].instrument.store(ProgramForRow(i, rows_[i].Instrument()));
    settings_[i].velocity.store(VelocityForVolume(rows_[i].Volume()));
  }
}

PlaySession::~PlaySession() {
  Close();
  if (openingOutput_.valid()) openingOutput_.get();  // and closes what it opened
}

void PlaySession::OutputSlot::Send(std::uint32_t message) {
  if (MidiOutput* output = target.load(std::memory_order_acquire)) output->Send(message);
}

void PlaySession::OpenOutput() {
  if (closed_ || !openOutput_) return;
  openingOutput_ = std::async(std::launch::async, std::exchange(openOutput_, nullptr));
}

bool PlaySession::OutputOpening() { return !closed_ && openingOutput_.valid() && !OpenedOutput(); }

MidiOutput* PlaySession::Output() {
  if (closed_) return output_.get();
  OpenOutput();
  if (openingOutput_.valid()) openingOutput_.wait();
  return OpenedOutput();
}

MidiOutput* PlaySession::OpenedOutput() {
  using namespace std::chrono_literals;
  if (closed_ || !openingOutput_.valid() ||
      openingOutput_.wait_for(0s) != std::future_status::ready)
    return output_.get();
  output_ = openingOutput_.get();
  slot_.target.store(output_.get(), std::memory_order_release);
  // What was chosen while it opened.
  for (int i = 0; i < kRowCount; ++i) output_->Preload(i, settings_[i].instrument.load());
  if (!waitingForOutput_.empty()) {
    // A Play made while it opened goes now, from this moment.
    StartPlayers(std::exchange(waitingForOutput_, {}), waitingFromMs_);
  }
  return output_.get();
}

void PlaySession::StartPlayers(const std::vector<TPlayMIDI*>& players, std::int64_t fromMs) {
  const Clock::TimePoint startMoment = clock_.Now();
  for (TPlayMIDI* player : players) {
    player->SetSpeed(practice_.speedPercent / 100.0, startMoment);
    player->Start(startMoment, fromMs);
  }
}

OutputStatus PlaySession::OutputState() {
  const MidiOutput* output = closed_ ? nullptr : OpenedOutput();
  return output ? output->Status() : OutputStatus::kSounding;
}

void PlaySession::CheckOutput() {
  const OutputStatus now = OutputState();
  if (now == reportedOutput_) return;
  reportedOutput_ = now;
  if (listener_) listener_->OutputChanged();
}

// Stop request, release from a pause, wait for the end, release. The stop cuts the wait under
// way short and sends the sounding note's note off.
void PlaySession::EndPlayer(Playing& playing) {
  if (TPlayMIDI* player = playing.player.get()) {
    player->Terminate();
    if (player->Suspended()) player->Resume();
    player->WaitFor();
  }
  playing.player.reset();
  playing.reading.reset();
}

void PlaySession::SetFileName(int row, std::string name) {
  if (rows_[row].FileName() == name) return;
  rows_[row].SetFileName(std::move(name));
  if (listener_) listener_->RowChanged(row);
}

void PlaySession::SetInstrument(int row, int program) {
  rows_[row].SetInstrument(program);
  settings_[row].instrument.store(ProgramForRow(row, program));
  if (MidiOutput* output = closed_ ? nullptr : OpenedOutput()) {
    output->Preload(row, settings_[row].instrument.load());
  }
  if (listener_) listener_->RowChanged(row);
}

void PlaySession::SetVolume(int row, int position) {
  rows_[row].SetVolume(position);
  settings_[row].velocity.store(VelocityForVolume(position));
  if (listener_) listener_->RowChanged(row);
}

void PlaySession::SetText(int row, std::string text) {
  rows_[row].SetEditorText(std::move(text));
  if (listener_) listener_->RowRead(row);
}

void PlaySession::ReleaseText(int row) { rows_[row].ReleaseText(); }

bool PlaySession::ReadRow(int row, const std::vector<RowLoad>* loads) {
  Row& r = rows_[row];
  const auto load = loads ? std::find_if(loads->begin(), loads->end(),
                                         [&](const RowLoad& l) { return l.row == row; })
                          : std::vector<RowLoad>::const_iterator{};
  if (!loads || load == loads->end() || r.InEditor() || load->fileName != r.FileName()) return r.Read();
  if (load->errorNumber != 0) throw ScoreReadError(r.FileName(), load->errorNumber);
  r.SetReading(load->found ? load->reading : nullptr);
  return load->found;
}

std::unique_ptr<RowLoader> PlaySession::LoadRows() const {
  std::vector<RowLoader::Job> jobs;
  std::uintmax_t bytes = 0;
  for (const Row& row : rows_) {
    if (row.FileName().empty() || row.InEditor()) continue;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(row.FileName(), error);
    if (!error) bytes += size;
    jobs.push_back({row.Index(), row.FileName()});
  }
  if (!RowLoader::WorthLoading(bytes)) return nullptr;
  return std::make_unique<RowLoader>(std::move(jobs));
}

std::optional<std::string> PlaySession::Read() { return ReadRows(nullptr); }

std::optional<std::string> PlaySession::Read(const std::vector<RowLoad>& loads) {
  return ReadRows(&loads);
}

std::optional<std::string> PlaySession::ReadRows(const std::vector<RowLoad>* loads) {
  std::optional<std::string> error;
  for (int i = 0; i < kRowCount; ++i) {
    try {
      ReadRow(i, loads);
    } catch (const ScoreReadError& e) {
      if (!error) error = e.what();
    }
  }
  if (listener_) listener_->RowsRead();
  return error;
}

PlaySession::PlayResult PlaySession::Play(std::int64_t fromMs) { return PlayRows(fromMs, nullptr); }

PlaySession::PlayResult PlaySession::Play(std::int64_t fromMs, const std::vector<RowLoad>& loads) {
  return PlayRows(fromMs, &loads);
}

PlaySession::PlayResult PlaySession::PlayRows(std::int64_t fromMs, const std::vector<RowLoad>* loads) {
  PlayResult result;
  if (closed_) return result;
  // The window has the output opening from its start; a session that never asked opens it now.
  MidiOutput* output = openOutput_ ? Output() : OpenedOutput();
  if (output) output->Reconnect();
  // The players of a Play that still waits for the output give way to this one.
  for (Playing& playing : playing_) {
    if (std::find(waitingForOutput_.begin(), waitingForOutput_.end(), playing.player.get()) !=
        waitingForOutput_.end())
      EndPlayer(playing);
  }
  waitingForOutput_.clear();
  totalTime_ = 0;
  double x = 0;
  std::vector<TPlayMIDI*> toStart;
  for (int i = 0; i < kRowCount; ++i) {
    Playing& playing = playing_[i];
    // A row plays what its file holds now (or its editor); one whose name names no file is
    // skipped.
    bool read = false;
    try {
      read = ReadRow(i, loads);
    } catch (const ScoreReadError& e) {
      EndPlayer(playing);
      result.error = e.what();
      result.errorFile = e.fileName();
      result.errorNumber = e.errorNumber();
      break;
    }
    if (read) {
      EndPlayer(playing);
      playing.reading = rows_[i].Reading();
      playing.player =
          std::make_unique<TPlayMIDI>(playing.reading->Book(), settings_[i], slot_, clock_);
      playing.player->player = static_cast<std::uint8_t>(i);
      toStart.push_back(playing.player.get());
      result.started.push_back(i);
      x = static_cast<double>(playing.reading->LengthMs()) / 1000.0;  // PlayingTime
    }
    if (x > totalTime_) totalTime_ = x;
  }
  if (output) {
    StartPlayers(toStart, fromMs);
  } else {
    waitingForOutput_ = std::move(toStart);
    waitingFromMs_ = fromMs;
  }
  playedTime_ = std::min(
      std::round(static_cast<double>(std::max<std::int64_t>(fromMs, 0)) / 1000.0), totalTime_);
  if (listener_) {
    listener_->RowsRead();
    listener_->StateChanged();
  }
  CheckOutput();
  return result;
}

void PlaySession::Stop() {
  waitingForOutput_.clear();
  for (Playing& playing : playing_) EndPlayer(playing);
  playedTime_ = 0;
  paused_ = false;
  if (listener_) listener_->StateChanged();
}

bool PlaySession::Pause() {
  bool halted = false;
  for (Playing& playing : playing_) {
    // Suspend itself says whether it halted the player: a player that finishes while Pause
    // runs is not counted as halted, so Continue and the progress agree with it.
    if (TPlayMIDI* player = playing.player.get(); player && player->Suspend()) halted = true;
  }
  paused_ = true;
  if (listener_) listener_->StateChanged();
  return halted;
}

bool PlaySession::Continue() {
  bool resumed = false;
  for (Playing& playing : playing_) {
    if (playing.player && playing.player->Suspended()) {
      playing.player->Resume();
      resumed = true;
    }
  }
  paused_ = false;
  if (listener_) listener_->StateChanged();
  return resumed;
}

void PlaySession::SetSpeed(int percent) {
  practice_.speedPercent = std::clamp(percent, kMinSpeedPercent, kMaxSpeedPercent);
  // One moment for every row, so they stay together.
  const Clock::TimePoint now = clock_.Now();
  for (Playing& playing : playing_)
    if (playing.player) playing.player->SetSpeed(practice_.speedPercent / 100.0, now);
  if (listener_) listener_->StateChanged();
}

void PlaySession::SetTranspose(int semitones) {
  practice_.transpose = std::clamp(semitones, -kMaxTranspose, kMaxTranspose);
  for (int i = 0; i < kRowCount; ++i)
    settings_[i].transpose.store(static_cast<std::int8_t>(i == kPercussionRow ? 0 : practice_.transpose));
  if (listener_) listener_->StateChanged();
}

bool PlaySession::Tick() {
  playedTime_ += practice_.speedPercent / 100.0;
  if (playedTime_ <= totalTime_) return false;
  playedTime_ = totalTime_;
  return true;
}

std::optional<std::int64_t> PlaySession::HeardPositionMs(int row, std::int64_t lookAheadMs) const {
  const TPlayMIDI* player = Player(row);
  if (!player || player->Finished()) return std::nullopt;
  // A player exists only after Play has opened the output.
  const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(
      output_ ? output_->Latency() : std::chrono::microseconds{0});
  // The latency and the look-ahead are wall-clock time: at another speed, more or less of the
  // score passes in them.
  const double speed = practice_.speedPercent / 100.0;
  return player->PositionMs() - std::llround((latency.count() - lookAheadMs) * speed);
}

std::optional<std::size_t> PlaySession::HeardEvent(int row, std::int64_t lookAheadMs) const {
  const std::optional<std::int64_t> heard = HeardPositionMs(row, lookAheadMs);
  if (!heard) return std::nullopt;
  return playing_[row].reading->EventAt(*heard);
}

void PlaySession::Close() {
  if (closed_) return;
  waitingForOutput_.clear();
  OpenedOutput();  // taken, if it has opened, so that it closes here
  closed_ = true;
  for (Playing& playing : playing_) EndPlayer(playing);
  for (Row& row : rows_) row = Row(row.Index());  // the readings go with them
  slot_.target.store(nullptr, std::memory_order_release);
  output_.reset();
}

}  // namespace tindral
