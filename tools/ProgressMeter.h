#pragma once

#include <chrono>
#include <string>

#include "ExportProgress.h"

namespace tindral {

// "LABEL: NN%" on standard error, redrawn in place, for long work; silent unless standard
// error is a terminal, so scripts and logs get no control characters. The command line's
// ExportProgress: an export reports to it as it reports to the window's dialog.
class ProgressMeter : public ExportProgress {
 public:
  explicit ProgressMeter(std::string label);
  ~ProgressMeter() override;  // clears the line
  void Report(double share) override;

 private:
  std::string label_;
  bool enabled_;
  int shown_ = -1;  // percent last drawn
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace tindral
