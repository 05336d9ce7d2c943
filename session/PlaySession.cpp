#include "PlaySession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#include "FileParts.h"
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
    settings_[i].velocity.store(rows_[i].Velocity());
  }
  clickSettings_.velocity.store(VelocityForVolume(metronomeVolume_));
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

void PlaySession::ReopenOutput(OutputOpener openOutput) {
  if (closed_) return;
  Stop();  // no player sends to the output that goes, no note is left sounding on it
  if (openingOutput_.valid()) openingOutput_.get();
  slot_.target.store(nullptr, std::memory_order_release);
  output_.reset();
  openOutput_ = std::move(openOutput);
  OpenOutput();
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
    StartPlayers(std::exchange(waitingForOutput_, {}), waitingStretch_);
  }
  return output_.get();
}

void PlaySession::StartPlayers(const std::vector<TPlayMIDI*>& players, const PlayStretch& stretch) {
  const Clock::TimePoint startMoment = clock_.Now();
  const double speed = practice_.speedPercent / 100.0;
  for (TPlayMIDI* player : players) {
    player->SetSpeed(speed, startMoment);
    player->Start(startMoment, stretch);
  }
  // A count-in before every pass follows the passes' speeds too (MakeClickPlayers).
  // The metronome keeps the rows' stretch, lead-in and loop; the count-in plays its bar in the
  // lead-in, from the same moment.
  if (TPlayMIDI* metronome = clicks_[kMetronomeClicks].player.get()) {
    metronome->SetSpeed(speed, startMoment);
    metronome->Start(startMoment, stretch);
  }
  if (TPlayMIDI* countIn = clicks_[kCountInClicks].player.get()) {
    countIn->SetSpeed(speed, startMoment);
    countIn->Start(startMoment, countInStretch_);
  }
}

void PlaySession::EndClicks(Clicks& clicks) {
  if (!clicks.player) return;
  clicks.player->Terminate();  // its click ends now
  if (clicks.player->Suspended()) clicks.player->Resume();
  clicks.player.reset();  // waits for its thread
}

std::int64_t PlaySession::MakeClickPlayers(
    const std::vector<std::shared_ptr<const RowReading>>& readings, const PlayStretch& stretch) {
  for (Clicks& clicks : clicks_) EndClicks(clicks);
  countInStretch_ = {};
  if (!countIn_ && !metronome_) return 0;
  if (std::none_of(readings.begin(), readings.end(), [](const auto& r) { return r != nullptr; }))
    return 0;
  const Beats beats = BeatsOf(readings);
  if (metronome_) MakeClicks(clicks_[kMetronomeClicks], MetronomeBook(beats, LongestMs(readings)));
  if (!countIn_) return 0;
  TMusicBook countIn = CountInBook(beats);
  if (stretch.loop && stretch.leadInEveryPass) {
    // Its bar, then silence while the rows play the pass: a loop of the rows' pass length,
    // with their speed steps.
    TNote rest;
    rest.dur = static_cast<std::int32_t>(std::min<std::int64_t>(stretch.LoopMs(), INT32_MAX));
    countIn.Melody.push_back(rest);
    countIn.ptr = static_cast<int>(countIn.Melody.size());
    countInStretch_.loop = true;
    countInStretch_.toMs = beats.BarMs() + rest.dur;
    countInStretch_.steps = stretch.steps;
  }
  MakeClicks(clicks_[kCountInClicks], std::move(countIn));
  return beats.BarMs();
}

void PlaySession::MakeClicks(Clicks& clicks, TMusicBook book) {
  clicks.book = std::move(book);
  const auto index = static_cast<int>(&clicks - clicks_.data());
  clicks.player = std::make_unique<TPlayMIDI>(clicks.book, clickSettings_, clickChannel_.Player(index), clock_);
  clicks.player->player = kPercussionRow;
}

std::int64_t PlaySession::LongestMs(const std::vector<std::shared_ptr<const RowReading>>& readings) {
  std::int64_t length = 0;
  for (const auto& reading : readings)
    if (reading) length = std::max(length, reading->LengthMs());
  return length;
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
  std::vector<TPlayMIDI*> players;
  if (playing.player) players.push_back(playing.player.get());
  for (auto& chord : playing.chords) players.push_back(chord.get());
  // All stop at once, then each is waited for: a chord falls silent together.
  for (TPlayMIDI* player : players) {
    player->Terminate();
    if (player->Suspended()) player->Resume();
  }
  for (TPlayMIDI* player : players) player->WaitFor();
  playing.chords.clear();
  playing.player.reset();
  playing.channel.reset();
  playing.reading.reset();
}

void PlaySession::SetFileName(int row, std::string name) {
  if (rows_[row].FileName() == name) return;
  rows_[row].SetFileName(std::move(name));
  rows_[row].SetPart(0);
  if (listener_) listener_->RowChanged(row);
}

void PlaySession::SetPart(int row, std::size_t part) {
  if (rows_[row].Part() == part) return;
  rows_[row].SetPart(part);
  if (listener_) listener_->RowChanged(row);
}

PlaySession::Placement PlaySession::PlaceFile(int row, std::string name) {
  Placement placement;
  FileParts parts = ReadFileParts(name);
  const std::size_t count = parts.readings.size();
  if (count > 1) {
    placement.rows = RowsForParts(rows_, row, count);
    if (placement.rows.size() < count) {
      placement.refusal = TooFewRowsText(name, count, row, placement.rows.size());
      placement.rows.clear();
      return placement;
    }
  } else {
    placement.rows = {row};
  }
  const int volume = rows_[row].Volume();
  for (std::size_t p = 0; p < placement.rows.size(); ++p) {
    const int r = placement.rows[p];
    rows_[r].SetFileName(name);
    rows_[r].SetPart(p);
    if (p < count) {
      rows_[r].SetReading(parts.readings[p], parts.stamp);
      if (const auto program = parts.readings[p]->PartProgram(); program && r != kPercussionRow) {
        rows_[r].SetInstrument(*program);
        settings_[r].instrument.store(ProgramForRow(r, *program));
        if (MidiOutput* output = closed_ ? nullptr : OpenedOutput()) output->Preload(r, settings_[r].instrument.load());
      }
    }
    rows_[r].SetVolume(volume);
    settings_[r].velocity.store(rows_[r].Velocity());
  }
  if (listener_) {
    for (const int r : placement.rows) listener_->RowChanged(r);
    if (count > 0) listener_->RowsRead();
  }
  return placement;
}

void PlaySession::SetSolo(int row, bool on) {
  rows_[row].SetSolo(on);
  Remix();
  if (listener_) listener_->RowChanged(row);
}

void PlaySession::SetMute(int row, bool on) {
  rows_[row].SetMute(on);
  Remix();
  if (listener_) listener_->RowChanged(row);
}

void PlaySession::SetAccompaniment(int percent) {
  accompaniment_ = std::clamp(percent, 0, 100);
  Remix();
}

void PlaySession::Remix() {
  const bool anySolo = std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.Solo(); });
  for (int i = 0; i < kRowCount; ++i) {
    Row& row = rows_[i];
    row.SetMixPercent(MixPercent(row.Solo(), row.Muted(), anySolo, accompaniment_));
    settings_[i].velocity.store(row.Velocity());
  }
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
  settings_[row].velocity.store(rows_[row].Velocity());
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
  if (!loads || load == loads->end() || r.InEditor() || load->fileName != r.FileName() ||
      load->part != r.Part())
    return r.Read();
  if (load->errorNumber != 0) throw ScoreReadError(r.FileName(), load->errorNumber);
  // Unchanged when the loading began: the reading of that stamp stays, unless the row read
  // anew meanwhile.
  if (load->unchanged) return r.Stamp() == load->stamp ? r.Reading() != nullptr : r.Read();
  r.SetReading(load->found ? load->reading : nullptr, load->stamp);
  return load->found;
}

std::unique_ptr<RowLoader> PlaySession::LoadRows() const {
  std::vector<RowLoader::Job> jobs;
  std::uintmax_t bytes = 0;  // of the files to read: an unchanged one reads nothing
  for (const Row& row : rows_) {
    if (row.FileName().empty() || row.InEditor()) continue;
    if (row.Unchanged()) {
      jobs.push_back({row.Index(), row.FileName(), row.Stamp(), row.Part()});
      continue;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(row.FileName(), error);
    if (!error) bytes += size;
    jobs.push_back({row.Index(), row.FileName(), std::nullopt, row.Part()});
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
  std::vector<std::shared_ptr<const RowReading>> readings(kRowCount);
  std::vector<TPlayMIDI*> toStart = MakeRowPlayers(loads, readings, result);
  // A loop plays from its start; the count-in's bar comes before the rows.
  PlayStretch stretch = loop_ ? *loop_ : PlayStretch{};
  if (!loop_) stretch.fromMs = std::max<std::int64_t>(fromMs, 0);
  const bool training = loop_ && steps_.On();
  if (training) {
    stretch.steps = steps_;
    stretch.leadInEveryPass = countIn_;
    practice_.speedPercent = steps_.PassPercent(0);
    shownPass_ = 0;
  }
  stretch.leadInMs = MakeClickPlayers(readings, stretch);
  playingStretch_ = stretch;
  if (output) {
    StartPlayers(toStart, stretch);
  } else {
    waitingForOutput_ = std::move(toStart);
    waitingStretch_ = stretch;
  }
  playedTime_ = std::min(std::round(static_cast<double>(stretch.fromMs) / 1000.0), totalTime_);
  leadInLeft_ = static_cast<double>(stretch.leadInMs) / 1000.0;
  if (listener_) {
    listener_->RowsRead();
    listener_->StateChanged();
    if (training) listener_->PracticeChanged();
  }
  CheckOutput();
  return result;
}

std::vector<TPlayMIDI*> PlaySession::MakeRowPlayers(const std::vector<RowLoad>* loads,
                                                    std::vector<std::shared_ptr<const RowReading>>& readings,
                                                    PlayResult& result) {
  totalTime_ = 0;
  double x = 0;
  std::vector<TPlayMIDI*> made;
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
      const std::vector<PlayLine>& lines = playing.reading->Lines();
      if (lines.size() > 1) playing.channel = std::make_unique<ChordChannel>(slot_, lines.size());
      for (std::size_t l = 0; l < lines.size(); ++l) {
        const PlayLine& line = lines[l];
        MidiOutput& out = playing.channel ? playing.channel->Line(l) : slot_;
        auto player = std::make_unique<TPlayMIDI>(line.book, settings_[i], out, clock_, &line.velocities);
        player->player = static_cast<std::uint8_t>(i);  // the row it plays: its channel
        made.push_back(player.get());
        if (playing.player) playing.chords.push_back(std::move(player));
        else playing.player = std::move(player);
      }
      readings[i] = playing.reading;
      result.started.push_back(i);
      x = static_cast<double>(playing.reading->LengthMs()) / 1000.0;  // PlayingTime
    }
    if (x > totalTime_) totalTime_ = x;
  }
  return made;
}

void PlaySession::Stop() {
  waitingForOutput_.clear();
  for (Playing& playing : playing_) EndPlayer(playing);
  MakeClickPlayers({});
  playingStretch_ = {};
  playedTime_ = 0;
  leadInLeft_ = 0;
  paused_ = false;
  if (listener_) listener_->StateChanged();
}

bool PlaySession::Pause() {
  bool halted = false;
  // Suspend itself says whether it halted the player: a player that finishes while Pause
  // runs is not counted as halted, so Continue and the progress agree with it.
  ForEachPlayer([&](TPlayMIDI& player) { halted = player.Suspend() || halted; });
  // Every row falls silent at once: each player ends its note on its own thread, all together.
  ForEachPlayer([](TPlayMIDI& player) { player.WaitSilent(); });
  paused_ = true;
  if (listener_) listener_->StateChanged();
  return halted;
}

bool PlaySession::Continue() {
  bool resumed = false;
  ForEachPlayer([&](TPlayMIDI& player) {
    if (player.Suspended()) {
      player.Resume();
      resumed = true;
    }
  });
  paused_ = false;
  if (listener_) listener_->StateChanged();
  return resumed;
}

void PlaySession::SetSpeed(int percent) {
  practice_.speedPercent = std::clamp(percent, kMinSpeedPercent, kMaxSpeedPercent);
  // One moment for every row, so they stay together.
  const Clock::TimePoint now = clock_.Now();
  ForEachPlayer([&](TPlayMIDI& player) { player.SetSpeed(practice_.speedPercent / 100.0, now); });
  if (listener_) listener_->StateChanged();
  if (listener_) listener_->PracticeChanged();
}

void PlaySession::SetTranspose(int semitones) {
  practice_.transpose = std::clamp(semitones, -kMaxTranspose, kMaxTranspose);
  for (int i = 0; i < kRowCount; ++i)
    settings_[i].transpose.store(static_cast<std::int8_t>(i == kPercussionRow ? 0 : practice_.transpose));
  if (listener_) listener_->StateChanged();
  if (listener_) listener_->PracticeChanged();
}

void PlaySession::SetLoop(std::int64_t fromMs, std::int64_t toMs) { loop_ = LoopOf(fromMs, toMs); }

void PlaySession::SetMetronome(bool on) {
  metronome_ = on;
  Clicks& clicks = clicks_[kMetronomeClicks];
  if (!on) EndClicks(clicks);
  if (!on || clicks.player || closed_) return;
  // Switched on while the rows play, it joins them in step with one that plays on (a row that
  // has finished no longer pauses with the others); a Play that waits for the output starts it
  // with the rows.
  std::vector<std::shared_ptr<const RowReading>> readings(kRowCount);
  const TPlayMIDI* leader = nullptr;
  for (int i = 0; i < kRowCount; ++i) {
    if (!playing_[i].player) continue;
    readings[i] = playing_[i].reading;
    if (!leader && !playing_[i].player->Finished()) leader = playing_[i].player.get();
  }
  if (!leader) return;
  MakeClicks(clicks, MetronomeBook(BeatsOf(readings), LongestMs(readings)));
  if (waitingForOutput_.empty()) clicks.player->StartAlong(*leader);
}

void PlaySession::SetMetronomeVolume(int position) {
  metronomeVolume_ = std::clamp(position, 0, kMaxVolume);
  clickSettings_.velocity.store(VelocityForVolume(metronomeVolume_));
}

const TPlayMIDI* PlaySession::LeadPlayer() const {
  for (const Playing& playing : playing_)
    if (playing.player) return playing.player.get();
  return nullptr;
}

std::optional<PlaySession::TrainerPass> PlaySession::Training() const {
  const TPlayMIDI* leader = LeadPlayer();
  if (!playingStretch_.steps.On() || !leader) return std::nullopt;
  const std::int64_t pass = leader->Pass();
  return TrainerPass{pass + 1, playingStretch_.steps.PassPercent(pass)};
}

bool PlaySession::Tick() {
  if (const std::optional<TrainerPass> training = Training()) {
    // The passes change speed as they go: the progress is where the rows are, and the speed
    // the pass's once it has begun.
    playedTime_ = static_cast<double>(std::max(LeadPlayer()->PositionMs(), playingStretch_.fromMs)) / 1000.0;
    if (training->pass != shownPass_) {
      shownPass_ = training->pass;
      practice_.speedPercent = training->speedPercent;
      if (listener_) listener_->PracticeChanged();
    }
    return false;  // a loop plays until Stop
  }
  const double step = practice_.speedPercent / 100.0;
  // The count-in's bar passes first.
  const double leadIn = std::min(step, leadInLeft_);
  leadInLeft_ -= leadIn;
  playedTime_ += step - leadIn;
  if (playingStretch_.loop) {
    const double from = playingStretch_.fromMs / 1000.0, to = playingStretch_.toMs / 1000.0;
    if (playedTime_ >= to) playedTime_ = from + std::fmod(playedTime_ - from, to - from);
    return false;  // a loop plays until Stop
  }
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
  // Just after a loop's start, what is heard is still the end of the pass before.
  return player->PositionMs(-std::llround((latency.count() - lookAheadMs) * speed));
}

std::optional<std::size_t> PlaySession::HeardEvent(int row, std::int64_t lookAheadMs) const {
  const std::optional<std::int64_t> heard = HeardPositionMs(row, lookAheadMs);
  if (!heard) return std::nullopt;
  return playing_[row].reading->EventAt(*heard);
}

std::optional<RowReading::Place> PlaySession::HeardPlace(int row, std::int64_t lookAheadMs) const {
  const std::optional<std::int64_t> heard = HeardPositionMs(row, lookAheadMs);
  if (!heard) return std::nullopt;
  return playing_[row].reading->PlaceAt(*heard);
}

void PlaySession::Close() {
  if (closed_) return;
  waitingForOutput_.clear();
  OpenedOutput();  // taken, if it has opened, so that it closes here
  closed_ = true;
  for (Playing& playing : playing_) EndPlayer(playing);
  MakeClickPlayers({});
  for (Row& row : rows_) row = Row(row.Index());  // the readings go with them
  slot_.target.store(nullptr, std::memory_order_release);
  output_.reset();
}

}  // namespace tindral
