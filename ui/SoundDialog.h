#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "OutputChoice.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tindral {

// 设置: the program's sound. The SoundFont of the built-in synthesizer (any .sf2 or .sf3 file,
// chosen with 浏览…; empty for the default, which it names), the output (the built-in
// synthesizer or one of the system MIDI ports listed; a chosen port that is not there now is
// listed as such) and the built-in synthesizer's latency (its audio buffer, in ms), with the
// output in use. 确定 checks the SoundFont first: one that cannot be read, or is no SoundFont,
// is said in the error box (file name and reason) and the dialog stays. On the user-interface
// thread.
class SoundDialog : public QDialog {
  Q_OBJECT

 public:
  // Asks for a SoundFont file, opening at `lastPath`; "" when cancelled.
  using FileChooser = std::function<QString(const QString& lastPath)>;
  using ErrorBox = std::function<void(const QString& caption, const QString& text)>;

  // `chosen`: what the settings hold; `defaultSoundFont`: BuiltInSynth::FindSoundFont's;
  // `ports`: the system MIDI ports there are; `inUse`: the output in use, as the dialog says it.
  SoundDialog(const OutputChoice& chosen, const std::string& defaultSoundFont,
              const std::vector<SystemMidiPort>& ports, const QString& inUse, QWidget* parent);

  void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  void SetErrorBox(ErrorBox box) { error_ = std::move(box); }

  // What the dialog shows now.
  OutputChoice Choice() const;

  // Why `path` is no SoundFont that can be loaded ("" when it is one): it cannot be read, or
  // it is not a RIFF file of SoundFont data (.sf2, .sf3).
  static QString SoundFontProblem(const QString& path);

  QLineEdit* SoundFontBox;   // the chosen file; empty for the default (its placeholder)
  QPushButton* BrowseButton;
  QPushButton* DefaultButton;  // back to the default SoundFont
  QComboBox* OutputBox;      // 内置合成器, then the ports
  QSpinBox* LatencyBox;      // ms; only with the built-in synthesizer
  QLabel* InUseLabel;

  void done(int result) override;

 private:
  void Browse();
  void ShowOutputChoice();

  OutputChoice chosen_;
  QString defaultSoundFont_;
  FileChooser chooseFile_;
  ErrorBox error_;
};

}  // namespace tindral
