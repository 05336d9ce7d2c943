#include "UntMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <string>

#include "AfterFirstPaint.h"
#include "DropPlan.h"
#include "FileNameBytes.h"
#include "FileProblemText.h"
#include "KeyboardPicture.h"
#include "PlayControl.h"
#include "SaveQuestion.h"
#include "SessionSignals.h"
#include "SoundEngine.h"
#include "StartGate.h"
#include "TFmScore.h"
#include "TindralVersion.h"
#include "UiFont.h"
#include "UntAbout.h"

using tindral::kRowCount;
using tindral::kWindowTitle;

namespace {

const QString kPauseCaption = QStringLiteral("暂停");
const QString kContinueCaption = QStringLiteral("继续");

constexpr int kPracticeTop = 530;  // the practice row, below Play
constexpr int kOutputPollMs = 500;
constexpr int kOpeningPollMs = 5;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

}  // namespace

TFmMain::TFmMain(QWidget* parent) : TFmMain(std::make_shared<tindral::StartGate>(), parent) {}

TFmMain::TFmMain(std::shared_ptr<tindral::StartGate> outputGate, QWidget* parent)
    : TFmMain(
          [outputGate] {
            outputGate->Wait(std::chrono::seconds(1));
            return tindral::Engine().openMidiOutput();
          },
          tindral::SteadyClock(), parent) {
  outputGate_ = std::move(outputGate);
  tindral::AfterFirstPaint(this, [gate = outputGate_] { gate->Open(); });
}

TFmMain::TFmMain(OutputOpener openOutput, tindral::Clock& clock, QWidget* parent)
    : QWidget(parent), openOutput_(std::move(openOutput)), clock_(clock) {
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
  CreateHeading();
  CreatePlayControls();
}

// The keys' picture, the heading, its rule, the column headings and the rows' labels.
void TFmMain::CreateHeading() {
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(24, 21, 50, 32);
  Image1->setPixmap(QPixmap::fromImage(tindral::KeyboardPicture(tindral::kMainWindowKeys)));
  Image1->setCursor(Qt::PointingHandCursor);
  Image1->installEventFilter(this);

  Label20 = MakeLabel(this, "Label20",
                      QStringLiteral("打开简谱文件，将尝试播放此文件。最多支持同时播放16个乐谱，"
                                     "其中第10个乐谱为打击乐器专用。"),
                      {88, 21, 777, 13});

  Image3 = new QLabel(this);
  Image3->setObjectName(QStringLiteral("Image3"));
  Image3->setGeometry(80, 40, 785, 1);
  QPixmap rule(785, 1);
  rule.fill(Qt::black);
  Image3->setPixmap(rule);

  Label19 = MakeLabel(this, "Label19", QStringLiteral("乐谱"), {24, 47, 449, 13}, Qt::AlignHCenter);
  Label18 = MakeLabel(this, "Label18", QStringLiteral("乐器"), {560, 47, 137, 13}, Qt::AlignHCenter);
  Label17 = MakeLabel(this, "Label17", QStringLiteral("音量"), {728, 47, 137, 13}, Qt::AlignHCenter);

  for (int i = 0; i < kRowCount; ++i) {
    // 26 apart from 73; the last one stands at 464 rather than 463.
    const int top = i < kRowCount - 1 ? 73 + 26 * i : 464;
    const QByteArray name = "Label" + QByteArray::number(i + 1);
    RowLabels[i] = MakeLabel(this, name.constData(), QStringLiteral("乐谱%1:").arg(i + 1),
                             {24, top, 41, 13});
    RowLabels[i]->setCursor(Qt::PointingHandCursor);  // a click shows the score view
    RowLabels[i]->setToolTip(QStringLiteral("显示乐谱"));
    RowLabels[i]->installEventFilter(this);
  }
}

// Created in tab order: Play, Pause, progress, then the rows (FormCreate).
void TFmMain::CreatePlayControls() {
  BtnPlay = new QPushButton(QStringLiteral("播放"), this);
  BtnPlay->setObjectName(QStringLiteral("BtnPlay"));
  BtnPlay->setGeometry(24, 494, 75, 25);
  BtnPlay->setDefault(true);  // drawn as the default; keyPressEvent routes Enter to it
  connect(BtnPlay, &QPushButton::clicked, this, &TFmMain::BtnPlayClick);

  BtnPause = new QPushButton(kPauseCaption, this);
  BtnPause->setObjectName(QStringLiteral("BtnPause"));
  BtnPause->setGeometry(105, 494, 75, 25);
  connect(BtnPause, &QPushButton::clicked, this, &TFmMain::BtnPauseClick);

  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
  TrackBar1->setGeometry(186, 494, 679, 24);
  TrackBar1->setRange(0, 100);
  TrackBar1->setPageStep(2);
  TrackBar1->setTickPosition(QSlider::NoTicks);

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
  Rows = new tindral::RowStrip(*session_, *SessionEvents, this);
  Edits = Rows->Edits();
  BrowseBtns = Rows->BrowseBtns();
  InstrumentBoxes = Rows->InstrumentBoxes();
  VolumeBars = Rows->VolumeBars();
  ListenToSession();
  ListenToRows();
  for (int i = 0; i < kRowCount; ++i) session_->SetVolume(i, VolumeBars[i]->value());
}

// The controls show the session's state, whoever changes it; the rows show theirs themselves.
void TFmMain::ListenToSession() {
  connect(SessionEvents, &SessionSignals::stateChanged, this, &TFmMain::ShowPauseState);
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
  connect(Rows, &tindral::RowStrip::scoreWanted, this, [this](int row) { ShowScore(row); });
  connect(Rows, &tindral::RowStrip::newScoreWanted, this, &TFmMain::NewScore);
  connect(Rows, &tindral::RowStrip::filesDropped, this, &TFmMain::DropFiles);
}

// The status line under the controls. The output's state changes on threads of its own (the
// sound server's connection): the session is asked twice a second and says when it changed.
void TFmMain::AddStatusLine() {
  StatusLine = new tindral::StatusLine(this);
  NoteTimer = StatusLine->NoteTimer();
  connect(StatusLine, &tindral::StatusLine::shownChanged, this, &TFmMain::ShowStatusLine);
  connect(SessionEvents, &SessionSignals::outputChanged, this, &TFmMain::ShowOutputState);
  // While the output opens, the poll comes often, so that a Play pressed meanwhile starts
  // within a few milliseconds of the opening.
  auto* poll = new QTimer(this);
  poll->setObjectName(QStringLiteral("OutputPoll"));
  poll->setInterval(kOpeningPollMs);
  connect(poll, &QTimer::timeout, this, [this, poll] {
    session_->CheckOutput();
    if (poll->interval() == kOpeningPollMs && !session_->OutputOpening())
      poll->setInterval(kOutputPollMs);
  });
  poll->start();
}

// A note of the window's own (what a drop left out) for a while, before the output's state.
void TFmMain::ShowNote(const QString& text, const QString& details) { StatusLine->ShowNote(text, details); }

void TFmMain::ShowOutputState() { StatusLine->ShowOutput(session_->OutputState()); }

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
  const int rows = std::min<int>(static_cast<int>(names.size()), kRowCount);
  for (int i = 0; i < rows; ++i)
    SetRowFile(i, names[i] == "-" ? std::string() : tindral::AbsoluteFileName(names[i]));
  // The rows the program starts with are no change to a song.
  if (SongPath().isEmpty()) Songs->TakeRowsAsSaved();
  return static_cast<int>(names.size()) - rows;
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
  for (const auto& [row, file] : plan.rows) SetRowFile(row, file);
  ShowNote(plan.note, plan.details);
}

void TFmMain::SetRowFile(int row, std::string name) {
  session_->SetFileName(row, std::move(name));
  Rows->CheckFile(row);
}

void TFmMain::ShowErrorBox(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
  box.exec();
}

void TFmMain::BtnBrowseClick(TBrowseBtn* Sender) {
  ShowNote({}, {});
  const std::optional<QString> path = chooseFile_(lastConfirmedPath_);
  if (!path) return;
  lastConfirmedPath_ = *path;
  if (const std::optional<std::string> file = prompts_.ChosenFile(*path)) SetRowFile(Sender->index, *file);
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
  if (Reading) Reading->Cancel();  // this Play reads the files again
  DisablePlay();
  ShowNote({}, {});
  if (FmScore) FmScore->SetFollowing(true);
  // Long files are read on a thread of their own; the rows start together once all are read.
  if (auto loader = session_->LoadRows()) {
    ReadLongFiles(
        std::move(loader),
        [this, fromMs](std::vector<tindral::RowLoad> loads) { Played(session_->Play(fromMs, loads), fromMs); },
        [this] { EnablePlay(); });
    return;
  }
  Played(session_->Play(fromMs), fromMs);
}

void TFmMain::ReadLongFiles(std::unique_ptr<tindral::RowLoader> loader, ReadingBar::Done done,
                            std::function<void()> cancelled) {
  if (!Reading) {
    Reading = new ReadingBar(this);
    Reading->setGeometry(TrackBar1->geometry());  // in the place of the progress, while it reads
  }
  // The view says so until the reading has ended, either way.
  Reading->Start(
      std::move(loader),
      [this, done = std::move(done)](std::vector<tindral::RowLoad> loads) {
        if (FmScore) FmScore->ShowReading(false);
        done(std::move(loads));
      },
      [this, cancelled = std::move(cancelled)] {
        if (FmScore) FmScore->ShowReading(false);
        if (cancelled) cancelled();
      });
  if (FmScore) FmScore->ShowReading(true);
}

void TFmMain::ReadForView() {
  if (Reading && Reading->Running()) {  // its end says the rows were read
    FmScore->ShowReading(true);
    return;
  }
  if (auto loader = session_->LoadRows()) {
    ReadLongFiles(std::move(loader), [this](std::vector<tindral::RowLoad> loads) { session_->Read(loads); }, {});
    return;
  }
  session_->Read();
}

void TFmMain::Played(const tindral::PlaySession::PlayResult& result, std::int64_t fromMs) {
  // Every row that did not start says why on its box; Play itself goes on without a word.
  for (int i = 0; i < kRowCount; ++i) {
    if (std::find(result.started.begin(), result.started.end(), i) != result.started.end()) {
      Rows->MarkFile(i, {});
    } else if (result.error && session_->GetRow(i).FileName() == result.errorFile) {
      const bool permission = result.errorNumber == EACCES || result.errorNumber == EPERM;
      Rows->MarkFile(i, tindral::FileProblemText(
                            {permission ? tindral::FileProblem::kNoPermission : tindral::FileProblem::kReadError,
                             result.errorNumber}));
    } else {
      Rows->CheckFile(i);
    }
  }
  if (result.error) {
    prompts_.error(kWindowTitle, QString::fromUtf8(
                                     tindral::ReadErrorBoxText(result.errorFile, result.errorNumber)));
  }
  // Played from a note or a loop's start, the progress starts where it is.
  if (fromMs > 0 || session_->Loop()) UpdateProgress();
  // Also after an error, so that Play comes back once the rows that did start have finished.
  SwitchTimerOn();
}

void TFmMain::ShowScore(int row) {
  if (!FmScore) {
    FmScore = new TFmScore(*session_, this);
    FmScore->ListenTo(*SessionEvents);
    connect(FmScore, &TFmScore::stopRequested, this, &TFmMain::StopAll);
    connect(FmScore, &TFmScore::playFromRequested, this, &TFmMain::PlayFrom);
    connect(FmScore, &TFmScore::loopSelected, this,
            [this](qint64 fromMs, qint64 toMs) { session_->SetLoop(fromMs, toMs); });
    connect(FmScore, &TFmScore::loopCleared, this, [this] { session_->ClearLoop(); });
    connect(FmScore, &TFmScore::loopPlayRequested, this, &TFmMain::PlayLoop);
    connect(FmScore, &TFmScore::textEdited, this, [this](int r, const QByteArray& utf8) {
      session_->SetText(r, utf8.toStdString());
    });
    connect(FmScore, &TFmScore::fileChangedOutside, this, [this](int r) {
      session_->ReleaseText(r);
      session_->Read();
    });
    // A new score's first save names its row; the row then reads what was saved.
    connect(FmScore, &TFmScore::fileNamed, this, [this](int r, const QByteArray& file) {
      SetRowFile(r, file.toStdString());
      session_->Read();
    });
  }
  FmScore->SetOpenedFrom(row);
  FmScore->show();
  ReadForView();  // the view, being visible, lays out what is read
  if (FmScore->EditorShown()) FmScore->ShowEditor();
  FmScore->raise();
  FmScore->activateWindow();
}

void TFmMain::NewScore(int row) {
  session_->SetText(row, "1=C\n120\n\n");
  ShowScore(row);
  FmScore->EditLine(row, 2);  // the cursor on the melody's line, the third
}

void TFmMain::Timer1Timer() {
  if (session_->Tick()) EnablePlay();
  UpdateProgress();
}

void TFmMain::UpdateProgress() {
  if (session_->TotalTime() <= 0) return;
  TrackBar1->setValue(tindral::ProgressPosition(session_->PlayedTime(), session_->TotalTime(),
                                                TrackBar1->minimum(), TrackBar1->maximum()));
}

void TFmMain::BtnPauseClick() {
  if (!session_->Paused()) {
    if (session_->Pause()) Timer1->stop();
  } else {
    if (session_->Continue()) SwitchTimerOn();
  }
}

// The practice row below Play, the whole window 32 pixels taller; its keys are the window's,
// and the 播放 menu lists them.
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
  resize(width(), height() + 32);

  const auto key = [this](const QString& text, QKeySequence keys, auto action) {
    auto* a = new QAction(text, this);
    a->setShortcut(keys);
    connect(a, &QAction::triggered, this, action);
    return a;
  };
  // A text field keeps its space: it takes the key before the shortcut does.
  practiceActions_.push_back(key(QStringLiteral("播放/暂停"), QKeySequence(Qt::Key_Space), &TFmMain::PlayOrPause));
  for (QAction* a : Practice->SpeedKeys()) practiceActions_.push_back(a);
  practiceActions_.push_back(key(QStringLiteral("循环播放选段"), QKeySequence(Qt::Key_L), &TFmMain::PlayLoop));
  for (QAction* a : Practice->ClickKeys()) practiceActions_.push_back(a);
  for (QAction* a : practiceActions_) addAction(a);
}

void TFmMain::PlayOrPause() {
  if (BtnPlay->isEnabled()) {
    BtnPlay->click();
  } else {
    BtnPause->click();
  }
}

void TFmMain::ShowPauseState() {
  BtnPause->setText(session_->Paused() ? kContinueCaption : kPauseCaption);
}

void TFmMain::StopAll() {
  if (Reading) Reading->Cancel();
  session_->Stop();
  Timer1->stop();
  TrackBar1->setValue(TrackBar1->minimum());
  EnablePlay();
}

void TFmMain::FormClose() {
  if (Reading) Reading->Cancel();  // nothing it read plays on a closed session
  Timer1->stop();
  session_->Close();
}

// A disabled Play keeps the keyboard focus in the window itself (Qt would hand it on to Pause,
// and Enter would then pause), and gets it back when it comes back, so that Enter always means
// Play unless the user has put the focus on another control.
void TFmMain::DisablePlay() {
  if (BtnPlay->hasFocus()) setFocus(Qt::OtherFocusReason);
  BtnPlay->setEnabled(false);
}

void TFmMain::EnablePlay() {
  BtnPlay->setEnabled(true);
  if (focusWidget() == this || focusWidget() == nullptr) BtnPlay->setFocus(Qt::OtherFocusReason);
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

bool TFmMain::eventFilter(QObject* watched, QEvent* event) {
  if (auto* label = qobject_cast<QLabel*>(watched);
      label && std::find(RowLabels.begin(), RowLabels.end(), label) != RowLabels.end()) {
    if (event->type() == QEvent::MouseButtonRelease)
      ShowScore(static_cast<int>(std::find(RowLabels.begin(), RowLabels.end(), label) -
                                 RowLabels.begin()));
    return false;
  }
  if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && Image1->rect().contains(mouse->position().toPoint()))
      Image1Click();
    return false;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- The menu bar, songs and exports ---------------------------------------------------------

// The menu bar stands above the rows, which keep their places below it: the window grows by
// its height.
void TFmMain::AddMenuBar() {
  MenuBar = new QMenuBar(this);
  MenuBar->setObjectName(QStringLiteral("MenuBar"));
  MenuBar->setNativeMenuBar(false);  // in the window, where the rows are measured from

  QMenu* file = MenuBar->addMenu(QStringLiteral("文件"));
  Songs = new tindral::SongActions(*session_, *SessionEvents, prompts_, this);
  Songs->AddTo(file);
  RecentMenu = Songs->RecentMenu();
  file->addSeparator();
  ExportMenu = new tindral::ExportActions(prompts_, this);
  Exports = ExportMenu->Runner();
  ExportMenu->AddTo(file);
  file->addSeparator();
  file->addAction(QStringLiteral("退出"), this, &QWidget::close);
  ListenToSongs();

  QMenu* play = MenuBar->addMenu(QStringLiteral("播放"));
  play->addAction(QStringLiteral("播放"), BtnPlay, &QPushButton::click);
  play->addAction(QStringLiteral("暂停/继续"), BtnPause, &QPushButton::click);
  play->addAction(QStringLiteral("停止"), this, &TFmMain::StopAll);
  play->addSeparator();
  for (QAction* action : practiceActions_) play->addAction(action);

  QMenu* view = MenuBar->addMenu(QStringLiteral("查看"));
  view->addAction(QStringLiteral("乐谱"), this, [this] { ShowScore(); });

  QMenu* help = MenuBar->addMenu(QStringLiteral("帮助"));
  help->addAction(QStringLiteral("帮助"), this, &TFmMain::Image1Click);
  help->addAction(QStringLiteral("关于 Tindral"), this, &TFmMain::ShowAbout);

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
    ShowNewRows();
  });
  connect(Songs, &tindral::SongActions::titleChanged, this, [this](const QString& title, bool modified) {
    setWindowTitle(title);
    setWindowModified(modified);
  });
  connect(ExportMenu, &tindral::ExportActions::exportWanted, this, &TFmMain::ExportAs);
  connect(ExportMenu, &tindral::ExportActions::importWanted, this, &TFmMain::ImportMusicXml);
  connect(ExportMenu, &tindral::ExportActions::imported, this, [this](const QByteArray& song) {
    Songs->TakeRowsAsSaved();  // the rows go without a second question
    OpenSongFile(song.toStdString());
  });
}

// The score view, when it shows, shows the rows a song or 新建曲目 put in place of the others.
void TFmMain::ShowNewRows() {
  if (!FmScore || !FmScore->isVisible()) return;
  FmScore->ClearSelection();  // moments of the rows that went
  ReadForView();
}

bool TFmMain::ExportAs(ExportKind kind) {
  if (ExportMenu->SayIfRunning()) return false;
  if (Reading && Reading->Running()) {
    prompts_.notice(kWindowTitle, QStringLiteral("正在读取乐谱，请等它读完或取消。"));
    return false;
  }
  // Once the rows are read: chooses the file and starts the export's own thread.
  const auto exportRows = [this, kind] {
    return ExportMenu->ExportRows(kind, session_->Rows(), session_->GetPractice(), SongPath());
  };
  // What plays: the files as they are now, an editor's text instead. Long files changed since
  // they were read are read on the loader's thread first (the others cost nothing), and the
  // export goes on once they are; true then.
  if (auto loader = session_->LoadRows()) {
    ReadLongFiles(
        std::move(loader),
        [this, exportRows](std::vector<tindral::RowLoad> loads) {
          session_->Read(loads);
          exportRows();
        },
        {});
    return true;
  }
  session_->Read();
  return exportRows();
}

bool TFmMain::ImportMusicXml() {
  if (ExportMenu->SayIfRunning()) return false;
  if (!Songs->MayDropRows()) return false;
  return ExportMenu->Import();
}

void TFmMain::ShowAbout() {
  QMessageBox::about(this, QStringLiteral("关于 Tindral"),
                     QStringLiteral("Tindral %1\n\n简谱播放器：把写在文本文件里的简谱用 MIDI "
                                    "播放出来，最多同时播放 16 个乐谱。")
                         .arg(QString::fromLatin1(tindral::kVersion)));
}
