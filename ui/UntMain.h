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
#include "MidiOutput.h"
#include "PlayRules.h"
#include "PlaySession.h"
#include "ReadingBar.h"
#include "SongFile.h"
#include "TBrowseBtn.h"
#include "TMyEdit.h"
#include "TMyTrackBar.h"
#include "WindowExport.h"

class QCheckBox;
class QComboBox;
namespace tindral {
class SessionSignals;
}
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
namespace tindral {
class StartGate;
}

// The main window: sixteen rows of score file, instrument and volume, the Play, Pause and
// progress controls below them and the menu bar (songs, playing, views, help) above them. It turns the controls into calls on its PlaySession, which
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

  // The program's window: the engine's OpenMidiOutput (SoundEngine.h) and the steady clock.
  // The output's thread starts with the window but opens it (loads the engine and the
  // SoundFont) only once the window has been drawn, so that it takes nothing from the first
  // paint; a second without a paint lets it go on.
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
  // The same with the names' bytes as the file system has them (argv), which need not be
  // UTF-8: the rows keep them, and their boxes show them decoded.
  int OpenFiles(const std::vector<std::string>& names);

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
  // Practice, in a row below: every row's speed (25-200 %, 100 marked) and the pitched rows'
  // transposition (semitones), with the keys their tooltips give.
  QSlider* SpeedBar = nullptr;
  QLabel* SpeedText = nullptr;  // "100%"
  QSpinBox* TransposeBox = nullptr;
  // And the clicks on the percussion channel: one bar before the rows (预备拍), every beat
  // while they play (节拍器), at the metronome's own volume (0-kMaxVolume).
  QCheckBox* CountInBox = nullptr;
  QCheckBox* MetronomeBox = nullptr;
  QSlider* MetronomeVolumeBar = nullptr;
  QTimer* Timer1;         // 1000 ms, off at start
  QFileDialog* OpenDialog1 = nullptr;  // made at the first browse
  // Under the controls while there is no sound output: what is missing and what to do; and for
  // a while (NoteTimer, or until the next Play or browse) what a drop left out. The window grows
  // by its height while it shows.
  QLabel* StatusLine = nullptr;
  QTimer* NoteTimer = nullptr;

  // The rows, built by FormCreate; owned by the window.
  std::array<TMyEdit*, tindral::kRowCount> Edits{};
  std::array<TBrowseBtn*, tindral::kRowCount> BrowseBtns{};
  std::array<QComboBox*, tindral::kRowCount> InstrumentBoxes{};
  std::array<TMyTrackBar*, tindral::kRowCount> VolumeBars{};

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
  using Question = std::function<QMessageBox::StandardButton(const QString& text,
                                                             QMessageBox::StandardButtons buttons)>;
  // Asks for a song file to open, or (`forSaving`) a name to save as; none when cancelled.
  using SongChooser = std::function<std::optional<QString>(bool forSaving)>;
  void SetQuestion(Question question) { question_ = std::move(question); }
  void SetSongChooser(SongChooser chooser) { chooseSong_ = std::move(chooser); }
  // Says something that is not an error (by default an information box).
  void SetNoticeBox(ErrorBox box) { noticeBox_ = std::move(box); }

  // 打开曲目: fills the sixteen rows from the song through the session (asking first about the
  // editors' unsaved text and the changes to the song open now). A row whose file is missing
  // keeps its name and is marked 文件不存在. False when nothing was opened; a song that cannot be
  // read is said in the error box and changes (and asks) nothing. `path` as a dialog gives it:
  // a name that fits two files (FileNameBytes.h) is refused.
  bool OpenSong(const QString& path);
  // The same with the song file's bytes (a drop, 最近的曲目, the command line), which need not
  // be UTF-8.
  bool OpenSongFile(const std::string& file);
  // 保存曲目 (to the song's file; the first time asks for a name; over a file that changed since
  // it was read, asks 保存我的 / 重新载入 / 取消) and 另存为…; false when not saved (cancelled,
  // or it failed and the user was told why).
  bool SaveSong();
  bool SaveSongAs();
  // 新建曲目: every row back to the window's settings at start (asking first about changes).
  void NewSong();
  // The song's file ("" until it has one) as shown, and its bytes; whether the rows differ from
  // it as saved.
  const QString& SongPath() const { return songPath_; }
  const std::string& SongFile() const { return songFile_; }
  bool SongChanged() const;
  // With a song file whose rows changed, asks 保存 / 不保存 / 取消; true when the window may
  // close. Rows that were never a song close without a question, as they always did.
  bool MayCloseSong();
  // The songs opened or saved last, newest first (at most 8), as 最近的曲目 lists them; the
  // settings keep their bytes.
  QStringList RecentSongs() const;

  // ---- Exports: 文件 ▸ 导出 ▸ MIDI…, 音频…, PDF…, SVG…, PNG…, MusicXML… ----
  // Asks for the name of the file to export `kind` to (`suggested` to begin with); none when
  // cancelled. By default a save dialog with the kind's formats.
  using ExportChooser = std::function<std::optional<QString>(tindral::ExportKind kind, const QString& suggested)>;
  // Asks how loud an audio file is to be: a loudness in LUFS, none for the player's level; no
  // answer at all when cancelled. By default a small dialog.
  using LoudnessChooser = std::function<std::optional<std::optional<double>>()>;
  void SetExportChooser(ExportChooser chooser) { chooseExport_ = std::move(chooser); }
  void SetLoudnessChooser(LoudnessChooser chooser) { chooseLoudness_ = std::move(chooser); }
  // Exports the rows as the session holds them (read again where changed, an editor's text
  // included) on a thread of its own; returns once it started (false when it did not: nothing to
  // export, no name chosen, an export or a reading already running). Long files are read first
  // on the loader's thread with the ReadingBar, as for Play: it returns true then, and the rest
  // (the name, the export) follows once they are read. What came of it: ExportRunner::finished.
  bool ExportAs(tindral::ExportKind kind);
  tindral::ExportRunner* Exports = nullptr;
  // 导入 MusicXML…: asks for the score and the folder to write its rows and song into, imports
  // it on the exports' thread and opens the song; the findings are shown in a list.
  struct ImportChoice {
    QString score, folder;
  };
  using ImportChooser = std::function<std::optional<ImportChoice>()>;
  using FindingsBox = std::function<void(const QStringList& findings)>;
  void SetImportChooser(ImportChooser chooser) { chooseImport_ = std::move(chooser); }
  void SetFindingsBox(FindingsBox box) { findingsBox_ = std::move(box); }
  bool ImportMusicXml();

  QMenuBar* MenuBar = nullptr;  // 文件, 播放, 查看, 帮助, above the rows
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
  // 新建乐谱: an empty row gets a score (key C, tempo 120, an empty melody line) in the editor
  // beside the score view; its first save asks for a name.
  void NewScore(int row);
  TFmScore* FmScore = nullptr;  // made at the first ShowScore
  // Long score files being read (Play, the view's reading), made at the first: 取消 or Esc
  // (StopAll) ends the reading.
  tindral::ReadingBar* Reading = nullptr;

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
  void AddPracticeControls();
  void PlayOrPause();  // Space: Play when nothing plays, else pause or go on
  void ShowOutputState();
  void ShowNote(const QString& text, const QString& details);  // "" for none
  // A row's file name from outside the box (bytes), its box marked when Play would not read it.
  void SetRowFile(int row, std::string name);
  void CheckRowFile(int row);  // marks the row's box with why its file is not read, or clears it
  void DropFiles(const std::vector<std::string>& files, int onto);
  void SwitchTimerOn();
  void PlayRows(std::int64_t fromMs);
  // What Play read and started: the error box, the progress, the timer.
  void Played(const tindral::PlaySession::PlayResult& result, std::int64_t fromMs);
  // Shows `loader` reading (ReadingBar) and hands on what it read, or says it was cancelled.
  void ReadLongFiles(std::unique_ptr<tindral::RowLoader> loader, tindral::ReadingBar::Done done,
                     std::function<void()> cancelled);
  // The rows read again for the view: long files on a thread of their own (ReadLongFiles).
  void ReadForView();
  void UpdateProgress();
  void ShowPauseState();
  void DisablePlay();
  void EnablePlay();

  // Songs and the menu bar.
  void AddMenuBar();
  void ShowRowSettings(int row);  // the instrument and volume controls follow the session
  tindral::Song CurrentSong() const;
  void SongSaved(const std::string& file);  // the rows as they are now are the song `file`
  bool WriteSong(const std::string& file);
  void ShowNewRows();  // the score view shows the rows a song or 新建曲目 put in place
  void ShowSongState();                 // the title bar: the song's name and * for changes
  bool MayDropRows();  // with changes, asks 保存 / 不保存 / 取消; true when the rows may go
  std::vector<std::string> RecentSongFiles() const;
  void RememberRecent(const std::string& file, bool add);
  void FillRecentMenu();
  void OpenRecent(const std::string& file);
  // The bytes of a name a dialog gave; none (and the user is told) when the name fits several
  // files whose names are not UTF-8 (ExactFileNameBytes).
  std::optional<std::string> ChosenFile(const QString& name);
  void ShowAbout();
  void AddExportMenu(QMenu* file);
  void ExportFinished(bool written, bool cancelled, const QString& error);

  TFmMain(std::shared_ptr<tindral::StartGate> outputGate, QWidget* parent);

  OutputOpener openOutput_;
  std::shared_ptr<tindral::StartGate> outputGate_;  // the program's window: see the constructor
  tindral::Clock& clock_;
  std::unique_ptr<tindral::PlaySession> session_;
  FileChooser chooseFile_;
  ErrorBox errorBox_;
  QString lastConfirmedPath_;  // the open dialog's last confirmed full path, from any row
  QString statusNote_, statusNoteDetails_;  // the status line's note, and its tooltip

  Question question_;
  SongChooser chooseSong_;
  ErrorBox noticeBox_;
  std::vector<QAction*> practiceActions_;  // Space, speed, transposition, loop and click keys
  ImportChooser chooseImport_;
  FindingsBox findingsBox_;
  ExportChooser chooseExport_;
  LoudnessChooser chooseLoudness_;
  QString exportPath_;  // the file being written (or imported), for what the window says of it
  QString exportVerb_;  // 导出 or 导入
  QString songPath_;  // absolute; "" for none; as shown (songFile_ decoded)
  std::string songFile_;  // its bytes
  // What the song's file held when it was last read or written: a save over other bytes asks.
  std::optional<std::string> songBytes_;
  // The song as opened: its title and the keys this program does not know, written back.
  tindral::Song openedSong_;
  tindral::Song savedSong_;  // the rows when the song was last opened, saved or started
};
