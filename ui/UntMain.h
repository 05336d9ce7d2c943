#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Clock.h"
#include "MidiOutput.h"
#include "PlayRules.h"
#include "PlaySession.h"
#include "TBrowseBtn.h"
#include "TMyEdit.h"
#include "TMyTrackBar.h"

class QComboBox;
class SessionSignals;
class TFmScore;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

// The main window: sixteen rows of score file, instrument and volume, and the Play, Pause and
// progress controls below them. It turns the controls into calls on its PlaySession, which
// owns the rows' playback; everything here runs on the user-interface thread.
class TFmMain : public QWidget {
  Q_OBJECT

 public:
  // Opens the MIDI output (see PlaySession). Never returns null.
  using OutputOpener = tindral::PlaySession::OutputOpener;
  // Asks for a score file, opening at `lastPath`; no value when the user cancels.
  using FileChooser = std::function<std::optional<QString>(const QString& lastPath)>;
  // Shows an error to the user (by default a modal message box).
  using ErrorBox = std::function<void(const QString& caption, const QString& text)>;

  // The program's window: tindral::OpenMidiOutput and the steady clock.
  explicit TFmMain(QWidget* parent = nullptr);
  // `clock` must outlive the window.
  TFmMain(OutputOpener openOutput, tindral::Clock& clock, QWidget* parent = nullptr);
  ~TFmMain() override;

  void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  void SetErrorBox(ErrorBox box) { errorBox_ = std::move(box); }

  // Fills the rows with the files the program was started with (tindral FILE...), as the
  // command line fills them: in row order, "-" leaves a row empty. Names beyond the sixteenth
  // row are left out; returns how many. Nothing plays until Play is pressed.
  int OpenFiles(const QStringList& names);

  // What the window does unless told otherwise: the open dialog and the modal error box.
  std::optional<QString> ShowOpenDialog(const QString& lastPath);
  void ShowErrorBox(const QString& caption, const QString& text);

  // Controls laid out at design time.
  QLabel* Image1;   // piano keys; a click opens help
  QLabel* Image3;   // the rule under the heading
  QLabel* Label17;  // column headings
  QLabel* Label18;
  QLabel* Label19;
  QLabel* Label20;  // the heading
  std::array<QLabel*, tindral::kRowCount> RowLabels;  // Label1-Label16
  QPushButton* BtnPlay;
  QPushButton* BtnPause;  // "暂停", or "继续" while the session is paused
  QSlider* TrackBar1;     // progress 0-100
  QTimer* Timer1;         // 1000 ms, off at start
  QFileDialog* OpenDialog1 = nullptr;  // made at the first browse
  // Under the controls while there is no sound output: what is missing and what to do. The
  // window grows by its height while it shows.
  QLabel* StatusLine = nullptr;

  // The rows, built by FormCreate; owned by the window.
  std::array<TMyEdit*, tindral::kRowCount> Edits{};
  std::array<TBrowseBtn*, tindral::kRowCount> BrowseBtns{};
  std::array<QComboBox*, tindral::kRowCount> InstrumentBoxes{};
  std::array<TMyTrackBar*, tindral::kRowCount> VolumeBars{};

  // The rows and their playback; FormCreate starts opening its output.
  tindral::PlaySession& Session() { return *session_; }
  // Says what changes in the session, as signals.
  SessionSignals* SessionEvents = nullptr;

  void FormCreate();
  void BtnBrowseClick(TBrowseBtn* Sender);
  void Image1Click();
  void BtnPlayClick();
  void BtnPauseClick();
  void Timer1Timer();
  void FormClose();
  // Esc: every row ends at once, Play comes back and the progress goes to 0.
  void StopAll();
  // Plays every row from `ms` into its score, as Play does from the start (the score view's
  // click on a note).
  void PlayFrom(std::int64_t ms);
  // Opens the score view (乐谱) of the rows that have a file (a row's label, or its box's
  // context menu "显示乐谱"); its editors, when shown, turn to `row`'s tab.
  void ShowScore(int row = -1);
  // 新建乐谱: an empty row gets a score (key C, tempo 120, an empty melody line) in the editor
  // beside the score view; its first save asks for a name.
  void NewScore(int row);
  TFmScore* FmScore = nullptr;  // made at the first ShowScore

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Files dropped anywhere on the window but a row's box fill the first empty rows.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void ListenToSession();
  void AddStatusLine();
  void ShowOutputState();
  void SwitchTimerOn();
  void PlayRows(std::int64_t fromMs);
  void UpdateProgress();
  void ShowPauseState();
  void DisablePlay();
  void EnablePlay();

  OutputOpener openOutput_;
  tindral::Clock& clock_;
  std::unique_ptr<tindral::PlaySession> session_;
  FileChooser chooseFile_;
  ErrorBox errorBox_;
  QString lastConfirmedPath_;  // the open dialog's last confirmed full path, from any row
};
