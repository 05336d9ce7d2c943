#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "ManualClock.h"
#include "MidiOutput.h"
#include "RecordingOutput.h"
#include "UntMain.h"

namespace uitest {

// Hands the window's messages on to a recording output that the test keeps after the window
// has closed its output.
class ForwardingOutput : public tindral::MidiOutput {
 public:
  explicit ForwardingOutput(tindral::MidiOutput& target) : target_(target) {}
  void Send(std::uint32_t message) override { target_.Send(message); }
  std::string Name() const override { return "test"; }

 private:
  tindral::MidiOutput& target_;
};

struct ShownError {
  QString caption;
  QString text;
  std::size_t playersRunning;  // player threads already started when the box came up
};

// A main window on a manual clock, recording what it sends and the errors it would show.
// Time stands still until the test advances the clock.
struct Harness {
  tindral::ManualClock clock;
  tindral::RecordingOutput output{clock};
  std::vector<ShownError> errors;
  TFmMain window{[this] { return std::make_unique<ForwardingOutput>(output); }, clock};

  Harness() {
    window.SetErrorBox([this](const QString& caption, const QString& text) {
      errors.push_back({caption, text, clock.Threads()});
    });
    window.SetFileChooser([](const QString&) { return std::optional<QString>(); });
  }
};

// Writes a score file into `dir` and returns its full path.
inline QString WriteScore(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(text);
  return path;
}

}  // namespace uitest
