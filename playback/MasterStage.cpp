#include "MasterStage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tindral {
namespace {

constexpr double kNoteNever = -1e18;  // rowLastNote_ of a row that has not played

double DbToFactor(double db) { return std::pow(10.0, db / 20.0); }

// A one-pole smoothing coefficient: the share of the way to its target that a value moving
// with time constant `ms` covers in `frames` frames.
double Coefficient(double ms, int frames, int sampleRate) {
  return 1.0 - std::exp(-frames / (ms / 1000.0 * sampleRate));
}

// The squared amplitude of a row playing at `velocity`: FluidSynth's default velocity curve
// attenuates by 40 log10(127 / velocity) dB, an amplitude of (velocity / 127)^2.
double RowPower(int velocity) {
  const double amplitude = std::pow(std::clamp(velocity, 0, 127) / 127.0, 2);
  return amplitude * amplitude;
}

double GainForLoad(double load) { return load > 1 ? 1 / std::sqrt(load) : 1.0; }

}  // namespace

MasterStage::MasterStage(int sampleRate)
    : sampleRate_(sampleRate),
      lookAhead_(std::max(1, static_cast<int>(std::lround(kLookAheadMs / 1000 * sampleRate)))),
      // The peak estimate of a frame needs the kTaps / 2 frames after it; then the look-ahead.
      latency_(lookAhead_ - 1 + kTaps / 2),
      needed_(lookAhead_ + 1, 1.0f),
      minQueue_(lookAhead_ + 1),
      averageRing_(lookAhead_, 1.0),
      averageSum_(lookAhead_),
      delayLeft_(latency_),
      delayRight_(latency_) {
  for (auto& t : rowLastNote_) t.store(static_cast<std::int64_t>(kNoteNever));
  rowFall_ = Coefficient(5, kControlFrames, sampleRate);
  rowRise_ = Coefficient(1500, kControlFrames, sampleRate);
  levelAttack_ = Coefficient(300, kControlFrames, sampleRate);
  levelRelease_ = Coefficient(2000, kControlFrames, sampleRate);
  meanSquareCoefficient_ = Coefficient(300, 1, sampleRate);
  releaseCoefficient_ = Coefficient(kReleaseMs, 1, sampleRate);

  // Windowed-sinc interpolation at a quarter, a half and three quarters of the way from the
  // centre frame to the next, from the 3 frames before the centre to the 4 after it (Hann
  // window, 4 frames wide each side); each phase sums to 1 so that a constant stays constant.
  for (int k = 1; k < kOversample; ++k) {
    double sum = 0;
    std::array<double, kTaps> h{};
    for (int j = 0; j < kTaps; ++j) {
      const double u = static_cast<double>(k) / kOversample - (j - (kTaps / 2 - 1));
      const double sinc = std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
      const double window = 0.5 * (1 + std::cos(std::numbers::pi * u / (kTaps / 2)));
      h[j] = sinc * window;
      sum += h[j];
    }
    for (int j = 0; j < kTaps; ++j) phases_[k - 1][j] = static_cast<float>(h[j] / sum);
  }
}

double MasterStage::RowGain(const std::vector<int>& velocities) {
  double load = 0;
  for (int v : velocities) load += RowPower(v);
  return GainForLoad(load);
}

void MasterStage::NoteStarted(int channel, int velocity) {
  if (channel < 0 || channel >= kRowCount || velocity <= 0) return;
  rowPower_[channel].store(static_cast<float>(RowPower(velocity)), std::memory_order_relaxed);
  rowLastNote_[channel].store(frames_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void MasterStage::Control(std::int64_t now) {
  const auto hold = static_cast<std::int64_t>(kRowHoldMs / 1000 * sampleRate_);
  double load = 0;
  for (int c = 0; c < kRowCount; ++c) {
    if (now - rowLastNote_[c].load(std::memory_order_relaxed) < hold)
      load += rowPower_[c].load(std::memory_order_relaxed);
  }
  const double rowTarget = GainForLoad(load);
  rowGain_ += (rowTarget - rowGain_) * (rowTarget < rowGain_ ? rowFall_ : rowRise_);

  // The short-term level after the row gain, and the leveller's answer to it.
  const double levelDb = 10 * std::log10(meanSquare_ + 1e-20) + 20 * std::log10(rowGain_);
  const double over = levelDb - kLevelThresholdDb;
  const double levelTarget = over > 0 ? -over * (1 - 1 / kLevelRatio) : 0;
  levelGainDb_ +=
      (levelTarget - levelGainDb_) * (levelTarget < levelGainDb_ ? levelAttack_ : levelRelease_);

  preGainStep_ = (rowGain_ * DbToFactor(levelGainDb_) - preGain_) / kControlFrames;
}

float MasterStage::Limit(float peak) {
  static const float ceiling = static_cast<float>(DbToFactor(kCeilingDb));
  const float need = peak > ceiling ? ceiling / peak : 1.0f;
  const int ring = lookAhead_ + 1;

  // The lowest needed gain over the last lookAhead_ + 1 detector frames.
  const std::int64_t d = detected_++;
  needed_[d % ring] = need;
  while (minCount_ > 0) {
    const std::int64_t back = minQueue_[(minHead_ + minCount_ - 1) % ring];
    if (needed_[back % ring] < need) break;
    --minCount_;
  }
  minQueue_[(minHead_ + minCount_) % ring] = d;
  ++minCount_;
  while (minQueue_[minHead_] < d - lookAhead_) {
    minHead_ = (minHead_ + 1) % ring;
    --minCount_;
  }
  const double held = needed_[minQueue_[minHead_] % ring];

  // Down at once (the average below makes that a ramp), back up slowly.
  released_ = held < released_ ? held : released_ + (held - released_) * releaseCoefficient_;

  averageSum_ += released_ - averageRing_[averageAt_];
  averageRing_[averageAt_] = released_;
  averageAt_ = (averageAt_ + 1) % lookAhead_;
  return static_cast<float>(averageSum_ / lookAhead_);
}

void MasterStage::Process(float* left, float* right, int frames) {
  static const float ceiling = static_cast<float>(DbToFactor(kCeilingDb));
  std::int64_t processed = frames_.load(std::memory_order_relaxed);
  for (int i = 0; i < frames; ++i) {
    if (untilControl_ == 0) {
      Control(processed);
      untilControl_ = kControlFrames;
    }
    --untilControl_;
    preGain_ += preGainStep_;

    const float inL = left[i], inR = right[i];
    meanSquare_ += (0.5 * (double{inL} * inL + double{inR} * inR) - meanSquare_) *
                   meanSquareCoefficient_;
    const float pre = static_cast<float>(preGain_);
    const float yL = inL * pre, yR = inR * pre;

    // The peak estimate of the frame kTaps / 2 back: its sample, and the oversampled values
    // between it and each neighbour.
    history_[0][historyAt_] = history_[0][historyAt_ + kTaps] = yL;
    history_[1][historyAt_] = history_[1][historyAt_ + kTaps] = yR;
    historyAt_ = (historyAt_ + 1) % kTaps;
    float interval = 0;
    float centre = 0;
    for (int ch = 0; ch < 2; ++ch) {
      const float* h = &history_[ch][historyAt_];  // the last kTaps frames, oldest first
      centre = std::max(centre, std::abs(h[kTaps / 2 - 1]));
      for (const auto& phase : phases_) {
        float v = 0;
        for (int j = 0; j < kTaps; ++j) v += phase[j] * h[j];
        interval = std::max(interval, std::abs(v));
      }
    }
    const float gain = Limit(std::max({centre, interval, lastInterval_}));
    lastInterval_ = interval;

    const float outL = delayLeft_[delayAt_] * gain, outR = delayRight_[delayAt_] * gain;
    delayLeft_[delayAt_] = yL;
    delayRight_[delayAt_] = yR;
    delayAt_ = (delayAt_ + 1) % latency_;
    left[i] = std::clamp(outL, -ceiling, ceiling);
    right[i] = std::clamp(outR, -ceiling, ceiling);
    lastPreGain_ = pre;
    lastLimiterGain_ = gain;
    ++processed;
  }
  frames_.store(processed, std::memory_order_relaxed);
}

}  // namespace tindral
