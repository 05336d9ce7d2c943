#include "UntMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <string>

#include "AfterFirstPaint.h"
#include "DropPlan.h"
#include "FileNameBytes.h"
#include "PlayControl.h"
#include "SaveQuestion.h"
#include "SessionSignals.h"
#include "SoundDialog.h"
#include "SoundEngine.h"
#include "SoundSettings.h"
#include "StartGate.h"
#include "TFmScore.h"
#include "UiFont.h"
#include "UntAbout.h"

using tindral::ExportKind;
using tindral::ExportRunner;
using tindral::kRowCount;
using tindral::kWindowTitle;
using tindral::ReadingBar;
using tindral::SessionSignals;

namespace {

constexpr int kPracticeTop = 530;  // the practice row, below Play
constexpr int kOutputPollMs = 500;
constexpr int kOpeningPollMs = 5;

}  // namespace

// What the first opening of the program's window opens: RememberBetweenStarts sets it before
// the window shows, while the opening's thread waits for the first paint.
struct TFmMain::SharedChoice {
  std::mutex mutex;
  tindral::OutputChoice choice;
  tindral::OutputChoice Get() {
    const std::lock_guard lock(mutex);
    return choice;
  }
};

TFmMain::TFmMain(QWidget* parent)
    : TFmMain(std::make_shared<tindral::StartGate>(), std::make_shared<SharedChoice>(), parent) {}

TFmMain::TFmMain(std::shared_ptr<tindral::StartGate> outputGate, std::shared_ptr<SharedChoice> choice,
                 QWidget* parent)
    : TFmMain(
          [outputGate, choice] {
            outputGate->Wait(std::chrono::seconds(1));
            return tindral::Engine().openMidiOutput(choice->Get());
          },
          tindral::SteadyClock(), parent) {
  outputGate_ = std::move(outputGate);
  firstChoice_ = std::move(choice);
  openChosen_ = [](const tindral::OutputChoice& chosen) { return tindral::Engine().openMidiOutput(chosen); };
  tindral::AfterFirstPaint(this, [gate = outputGate_] { gate->Open(); });
}

TFmMain::TFmMain(OutputOpener openOutput, tindral::Clock& clock, QWidget* parent)
    : QWidget(parent), openOutput_(std::move(openOutput)), clock_(clock) {
  openChosen_ = [open = openOutput_](const tindral::OutputChoice&) { return open(); };
  chooseFile_ = [this](const QString& lastPath) { return ShowOpenDialog(lastPath); };
  prompts_.error = [this](const QString& caption, const QString& text) { ShowErrorBox(caption, text); };
  prompts_.notice = [this](const QString& caption, const QString& text) {
    QMessageBox::information(this, caption, text);
  };
  prompts_.question = [this](const QString& text, QMessageBox::StandardButtons buttons) {
    return tindral::AskInMessageBox(this, kWindowTitle, text, buttons);
  };
  CreateControls();
  FormCreate();
  AddPracticeControls();
  AddStatusLine();
  AddMenuBar();
  setAcceptDrops(true);
  BtnPlay->setFocus();
  // Last, once the rows are built: the MIDI output opens on a thread of its own (the
  // synthesizer loads its SoundFont and connects to the sound server); the program's window
  // lets it begin once it has been drawn. Nothing waits for it; a Play meanwhile starts when it
  // has opened (the status poll).
  session_->OpenOutput();
}

TFmMain::~TFmMain() {
  if (outputGate_) outputGate_->Open();  // the session waits for its opening to end
  // QWidget's destructor closes the window, and the box that has the focus then says its
  // editing has finished: by then the session is gone, so the boxes say nothing more.
  for (TMyEdit* edit : Edits)
    if (edit) disconnect(edit, nullptr, Rows, nullptr);
}

// The window and the controls that do not belong to a row.
void TFmMain::CreateControls() {
  setWindowTitle(kWindowTitle);
  setFont(tindral::UiFont(QStringLiteral("Tahoma"), 11));
  resize(890, 535);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  Heading = new tindral::WindowHeading(this);
  Image1 = Heading->Image1;
  Image3 = Heading->Image3;
  Label17 = Heading->Label17;
  Label18 = Heading->Label18;
  Label19 = Heading->Label19;
  Label20 = Heading->Label20;
  connect(Heading, &tindral::WindowHeading::keysClicked, this, &TFmMain::Image1Click);
  CreatePlayControls();
}

// Created in tab order: Play, Pause, progress, then the rows (FormCreate).
void TFmMain::CreatePlayControls() {
  Play = new tindral::PlayControls(this);
  BtnPlay = Play->BtnPlay;
  BtnPause = Play->BtnPause;
  TrackBar1 = Play->TrackBar1;
  connect(BtnPlay, &QPushButton::clicked, this, &TFmMain::BtnPlayClick);
  connect(BtnPause, &QPushButton::clicked, this, &TFmMain::BtnPauseClick);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  Timer1->setTimerType(Qt::PreciseTimer);  // one tick a second, not up to 5 % early or late
  connect(Timer1, &QTimer::timeout, this, &TFmMain::Timer1Timer);
}

void TFmMain::FormCreate() {
  // The output opens as the last step of the window's creation (see the constructor).
  session_ = std::make_unique<tindral::PlaySession>(openOutput_, clock_);
  SessionEvents = new SessionSignals(this);
  session_->SetListener(SessionEvents);
  // The rows' reading stands in the place of the progress; the view says so meanwhile.
  reader_ = new tindral::RowsReader(*session_, this, TrackBar1);
  connect(reader_, &tindral::RowsReader::barMade, this, [this](ReadingBar* bar) { Reading = bar; });
  connect(reader_, &tindral::RowsReader::readingShown, this, [this](bool reading) {
    if (FmScore) FmScore->ShowReading(reading);
  });
  view_ = new tindral::ScoreViewLink(*session_, *SessionEvents, *reader_, this);
  connect(view_, &tindral::ScoreViewLink::viewMade, this, &TFmMain::ListenToView);
  Rows = new tindral::RowStrip(*session_, *SessionEvents, this);
  RowLabels = Rows->Labels();
  Edits = Rows->Edits();
  BrowseBtns = Rows->BrowseBtns();
  InstrumentBoxes = Rows->InstrumentBoxes();
  VolumeBars = Rows->VolumeBars();
  VolumeTexts = Rows->VolumeTexts();
  SoloButtons = Rows->SoloButtons();
  MuteButtons = Rows->MuteButtons();
  // Screen readers name each row's list and slider by its column and row: 乐器1, 音量1 ...
  for (int i = 0; i < kRowCount; ++i) {
    InstrumentBoxes[i]->setAccessibleName(QCoreApplication::translate("UntMain", "乐器%1").arg(i + 1));
    VolumeBars[i]->setAccessibleName(QCoreApplication::translate("UntMain", "音量%1").arg(i + 1));
  }
  ListenToSession();
  ListenToRows();
  for (int i = 0; i < kRowCount; ++i) session_->SetVolume(i, VolumeBars[i]->value());
}

// The controls show the session's state, whoever changes it; the rows show theirs themselves.
void TFmMain::ListenToSession() {
  connect(SessionEvents, &SessionSignals::stateChanged, this, [this] { Play->ShowPaused(session_->Paused()); });
  connect(SessionEvents, &SessionSignals::practiceChanged, this,
          [this] { if (Practice) Practice->ShowPractice(session_->GetPractice()); });
}

// What the user asks of a row, the session does.
void TFmMain::ListenToRows() {
  connect(Rows, &tindral::RowStrip::fileNameEdited, this,
          [this](int row, const QByteArray& name) { session_->SetFileName(row, name.toStdString()); });
  connect(Rows, &tindral::RowStrip::browseClicked, this, [this](int row) { BtnBrowseClick(BrowseBtns[row]); });
  connect(Rows, &tindral::RowStrip::instrumentChosen, this,
          [this](int row, int program) { session_->SetInstrument(row, program); });
  connect(Rows, &tindral::RowStrip::volumeChosen, this,
          [this](int row, int position) { session_->SetVolume(row, position); });
  connect(Rows, &tindral::RowStrip::soloChosen, this, [this](int row, bool on) { session_->SetSolo(row, on); });
  connect(Rows, &tindral::RowStrip::muteChosen, this, [this](int row, bool on) { session_->SetMute(row, on); });
  connect(Rows, &tindral::RowStrip::scoreWanted, this, [this](int row) { ShowScore(row); });
  connect(Rows, &tindral::RowStrip::newScoreWanted, this, &TFmMain::NewScore);
  connect(Rows, &tindral::RowStrip::convertWanted, this, &TFmMain::ConvertScore);
  connect(Rows, &tindral::RowStrip::filesDropped, this, &TFmMain::DropFiles);
}

// The status line under the controls. The output's state changes on threads of its own (the
// sound server's connection): the session is asked twice a second and says when it changed.
void TFmMain::AddStatusLine() {
  StatusLine = new tindral::StatusLine(this);
  NoteTimer = StatusLine->NoteTimer();
  connect(StatusLine, &tindral::StatusLine::shownChanged, this, &TFmMain::ShowStatusLine);
  connect(SessionEvents, &SessionSignals::outputChanged, this,
          [this] { StatusLine->ShowOutput(session_->OutputState()); });
  // While the output opens, the poll comes often, so that a Play pressed meanwhile starts
  // within a few milliseconds of the opening.
  auto* poll = outputPoll_ = new QTimer(this);
  poll->setObjectName(QStringLiteral("OutputPoll"));
  poll->setInterval(kOpeningPollMs);
  connect(poll, &QTimer::timeout, this, [this, poll] {
    session_->CheckOutput();
    if (poll->interval() == kOpeningPollMs && !session_->OutputOpening()) {
      poll->setInterval(kOutputPollMs);
      ShowOutputInUse();
    }
  });
  poll->start();
}

void TFmMain::ShowOutputInUse() {
  const tindral::MidiOutput* output = session_->Output();  // opened: it does not wait
  StatusLine->ShowOutputInUse(
      output ? tindral::OutputInUseText(soundChoice_, output->Port(), output->SoundFont()) : QString());
}

void TFmMain::ApplySoundChoice(const tindral::OutputChoice& choice) {
  if (Memory) tindral::SoundSettings::Keep(choice);
  // The same choice again opens the output again only when it was not had (a port that was
  // not there may be now).
  const tindral::MidiOutput* output = session_->OutputOpening() ? nullptr : session_->Output();
  const bool missed = output && ((!choice.port.name.empty() && output->Port() != choice.port) ||
                                 (choice.port.name.empty() && !choice.soundFont.empty() &&
                                  output->SoundFont() != choice.soundFont));
  if (choice == soundChoice_ && !missed) return;
  soundChoice_ = choice;
  StopAll();
  session_->ReopenOutput([open = openChosen_, choice] { return open(choice); });
  outputPoll_->setInterval(kOpeningPollMs);  // the status line follows the opening
  outputPoll_->start();
}

QString TFmMain::OutputInUse() {
  if (session_->OutputOpening()) return QCoreApplication::translate("UntMain", "正在打开声音输出…");
  const tindral::MidiOutput* output = session_->Output();
  if (!output) return QCoreApplication::translate("UntMain", "没有声音输出");
  const tindral::SystemMidiPort port = output->Port();
  if (!port.name.empty()) return QCoreApplication::translate("UntMain", "MIDI 端口 %1").arg(tindral::PortText(port));
  const std::string font = output->SoundFont();
  if (font.empty()) return QCoreApplication::translate("UntMain", "没有声音输出");
  return QCoreApplication::translate("UntMain", "内置合成器，音色库 %1").arg(QFile::decodeName(QByteArray::fromStdString(font)));
}

void TFmMain::ShowSoundSettings() {
  const tindral::SoundEngine& engine = tindral::Engine();
  tindral::SoundDialog dialog(soundChoice_, engine.defaultSoundFont(), engine.systemMidiPorts(),
                              OutputInUse(), this);
  if (dialog.exec() == QDialog::Accepted) ApplySoundChoice(dialog.Choice());
}

void TFmMain::ShowStatusLine(bool shown) {
  if (!shown) {
    StatusLine->hide();
    resize(width(), height() - tindral::StatusLine::kHeight);
    return;
  }
  // Below everything else: the window grows at the bottom, and nothing moves.
  StatusLine->setGeometry(0, height(), width(), tindral::StatusLine::kHeight);
  StatusLine->show();
  resize(width(), height() + tindral::StatusLine::kHeight);
}

std::optional<QString> TFmMain::ShowOpenDialog(const QString& lastPath) {
  if (!OpenDialog1) {
    // One dialog for every row; no filter, and the name need not exist (Play skips it then).
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  }
  if (!lastPath.isEmpty()) OpenDialog1->selectFile(lastPath);
  if (OpenDialog1->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = OpenDialog1->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

int TFmMain::OpenFiles(const QStringList& names) {
  std::vector<std::string> bytes;
  for (const QString& name : names) bytes.push_back(QFile::encodeName(name).toStdString());
  return OpenFiles(bytes);
}

int TFmMain::OpenFiles(const std::vector<std::string>& names) {
  // Each file takes the next row; a song of several parts its parts' rows (PlaceFile). A song
  // that does not fit says so in the status line and leaves its row empty.
  int row = 0, leftOut = 0;
  QStringList notes;
  for (const std::string& name : names) {
    if (row >= kRowCount) {
      ++leftOut;
    } else if (name == "-") {
      SetRowFile(row++, std::string());
    } else {
      const tindral::PlaySession::Placement placed = session_->PlaceFile(row, tindral::AbsoluteFileName(name));
      for (const int r : placed.rows) Rows->CheckFile(r);
      if (!placed.refusal.empty()) notes << QString::fromStdString(placed.refusal);
      row = placed.rows.empty() ? row + 1 : *std::max_element(placed.rows.begin(), placed.rows.end()) + 1;
    }
  }
  if (!notes.isEmpty()) StatusLine->ShowNote(notes.join(QCoreApplication::translate("UntMain", "；")), notes.join(QLatin1Char('\n')));
  // The rows the program starts with are no change to a song.
  if (SongPath().isEmpty()) Songs->TakeRowsAsSaved();
  return leftOut;
}

void TFmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!tindral::DroppedLocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TFmMain::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = tindral::DroppedLocalFiles(event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  DropFiles(files, -1);
}

void TFmMain::DropFiles(const std::vector<std::string>& files, int onto) {
  const tindral::DropPlan plan = tindral::DropPlan::For(files, onto, Rows->EmptyRows());
  if (!plan.song.empty()) {
    OpenSongFile(plan.song);  // a song fills every row
    return;
  }
  QStringList notes, details;
  if (!plan.note.isEmpty()) {
    notes << plan.note;
    details << plan.details;
  }
  const auto free = [this](int row) {
    const tindral::Row& r = session_->GetRow(row);
    return r.FileName().empty() && !r.InEditor();
  };
  for (const auto& [planned, file] : plan.rows) {
    // A song of several parts put before may have taken the empty rows the plan counted on:
    // the file goes into the first that is still empty.
    int row = planned;
    if (row != onto && !free(row)) {
      row = -1;
      for (int r = 0; r < kRowCount && row < 0; ++r)
        if (r != onto && free(r)) row = r;
    }
    const QString name = QFile::decodeName(file.c_str());
    if (row < 0) {
      notes << QCoreApplication::translate("UntMain", "未放入“%1”：没有空行").arg(QFileInfo(name).fileName());
      details << QCoreApplication::translate("UntMain", "%1：没有空行").arg(name);
      continue;
    }
    if (const QString refusal = PlaceRowFile(row, file); !refusal.isEmpty()) {
      notes << refusal;
      details << QCoreApplication::translate("UntMain", "%1：%2").arg(name, refusal);
    }
  }
  StatusLine->ShowNote(notes.join(QCoreApplication::translate("UntMain", "；")), details.join(QLatin1Char('\n')));
}

QString TFmMain::PlaceRowFile(int row, std::string name) {
  const tindral::PlaySession::Placement placed = session_->PlaceFile(row, std::move(name));
  for (const int r : placed.rows) Rows->CheckFile(r);
  return QString::fromStdString(placed.refusal);
}

void TFmMain::SetRowFile(int row, std::string name) {
  session_->SetFileName(row, std::move(name));
  Rows->CheckFile(row);
}

namespace {

const QString kMainWindowKey = QStringLiteral("main");
const QString kRowsDialog = QStringLiteral("rows");

}  // namespace

void TFmMain::RememberBetweenStarts() {
  if (Memory) return;
  Memory = new tindral::WindowMemory(this);
  if (const std::optional<QRect> place = Memory->Place(kMainWindowKey)) tindral::PutAt(*this, *place);
  lastConfirmedPath_ = Memory->LastFile(kRowsDialog);
  Songs->SetMemory(Memory);
  ExportMenu->SetMemory(Memory);
  view_->SetMemory(Memory);
  if (const std::optional<int> accompaniment = Memory->Accompaniment()) {
    Practice->ShowAccompaniment(*accompaniment);
    session_->SetAccompaniment(*accompaniment);
  }
  soundChoice_ = tindral::SoundSettings::Load();
  if (firstChoice_) {
    const std::lock_guard lock(firstChoice_->mutex);
    firstChoice_->choice = soundChoice_;
  }
}

void TFmMain::ShowErrorBox(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
  box.exec();
}

void TFmMain::BtnBrowseClick(TBrowseBtn* Sender) {
  StatusLine->ShowNote({}, {});
  const std::optional<QString> path = chooseFile_(lastConfirmedPath_);
  if (!path) return;
  lastConfirmedPath_ = *path;
  if (Memory) Memory->KeepChoice(kRowsDialog, *path);
  const std::optional<std::string> file = prompts_.ChosenFile(*path);
  if (!file) return;
  if (const QString refusal = PlaceRowFile(Sender->index, *file); !refusal.isEmpty())
    StatusLine->ShowNote(refusal, *path);
}

void TFmMain::Image1Click() {
  TFmAbout* help = HelpWindow(this);
  help->show();
  help->raise();
  help->activateWindow();
}

void TFmMain::BtnPlayClick() { PlayRows(0); }

void TFmMain::PlayFrom(std::int64_t ms) { PlayRows(ms); }

void TFmMain::PlayLoop() {
  if (session_->Loop()) PlayRows(0);  // the session plays the loop, from its start
}

void TFmMain::PlayRows(std::int64_t fromMs) {
  reader_->Cancel();  // this Play reads the files again
  Play->DisablePlay();
  StatusLine->ShowNote({}, {});
  if (FmScore) FmScore->SetFollowing(true);
  // Long files are read on a thread of their own; the rows start together once all are read.
  if (reader_->ReadLong(
          [this, fromMs](std::vector<tindral::RowLoad> loads) { Played(session_->Play(fromMs, loads), fromMs); },
          [this] { Play->EnablePlay(); }))
    return;
  Played(session_->Play(fromMs), fromMs);
}

void TFmMain::Played(const tindral::PlaySession::PlayResult& result, std::int64_t fromMs) {
  Rows->ShowPlayed(result);  // Play itself goes on without a word
  if (result.error) {
    prompts_.error(kWindowTitle, QString::fromUtf8(
                                     tindral::ReadErrorBoxText(result.errorFile, result.errorNumber)));
  }
  // Played from a note or a loop's start, the progress starts where it is.
  if (fromMs > 0 || session_->Loop()) Play->ShowProgress(session_->PlayedTime(), session_->TotalTime());
  ShowTraining();
  // Also after an error, so that Play comes back once the rows that did start have finished.
  SwitchTimerOn();
}

void TFmMain::ShowScore(int row) { view_->Show(row); }

void TFmMain::NewScore(int row, bool classic) {
  for (int r = 0; row < 0 && r < tindral::kRowCount; ++r)
    if (r != tindral::kPercussionRow && Edits[r]->text().isEmpty() && !session_->GetRow(r).Reading()) row = r;
  if (row < 0) {
    QMessageBox::information(this, QCoreApplication::translate("UntMain", "新建乐谱"),
                             QCoreApplication::translate("UntMain", "所有的行都已有乐谱：请先清空一行，再新建乐谱。"));
    return;
  }
  view_->NewScore(row, classic);
}

void TFmMain::ConvertScore(int row) { view_->Convert(row); }

// What the view asks of the playing, the window does; a new score's first save names its row,
// which then reads what was saved.
void TFmMain::ListenToView(TFmScore* view) {
  FmScore = view;
  connect(view, &TFmScore::stopRequested, this, &TFmMain::StopAll);
  connect(view, &TFmScore::playFromRequested, this, &TFmMain::PlayFrom);
  connect(view, &TFmScore::loopPlayRequested, this, &TFmMain::PlayLoop);
  connect(view, &TFmScore::printRequested, this, [this] { Print(false); });
  connect(view, &TFmScore::newScoreRequested, this, [this](bool classic) { NewScore(-1, classic); });
  connect(view, &TFmScore::fileNamed, this, [this](int r, const QByteArray& file) {
    SetRowFile(r, file.toStdString());
    session_->Read();
  });
}

void TFmMain::Timer1Timer() {
  if (session_->Tick()) Play->EnablePlay();
  Play->ShowProgress(session_->PlayedTime(), session_->TotalTime());
  ShowTraining();
}

void TFmMain::ShowTraining() {
  const std::optional<tindral::PlaySession::TrainerPass> training = session_->Training();
  Practice->ShowTraining(training ? std::optional(std::pair(training->pass, training->speedPercent)) : std::nullopt);
}

void TFmMain::BtnPauseClick() {
  if (!session_->Paused()) {
    if (session_->Pause()) Timer1->stop();
  } else {
    if (session_->Continue()) SwitchTimerOn();
  }
}

// The practice rows below Play, the whole window two rows taller; their keys are the window's,
// and the 播放 menu lists them with the rows' own (独奏, 静音).
void TFmMain::AddPracticeControls() {
  Practice = new tindral::PracticeBar(this, kPracticeTop);
  SpeedBar = Practice->SpeedBar;
  SpeedText = Practice->SpeedText;
  TransposeBox = Practice->TransposeBox;
  CountInBox = Practice->CountInBox;
  MetronomeBox = Practice->MetronomeBox;
  MetronomeVolumeBar = Practice->MetronomeVolumeBar;
  Practice->ShowMetronomeVolume(session_->MetronomeVolume());
  connect(Practice, &tindral::PracticeBar::speedChanged, this, [this](int percent) { session_->SetSpeed(percent); });
  connect(Practice, &tindral::PracticeBar::transposeChanged, this,
          [this](int semitones) { session_->SetTranspose(semitones); });
  connect(Practice, &tindral::PracticeBar::countInToggled, this, [this](bool on) { session_->SetCountIn(on); });
  connect(Practice, &tindral::PracticeBar::metronomeToggled, this, [this](bool on) { session_->SetMetronome(on); });
  connect(Practice, &tindral::PracticeBar::metronomeVolumeChanged, this,
          [this](int position) { session_->SetMetronomeVolume(position); });
  connect(Practice, &tindral::PracticeBar::stepsChanged, this,
          [this](const tindral::SpeedSteps& steps) { session_->SetSpeedSteps(steps); });
  connect(Practice, &tindral::PracticeBar::accompanimentChanged, this, [this](int percent) {
    session_->SetAccompaniment(percent);
    if (Memory) Memory->KeepAccompaniment(percent);
  });
  resize(width(), height() + 2 * tindral::PracticeBar::kRowHeight);

  const auto key = [this](const QString& text, QKeySequence keys, auto action) {
    auto* a = new QAction(text, this);
    a->setShortcut(keys);
    connect(a, &QAction::triggered, this, action);
    return a;
  };
  // A text field keeps its space: it takes the key before the shortcut does.
  practiceActions_.push_back(key(QCoreApplication::translate("UntMain", "播放/暂停"), QKeySequence(Qt::Key_Space), &TFmMain::PlayOrPause));
  for (QAction* a : Practice->SpeedKeys()) practiceActions_.push_back(a);
  practiceActions_.push_back(key(QCoreApplication::translate("UntMain", "循环播放选段"), QKeySequence(Qt::Key_L), &TFmMain::PlayLoop));
  for (QAction* a : Practice->ClickKeys()) practiceActions_.push_back(a);
  for (QAction* a : Rows->RowKeys()) practiceActions_.push_back(a);
  for (QAction* a : practiceActions_) addAction(a);
}

void TFmMain::PlayOrPause() {
  if (BtnPlay->isEnabled()) {
    BtnPlay->click();
  } else {
    BtnPause->click();
  }
}

void TFmMain::StopAll() {
  reader_->Cancel();
  session_->Stop();
  Timer1->stop();
  Play->ShowStopped();
  Play->EnablePlay();
  ShowTraining();
}

void TFmMain::FormClose() {
  reader_->Cancel();  // nothing it read plays on a closed session
  Timer1->stop();
  session_->Close();
}

// QTimer::start restarts a running timer; a timer that is on keeps its rhythm.
void TFmMain::SwitchTimerOn() {
  if (!Timer1->isActive()) Timer1->start();
}

void TFmMain::closeEvent(QCloseEvent* event) {
  // Unsaved text in the editors, then the song's rows: 保存 / 不保存 / 取消.
  if ((FmScore && !FmScore->MayCloseEditors()) || !MayCloseSong()) {
    event->ignore();
    return;
  }
  FormClose();
  if (Memory) {
    // The size without the status line, which comes and goes with what it says.
    QRect place = tindral::PlaceOf(*this);
    if (StatusLine->isVisible()) place.setHeight(place.height() - tindral::StatusLine::kHeight);
    Memory->KeepPlace(kMainWindowKey, place);
  }
  event->accept();
}

// Enter presses Play wherever the focus is, except on another button, which Enter presses
// instead. Edit boxes, lists and sliders pass Enter on to the window.
void TFmMain::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused ? focused : BtnPlay)->click();  // a disabled Play does nothing
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    StopAll();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- The menu bar, songs and exports ---------------------------------------------------------

// The menu bar stands above the rows, which keep their places below it: the window grows by
// its height.
void TFmMain::AddMenuBar() {
  Songs = new tindral::SongActions(*session_, *SessionEvents, prompts_, this);
  ExportMenu = new tindral::ExportActions(prompts_, this);
  Exports = ExportMenu->Runner();
  PrintMenu = new tindral::PrintActions(prompts_, this);
  Menu = new tindral::WindowMenu(this, *Songs, *ExportMenu, practiceActions_, PrintMenu);
  MenuBar = Menu->Bar();
  RecentMenu = Songs->RecentMenu();
  connect(Menu, &tindral::WindowMenu::playWanted, BtnPlay, &QPushButton::click);
  connect(Menu, &tindral::WindowMenu::pauseWanted, BtnPause, &QPushButton::click);
  connect(Menu, &tindral::WindowMenu::stopWanted, this, &TFmMain::StopAll);
  connect(Menu, &tindral::WindowMenu::quitWanted, this, &QWidget::close);
  connect(Menu, &tindral::WindowMenu::settingsWanted, this, &TFmMain::ShowSoundSettings);
  connect(Menu, &tindral::WindowMenu::scoreWanted, this, [this] { ShowScore(); });
  connect(Menu, &tindral::WindowMenu::newScoreWanted, this, [this](bool classic) { NewScore(-1, classic); });
  connect(Menu, &tindral::WindowMenu::helpWanted, this, &TFmMain::Image1Click);
  ListenToSongs();

  const int height = MenuBar->sizeHint().height();
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child != MenuBar && !child->isWindow()) child->move(child->x(), child->y() + height);
  MenuBar->setGeometry(0, 0, width(), height);
  resize(width(), this->height() + height);
  // Keeps the bar across the window's width when the window is resized.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(MenuBar);
  layout->addStretch();
}

// A song or 新建曲目 asks about the editors' unsaved text first, stops the rows, and the boxes
// and the view show the new ones; the title follows the song. The export and import menu's
// entries come here, where the rows are read first.
void TFmMain::ListenToSongs() {
  Songs->SetMayReplaceRows([this] { return !FmScore || FmScore->MayCloseEditors(); });
  connect(Songs, &tindral::SongActions::rowsGoing, this, &TFmMain::StopAll);
  connect(Songs, &tindral::SongActions::rowsReplaced, this, [this] {
    for (int i = 0; i < kRowCount; ++i) Rows->CheckFile(i);  // a missing file keeps its name, marked
    view_->ShowNewRows();
  });
  connect(Songs, &tindral::SongActions::titleChanged, this, [this](const QString& title, bool modified) {
    setWindowTitle(title);
    setWindowModified(modified);
  });
  connect(ExportMenu, &tindral::ExportActions::exportWanted, this, &TFmMain::ExportAs);
  connect(ExportMenu, &tindral::ExportActions::importWanted, this, &TFmMain::ImportMusicXml);
  connect(PrintMenu, &tindral::PrintActions::printWanted, this, &TFmMain::Print);
  connect(ExportMenu, &tindral::ExportActions::imported, this, [this](const QByteArray& song) {
    Songs->TakeRowsAsSaved();  // the rows go without a second question
    OpenSongFile(song.toStdString());
  });
}

bool TFmMain::ExportAs(ExportKind kind) {
  if (ExportMenu->SayIfRunning()) return false;
  if (reader_->Running()) {
    prompts_.notice(kWindowTitle, QCoreApplication::translate("UntMain", "正在读取乐谱，请等它读完或取消。"));
    return false;
  }
  // Once the rows are read: chooses the file and starts the export's own thread.
  const auto exportRows = [this, kind] {
    return ExportMenu->ExportRows(kind, session_->Rows(), session_->GetPractice(), SongPath());
  };
  // What plays: the files as they are now, an editor's text instead. Long files changed since
  // they were read are read on the loader's thread first (the others cost nothing), and the
  // export goes on once they are; true then.
  return reader_->ReadThen(exportRows) || exportRows();
}

bool TFmMain::Print(bool preview) {
  if (reader_->Running()) {
    prompts_.notice(kWindowTitle, QCoreApplication::translate("UntMain", "正在读取乐谱，请等它读完或取消。"));
    return false;
  }
  // What plays is what is printed: long files changed since they were read are read first.
  const auto printRows = [this, preview] {
    return PrintMenu->Print(session_->Rows(), session_->GetPractice(), preview);
  };
  return reader_->ReadThen(printRows) || printRows();
}

bool TFmMain::ImportMusicXml() {
  if (ExportMenu->SayIfRunning()) return false;
  if (!Songs->MayDropRows()) return false;
  return ExportMenu->Import();
}
