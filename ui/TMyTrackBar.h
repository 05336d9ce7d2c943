#pragma once

#include <QSlider>
#include <cstdint>

#include "PlayRules.h"

// A row's volume slider (0 to tindral::kMaxVolume), which also gives the row's velocity.
class TMyTrackBar : public QSlider {
 public:
  explicit TMyTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

  // The velocity of the slider's position (tindral::VelocityForVolume).
  std::uint8_t Vol() const { return tindral::VelocityForVolume(value()); }
};
