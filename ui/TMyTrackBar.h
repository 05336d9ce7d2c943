#pragma once

#include <QSlider>
#include <cstdint>

// A row's volume slider, which also gives the row's velocity.
class TMyTrackBar : public QSlider {
 public:
  explicit TMyTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

  // Velocity 0-127: position / maximum * 127, truncated (the minimum is 0).
  std::uint8_t Vol() const {
    return maximum() > 0 ? static_cast<std::uint8_t>(value() * 127 / maximum()) : 0;
  }
};
