#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "ExportActions.h"
#include "MidiOutput.h"
#include "OutputChoice.h"
#include "PlayRules.h"
#include "PlaySession.h"
#include "PlayControls.h"
#include "PracticeBar.h"
#include "ReadingBar.h"
#include "RowStrip.h"
#include "RowsReader.h"
#include "ScoreViewLink.h"
#include "SongActions.h"
#include "SongFile.h"
#include "StatusLine.h"
#include "TBrowseBtn.h"
#include "TMyEdit.h"
#include "TMyTrackBar.h"
#include "WindowExport.h"
#include "WindowHeading.h"
#include "WindowMemory.h"
#include "PrintActions.h"
#include "WindowMenu.h"
#include "WindowPrompts.h"

class QCheckBox;
class QComboBox;
class QAction;
class QLabel;
class QSpinBox;
class TFmScore;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
namespace tindral {
class SessionSignals;
class StartGate;
}

// The main window: sixteen rows of score file, instrument and volume (RowStrip), the Play, Pause
// and progress controls below them, the practice row (PracticeBar), the status line and the
// menu bar (songs: SongActions, exports: ExportActions, playing, views, help) above them. It
// owns the PlaySession, which owns the rows' playback, and wires its helpers to it: they show
// the session (hearing SessionEvents themselves) and say what the user asks; the window turns
// that into calls on the session. Everything here runs on the user-interface thread.
class TFmMain : public QWidget {
  Q_OBJECT

 public:
  // Opens the MIDI output (see PlaySession). Never returns null.
  using OutputOpener = tindral::PlaySession::OutputOpener;
  // Opens the MIDI output that 设置 chose (the engine's OpenMidiOutput). Never returns null.
  using ChosenOutputOpener = std::function<std::unique_ptr<tindral::MidiOutput>(const tindral::OutputChoice&)>;
  // Asks for a score file, opening at `lastPath`; no value when the user cancels.
  using FileChooser = std::function<std::optional<QString>(const QString& lastPath)>;
  // Shows an error to the user (by default a modal message box).
  using ErrorBox = tindral::WindowPrompts::Box;

  // The program's window: the engine's OpenMidiOutput (SoundEngine.h) and the steady clock.
  // The output's thread starts with the window but opens it (loads the engine and the
  // SoundFont) only once the window has been drawn, so that it takes nothing from the first
  // paint; a second without a paint lets it go on.
  explicit TFmMain(QWidget* parent = nullptr);
  // `clock` must outlive the window.
  TFmMain(OutputOpener openOutput, tindral::Clock& clock, QWidget* parent = nullptr);
  ~TFmMain() override;

  void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  void SetErrorBox(ErrorBox box) { prompts_.error = std::move(box); }

  // Fills the rows with the files the program was started with (tindral FILE...), as the
  // command line fills them: in row order, "-" leaves a row empty, a song of several parts fills
  // a row a part (PlaySession::PlaceFile). Names beyond the sixteenth row are left out; returns
  // how many. Nothing plays until Play is pressed.
  int OpenFiles(const QStringList& names);
  // The same with the names' bytes as the file system has them (argv), which need not be
  // UTF-8: the rows keep them, and their boxes show them decoded.
  int OpenFiles(const std::vector<std::string>& names);

  // The program's window remembers between starts (WindowMemory): its size and place, and
  // where each file dialog last chose; the score view its own size and place and the editors'
  // share of it; the sound chosen in 设置 (SoundSettings), which the program's window's first
  // output opens with. The rows still start empty. Called once, before the window shows; a window
  // not told so remembers nothing of an earlier one (the tests' windows).
  void RememberBetweenStarts();
  tindral::WindowMemory* Memory = nullptr;  // null until RememberBetweenStarts

  // ---- Sound: 文件 ▸ 设置… (SoundDialog) ----
  // What 设置 chose: the program's window reads it from the settings (RememberBetweenStarts)
  // and opens its first output with it; the tests' windows start with the defaults.
  const tindral::OutputChoice& SoundChoice() const { return soundChoice_; }
  // A new choice: kept (when the window remembers) and, when it changes the output, applied at
  // once: the rows stop (StopAll) and the output closes and opens again as chosen; the status
  // line then names the output in use when it is a system MIDI port (OutputInUseText).
  void ApplySoundChoice(const tindral::OutputChoice& choice);
  // 设置…: the dialog, with the output in use and the ports there are; 确定 applies it.
  void ShowSoundSettings();
  // How a choice is opened: the program's window opens the engine's output; the tests' windows
  // call their own OutputOpener for every choice unless told otherwise.
  void SetChosenOutputOpener(ChosenOutputOpener opener) { openChosen_ = std::move(opener); }
  // The output in use as 设置 says it (正在使用).
  QString OutputInUse();

  // What the window does unless told otherwise: the open dialog and the modal error box.
  std::optional<QString> ShowOpenDialog(const QString& lastPath);
  void ShowErrorBox(const QString& caption, const QString& text);

  // Controls laid out at design time.
  tindral::WindowHeading* Heading = nullptr;  // Image1 ... Label20
  QLabel* Image1;   // piano keys; a click opens help
  QLabel* Image3;   // the rule under the heading
  QLabel* Label17;  // column headings
  QLabel* Label18;
  QLabel* Label19;
  QLabel* Label20;  // the heading
  std::array<QLabel*, tindral::kRowCount> RowLabels{};  // Label1-Label16 (RowStrip's)
  tindral::PlayControls* Play = nullptr;  // Play, Pause and the progress (Play->BtnPlay ...)
  QPushButton* BtnPlay;
  QPushButton* BtnPause;  // "暂停", or "继续" while the session is paused
  QSlider* TrackBar1;     // progress 0-100
  // Practice, in a row below (Practice->SpeedBar ...): every row's speed (25-200 %, 100
  // marked) and the pitched rows' transposition (semitones), with the keys their tooltips give;
  // and the clicks on the percussion channel: one bar before the rows (预备拍), every beat
  // while they play (节拍器), at the metronome's own volume (0-kMaxVolume); in a second row the
  // speed trainer (Practice->TrainerBox ...) and the accompaniment's level under a solo.
  tindral::PracticeBar* Practice = nullptr;
  QSlider* SpeedBar = nullptr;
  QLabel* SpeedText = nullptr;
  QSpinBox* TransposeBox = nullptr;
  QCheckBox* CountInBox = nullptr;
  QCheckBox* MetronomeBox = nullptr;
  QSlider* MetronomeVolumeBar = nullptr;
  QTimer* Timer1;         // 1000 ms, off at start
  QFileDialog* OpenDialog1 = nullptr;  // made at the first browse
  // Under the controls while there is no sound output: what is missing and what to do; and for
  // a while (NoteTimer, or until the next Play or browse) what a drop left out. The window grows
  // by its height while it shows.
  tindral::StatusLine* StatusLine = nullptr;
  QTimer* NoteTimer = nullptr;

  // The rows, built by FormCreate (RowStrip); their widgets are the window's children.
  tindral::RowStrip* Rows = nullptr;
  std::array<TMyEdit*, tindral::kRowCount> Edits{};
  std::array<TBrowseBtn*, tindral::kRowCount> BrowseBtns{};
  std::array<QComboBox*, tindral::kRowCount> InstrumentBoxes{};
  std::array<TMyTrackBar*, tindral::kRowCount> VolumeBars{};
  std::array<QLabel*, tindral::kRowCount> VolumeTexts{};  // each slider's value
  // 独奏 and 静音 of each row (Alt+S, Alt+M on the row that has the focus).
  std::array<QToolButton*, tindral::kRowCount> SoloButtons{};
  std::array<QToolButton*, tindral::kRowCount> MuteButtons{};

  // The rows and their playback; the window's creation ends by opening its output.
  tindral::PlaySession& Session() { return *session_; }
  // Says what changes in the session, as signals.
  tindral::SessionSignals* SessionEvents = nullptr;

  void FormCreate();
  void BtnBrowseClick(TBrowseBtn* Sender);
  void Image1Click();
  void BtnPlayClick();
  void BtnPauseClick();
  void Timer1Timer();
  void FormClose();

  // ---- Songs: the sixteen rows as one file (NAME.tindral, SongFile.h), and the menu bar ----
  // Asks the user `text` with `buttons` and returns the one chosen (by default a message box).
  using Question = tindral::WindowPrompts::Question;
  // Asks for a song file to open, or (`forSaving`) a name to save as; none when cancelled.
  using SongChooser = tindral::SongActions::SongChooser;
  void SetQuestion(Question question) { prompts_.question = std::move(question); }
  void SetSongChooser(SongChooser chooser) { Songs->SetSongChooser(std::move(chooser)); }
  // Says something that is not an error (by default an information box).
  void SetNoticeBox(ErrorBox box) { prompts_.notice = std::move(box); }
  tindral::SongActions* Songs = nullptr;  // the song document and its menu

  // 打开曲目: fills the sixteen rows from the song through the session (asking first about the
  // editors' unsaved text and the changes to the song open now). A row whose file is missing
  // keeps its name and is marked 文件不存在. False when nothing was opened; a song that cannot be
  // read is said in the error box and changes (and asks) nothing. `path` as a dialog gives it:
  // a name that fits two files (FileNameBytes.h) is refused.
  bool OpenSong(const QString& path) { return Songs->OpenSong(path); }
  // The same with the song file's bytes (a drop, 最近的曲目, the command line), which need not
  // be UTF-8.
  bool OpenSongFile(const std::string& file) { return Songs->OpenSongFile(file); }
  // 保存曲目 (to the song's file; the first time asks for a name; over a file that changed since
  // it was read, asks 保存我的 / 重新载入 / 取消) and 另存为…; false when not saved (cancelled,
  // or it failed and the user was told why).
  bool SaveSong() { return Songs->SaveSong(); }
  bool SaveSongAs() { return Songs->SaveSongAs(); }
  // 新建曲目: every row back to the window's settings at start (asking first about changes).
  void NewSong() { Songs->NewSong(); }
  // The song's file ("" until it has one) as shown, and its bytes; whether the rows differ from
  // it as saved.
  const QString& SongPath() const { return Songs->SongPath(); }
  const std::string& SongFile() const { return Songs->SongFile(); }
  bool SongChanged() const { return Songs->SongChanged(); }
  // With a song file whose rows changed, asks 保存 / 不保存 / 取消; true when the window may
  // close. Rows that were never a song close without a question, as they always did.
  bool MayCloseSong() { return Songs->MayCloseSong(); }
  // The songs opened or saved last, newest first (at most 8), as 最近的曲目 lists them; the
  // settings keep their bytes.
  QStringList RecentSongs() const { return Songs->RecentSongs(); }

  // ---- Exports: 文件 ▸ 导出 ▸ MIDI…, 音频…, PDF…, SVG…, PNG…, MusicXML… ----
  // Asks for the name of the file to export `kind` to (`suggested` to begin with); none when
  // cancelled. By default a save dialog with the kind's formats.
  using ExportChooser = tindral::ExportActions::ExportChooser;
  // Asks how loud an audio file is to be: a loudness in LUFS, none for the player's level; no
  // answer at all when cancelled. By default a small dialog.
  using LoudnessChooser = tindral::ExportActions::LoudnessChooser;
  void SetExportChooser(ExportChooser chooser) { ExportMenu->SetExportChooser(std::move(chooser)); }
  void SetLoudnessChooser(LoudnessChooser chooser) { ExportMenu->SetLoudnessChooser(std::move(chooser)); }
  // Exports the rows as the session holds them (read again where changed, an editor's text
  // included) on a thread of its own; returns once it started (false when it did not: nothing to
  // export, no name chosen, an export or a reading already running). Long files are read first
  // on the loader's thread with the ReadingBar, as for Play: it returns true then, and the rest
  // (the name, the export) follows once they are read. What came of it: ExportRunner::finished.
  bool ExportAs(tindral::ExportKind kind);
  tindral::ExportActions* ExportMenu = nullptr;  // the exports, the import and their dialogs
  tindral::ExportRunner* Exports = nullptr;             // ExportMenu's
  // ---- 文件 ▸ 打印… (Ctrl+P) and 打印预览…, also the score view's 打印… ----
  // Prints the rows as the session holds them (read again where changed, as for an export)
  // through the print dialog, or with `preview` in a preview to print from; false when nothing
  // was printed for a reason the user is told (no score, an error). Tests choose the printer
  // with SetPrinterChooser instead of the dialog.
  bool Print(bool preview = false);
  void SetPrinterChooser(tindral::PrinterChooser choose) { PrintMenu->SetPrinterChooser(std::move(choose)); }
  tindral::PrintActions* PrintMenu = nullptr;
  // 导入 MusicXML…: asks for the score and the folder to write its rows and song into, imports
  // it on the exports' thread and opens the song; the findings are shown in a list.
  using ImportChoice = tindral::ExportActions::ImportChoice;
  using ImportChooser = tindral::ExportActions::ImportChooser;
  using FindingsBox = tindral::ExportActions::FindingsBox;
  void SetImportChooser(ImportChooser chooser) { ExportMenu->SetImportChooser(std::move(chooser)); }
  void SetFindingsBox(FindingsBox box) { ExportMenu->SetFindingsBox(std::move(box)); }
  bool ImportMusicXml();

  tindral::WindowMenu* Menu = nullptr;
  QMenuBar* MenuBar = nullptr;  // 文件, 播放, 查看, 帮助, above the rows (Menu's)
  QMenu* RecentMenu = nullptr;  // 最近的曲目

  // Esc: every row ends at once, Play comes back and the progress goes to 0.
  void StopAll();
  // Plays every row from `ms` into its score, as Play does from the start (the score view's
  // click on a note).
  void PlayFrom(std::int64_t ms);
  // L (循环播放选段): plays the passage selected in the score view over and over, until Stop;
  // nothing when none is selected.
  void PlayLoop();
  // Opens the score view (乐谱) of the rows that have a file (a row's label, or its box's
  // context menu "显示乐谱"); its editors, when shown, turn to `row`'s tab.
  void ShowScore(int row = -1);
  // 新建乐谱: an empty row gets a jianpu-ly score (title=, 1=C, 4/4, 4=96, a bar of rests, an
  // H: line) in the editor beside the score view; with `classic` (新建经典乐谱) a classic one
  // (key C, tempo 120, an empty melody line); its first save asks for a name. For -1 (文件 ▸
  // 新建乐谱, the view's 新建乐谱) the first row with neither a file nor a score, the
  // percussion row aside; none left: the user is told.
  void NewScore(int row, bool classic = false);
  // 转换为 jianpu-ly 文本 of `row`'s classic score (its editor shows the text that plays the same).
  void ConvertScore(int row);
  TFmScore* FmScore = nullptr;  // made at the first ShowScore
  // Long score files being read (Play, the view's reading), made at the first: 取消 or Esc
  // (StopAll) ends the reading.
  tindral::ReadingBar* Reading = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Files dropped anywhere on the window but a row's box fill the first empty rows; a song of
  // several parts fills as many (PlaySession::PlaceFile).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreatePlayControls();
  void ListenToSession();
  void ListenToRows();
  void AddStatusLine();
  void AddPracticeControls();
  void PlayOrPause();  // Space: Play when nothing plays, else pause or go on
  void ShowStatusLine(bool shown);  // the window grows by its height while it shows
  // A row's file name from outside the box (bytes), its box marked when Play would not read it.
  void SetRowFile(int row, std::string name);
  // A file dropped or chosen for a row (PlaySession::PlaceFile): a song of several parts fills
  // as many rows. Returns why nothing was put ("" when it was), for the status line.
  QString PlaceRowFile(int row, std::string name);
  void DropFiles(const std::vector<std::string>& files, int onto);
  void SwitchTimerOn();
  void ShowTraining();  // the speed trainer's pass and speed, or nothing when it does not play
  void PlayRows(std::int64_t fromMs);
  // What Play read and started: the error box, the progress, the timer.
  void Played(const tindral::PlaySession::PlayResult& result, std::int64_t fromMs);
  void ListenToView(TFmScore* view);  // the score view, once made

  // The menu bar, and what a song or 新建曲目 does to the rows and the view.
  void AddMenuBar();
  void ListenToSongs();

  struct SharedChoice;  // soundChoice_ for the first opening's thread
  TFmMain(std::shared_ptr<tindral::StartGate> outputGate, std::shared_ptr<SharedChoice> choice,
          QWidget* parent);
  // Once the output has opened: the status line says what it has to say of it.
  void ShowOutputInUse();

  OutputOpener openOutput_;
  ChosenOutputOpener openChosen_;
  tindral::OutputChoice soundChoice_;
  std::shared_ptr<SharedChoice> firstChoice_;  // the program's window only
  QTimer* outputPoll_ = nullptr;
  std::shared_ptr<tindral::StartGate> outputGate_;  // the program's window: see the constructor
  tindral::Clock& clock_;
  std::unique_ptr<tindral::PlaySession> session_;
  tindral::RowsReader* reader_ = nullptr;  // makes Reading
  tindral::ScoreViewLink* view_ = nullptr;  // makes FmScore
  FileChooser chooseFile_;
  tindral::WindowPrompts prompts_;  // the error box, the notices and the questions
  QString lastConfirmedPath_;  // the open dialog's last confirmed full path, from any row
  std::vector<QAction*> practiceActions_;  // Space, speed, transposition, loop and click keys
};
