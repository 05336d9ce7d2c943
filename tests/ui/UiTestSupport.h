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
  TFmMain window{[this] { return std::make_unique<tindral::ForwardingOutput>(output); }, clock};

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
