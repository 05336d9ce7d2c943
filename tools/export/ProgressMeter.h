#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tindral {

// "LABEL: NN%" on standard error, redrawn in place, for long work; silent unless standard
// error is a terminal, so scripts and logs get no control characters.
class ProgressMeter {
 public:
  ProgressMeter(std::string label, std::int64_t total);
  ~ProgressMeter();  // clears the line
  void Update(std::int64_t done);

 private:
  std::string label_;
  std::int64_t total_;
  bool enabled_;
  int shown_ = -1;  // percent last drawn
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace tindral
