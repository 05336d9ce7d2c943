#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "PlayRules.h"

namespace tindral {

// The last stage of the built-in synthesizer's sound, the same for the audio device and for a
// WAV file. The synthesizer's gain puts one row at an ordinary listening level; the stage brings
// several rows down so that together they are about as loud, brings instruments far louder
// than a piano down, and keeps every sample below full scale. Stereo, float, -1.0 to 1.0 at
// full scale. Pure arithmetic: the same input in the same order gives the same output,
// however it is cut into blocks.
//
// Three steps, one after the other:
//  1. Row gain: from the rows that play and their velocities (NoteStarted). Rows add up in
//     power (they are not in phase), so the gain is 1 / sqrt(sum of each row's squared
//     amplitude), the amplitude of a row being (velocity / 127)^2 as FluidSynth's velocity
//     curve makes it; never above 1, so one row at any volume, or a few quiet ones, keep
//     exactly their level and the volume sliders keep their meaning. Falls within some
//     milliseconds when rows start (time constant 5 ms, masked by their notes starting); rises
//     over seconds (1.5 s) once a row has had no note for kRowHoldMs, so that a row resting
//     for a few bars does not make the others swell and fall back.
//  2. Leveller: a slow automatic gain for programs far louder than a piano (a saw lead is about
//     17 dB louder): above kLevelThresholdDb of short-term RMS (300 ms) it takes back part of
//     the excess (ratio kLevelRatio), going down over 300 ms and back up over 2 s, slowly
//     enough to be heard as a level, not as pumping, and leaving less for the limiter.
//  3. Look-ahead limiter, for what is left (attacks, drums, rows meeting on a loud chord):
//     - ceiling kCeilingDb (-1 dB) on a 4x oversampled peak estimate: the peaks between the
//       samples, which a converter or the sound server's resampling (44.1 to 48 kHz) brings
//       out, stay below full scale too; the 1 dB covers what the short estimate misses;
//     - look-ahead kLookAheadMs (5 ms), which is also the attack: the gain is the lowest that
//       keeps the coming 5 ms under the ceiling, reached by a straight ramp over those 5 ms, so
//       it is down before the peak arrives and no sample is ever clipped. A ramp of 5 ms is
//       slow enough not to distort the waveform (it spans a cycle of 200 Hz), and 5 ms more
//       delay goes unnoticed beside the sound server's own buffering;
//     - release kReleaseMs (time constant 300 ms): longer than a fast note (a sixteenth at 160
//       beats a minute is 94 ms), so the gain does not pump in the rhythm of the drums, and
//       short enough that the quieter rows are back within a beat after a loud hit.
// The output is late by LatencyFrames(): the look-ahead and half the estimate's filter.
class MasterStage {
 public:
  static constexpr double kCeilingDb = -1.0;   // true peak, dB full scale
  static constexpr double kLookAheadMs = 5.0;
  static constexpr double kReleaseMs = 300.0;  // time constant of the limiter's recovery
  static constexpr double kRowHoldMs = 4000.0;  // a row counts this long after its last note
  static constexpr double kLevelThresholdDb = -16.0;  // short-term RMS, dB full scale
  static constexpr double kLevelRatio = 4.0;

  explicit MasterStage(int sampleRate);

  // A note of `velocity` (1-127) started on `channel` (0-15) now, where the next Process call
  // begins. May be called from any thread, also while another thread runs Process.
  void NoteStarted(int channel, int velocity);

  // Processes `frames` frames in place. One thread at a time; no allocation, no locks.
  void Process(float* left, float* right, int frames);

  // How late the output is, frames.
  int LatencyFrames() const { return latency_; }

  // What the last processed frame went through, as factors (1 = unchanged): the row gain
  // times the leveller's, and the limiter's own. For measurements.
  float LastPreGain() const { return lastPreGain_; }
  float LastLimiterGain() const { return lastLimiterGain_; }

  // The row gain for rows of these velocities (0 for a row that does not play).
  static double RowGain(const std::vector<int>& velocities);

 private:
  static constexpr int kControlFrames = 32;  // the gains before the limiter change this often

  void Control(std::int64_t now);  // new targets for the row gain and the leveller
  float Limit(float peak);  // the limiter's gain for the frame whose peak estimate this is

  const int sampleRate_;
  const int lookAhead_;  // frames over which the limiter's gain ramps down
  const int latency_;

  // Written by NoteStarted (any thread), read by Process: per channel, the squared amplitude
  // of its last note and the frame it started on (frames_ then).
  std::array<std::atomic<float>, kRowCount> rowPower_{};
  std::array<std::atomic<std::int64_t>, kRowCount> rowLastNote_{};
  std::atomic<std::int64_t> frames_{0};  // frames processed so far (written by Process)

  // Control rate.
  int untilControl_ = 0;
  double rowGain_ = 1, levelGainDb_ = 0;
  double preGain_ = 1, preGainStep_ = 0;  // ramps linearly to the new target between controls
  double meanSquare_ = 0;  // short-term mean square after the row gain
  double rowFall_, rowRise_, levelAttack_, levelRelease_, meanSquareCoefficient_;
  double releaseCoefficient_;

  // The oversampling estimate's input history per channel (ring), and its filter.
  static constexpr int kTaps = 8;
  static constexpr int kOversample = 4;
  std::array<std::array<float, 2 * kTaps>, 2> history_{};  // each frame twice: no wrapping
  int historyAt_ = 0;
  std::array<std::array<float, kTaps>, kOversample - 1> phases_{};
  float lastInterval_ = 0;  // the peak estimate between the two frames before the centre

  // The limiter: a sliding minimum of the needed gain over the look-ahead (monotonic queue
  // over a ring), the recovery, a moving average over the look-ahead, and the delay line.
  std::vector<float> needed_;        // ring of the needed gain, lookAhead_ + 1 long
  std::vector<std::int64_t> minQueue_;  // ring of detector frames, increasing needed gain
  int minHead_ = 0, minCount_ = 0;
  std::int64_t detected_ = 0;        // detector frames so far
  double released_ = 1;
  std::vector<double> averageRing_;  // lookAhead_ long
  double averageSum_ = 0;
  int averageAt_ = 0;
  std::vector<float> delayLeft_, delayRight_;  // latency_ long each
  int delayAt_ = 0;

  float lastPreGain_ = 1, lastLimiterGain_ = 1;
};

}  // namespace tindral
