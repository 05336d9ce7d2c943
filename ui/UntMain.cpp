#include "UntMain.h"

#include <QCloseEvent>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "AfterFirstPaint.h"
#include "AudioExport.h"
#include "ExportError.h"
#include "ExportSettings.h"
#include "FileNameBytes.h"
#include "InstrumentNames.h"
#include "KeyboardPicture.h"
#include "OutputFile.h"
#include "PlayControl.h"
#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "ScoreFileCheck.h"
#include "SessionSignals.h"
#include "SoundEngine.h"
#include "ReadScoreFile.h"
#include "SaveQuestion.h"
#include "ScoreReadError.h"
#include "StartGate.h"
#include "SystemErrorText.h"
#include "TFmScore.h"
#include "TindralVersion.h"
#include "UiFont.h"
#include "UntAbout.h"

using tindral::ExportExtension;
using tindral::ExportFilters;
using tindral::ExportKind;
using tindral::ExportRunner;
using tindral::kRowCount;
using tindral::ReadingBar;
using tindral::ScoreEditor;
using tindral::SessionSignals;

namespace {

const QString kPauseCaption = QStringLiteral("暂停");
const QString kContinueCaption = QStringLiteral("继续");
const QString kTitle = QStringLiteral("Tindral");

// Row geometry: the rows stand 26 pixels apart from y = 70 (edit box).
constexpr int kRowPitch = 26;
constexpr int kRowTop = 70;

// Drops the instrument list down as a list of 8 items below the box, as the program always
// showed it, instead of the style's menu that covers the whole screen.
class ListPopupStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  Qt::Alignment alignment = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

// Files dropped from a file manager, as local paths (the file system's bytes); none for
// anything else.
std::vector<std::string> DroppedLocalFiles(const QMimeData* mime) {
  std::vector<std::string> files;
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) return {};
    files.push_back(tindral::FileNameBytes(url));
  }
  return files;
}

// Why a row's file is not read, as its box's tooltip says it; "" when it is.
QString FileProblemText(const tindral::ScoreFileCheck& check) {
  using tindral::FileProblem;
  switch (check.problem) {
    case FileProblem::kNone:
      return {};
    case FileProblem::kMissing:
      return QStringLiteral("文件不存在");
    case FileProblem::kFolder:
      return QStringLiteral("不是文件（是文件夹）");
    case FileProblem::kNotRegular:
      return QStringLiteral("不是普通文件（管道/设备）");
    case FileProblem::kNoPermission:
      return QStringLiteral("没有读取权限");
    case FileProblem::kNotText:
      return QStringLiteral("不是文本文件");
    case FileProblem::kReadError:
      break;
  }
  const QString reason = check.errorNumber == EIO      ? QStringLiteral("输入/输出错误")
                         : check.errorNumber == ENOMEM ? QStringLiteral("内存不足，文件太大")
                                                       : tindral::SystemErrorReason(check.errorNumber);
  return QStringLiteral("读取出错（%1）").arg(reason);
}

// What the regular file `name` holds now; none when it names none or cannot be read.
std::optional<std::string> FileBytes(const std::string& name) {
  std::string bytes;
  try {
    if (tindral::ReadScoreFile(name, bytes)) return bytes;
  } catch (const tindral::ScoreReadError&) {
  }
  return std::nullopt;
}

// A name from the command line as the rows hold it: absolute, "." and ".." taken out.
std::string AbsoluteFileName(const std::string& name) {
  if (name.empty()) return name;
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return (here / name).lexically_normal().string();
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
  errorBox_ = [this](const QString& caption, const QString& text) { ShowErrorBox(caption, text); };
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
  // editing has finished: by then the session is gone, so the boxes say nothing more to us.
  for (TMyEdit* edit : Edits)
    if (edit) disconnect(edit, nullptr, this, nullptr);
}

// The window and the controls that do not belong to a row.
void TFmMain::CreateControls() {
  setWindowTitle(kTitle);
  setFont(tindral::UiFont(QStringLiteral("Tahoma"), 11));
  resize(890, 535);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());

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
    const int top = i < kRowCount - 1 ? 73 + kRowPitch * i : 464;
    const QByteArray name = "Label" + QByteArray::number(i + 1);
    RowLabels[i] = MakeLabel(this, name.constData(), QStringLiteral("乐谱%1:").arg(i + 1),
                             {24, top, 41, 13});
    RowLabels[i]->setCursor(Qt::PointingHandCursor);  // a click shows the score view
    RowLabels[i]->setToolTip(QStringLiteral("显示乐谱"));
    RowLabels[i]->installEventFilter(this);
  }

  // Created in tab order: Play, Pause, progress, then the rows (FormCreate).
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
  const QStringList names = [] {
    QStringList list;
    for (const char* name : InstrumentNames) list << QString::fromUtf8(name);
    return list;
  }();
  auto* listStyle = new ListPopupStyle;
  listStyle->setParent(this);

  // The output opens as the last step of the window's creation (see the constructor).
  session_ = std::make_unique<tindral::PlaySession>(openOutput_, clock_);
  ListenToSession();

  for (int i = 0; i < kRowCount; ++i) {
    // Made in the window rather than moved into it: a move resolves the box's font again and
    // lays its text out once more.
    auto* edit = new TMyEdit(i, this);
    edit->setGeometry(70, kRowPitch * i + kRowTop, 400, 21);
    edit->installEventFilter(this);  // file drops
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& at) {
      QMenu* menu = edit->createStandardContextMenu();
      menu->addSeparator();
      menu->addAction(QStringLiteral("显示乐谱"), this, [this, edit] { ShowScore(edit->index); });
      QAction* create =
          menu->addAction(QStringLiteral("新建乐谱"), this, [this, edit] { NewScore(edit->index); });
      create->setEnabled(edit->text().isEmpty() && !session_->GetRow(edit->index).Reading());
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(edit->mapToGlobal(at));
    });
    connect(edit, &QLineEdit::textChanged, this, [this, i](const QString& text) {
      // The box showing the session's name already: a name's bytes need not be UTF-8, and
      // encoding what the box shows would change them.
      if (text == QFile::decodeName(session_->GetRow(i).FileName().c_str())) return;
      session_->SetFileName(i, QFile::encodeName(text).toStdString());
      // A name being typed is marked once it is entered; a marked one clears as it is mended.
      if (!Edits[i]->FileProblem().isEmpty()) CheckRowFile(i);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, i] { CheckRowFile(i); });
    Edits[i] = edit;

    auto* browse = new TBrowseBtn(i, this);
    browse->setGeometry(480, kRowPitch * i + kRowTop - 2, 69, 24);
    browse->setText(QStringLiteral("浏览..."));
    connect(browse, &QPushButton::clicked, this, [this, browse] { BtnBrowseClick(browse); });
    BrowseBtns[i] = browse;

    auto* instruments = new QComboBox(this);
    instruments->addItems(names);
    instruments->setCurrentIndex(0);
    instruments->setGeometry(555, kRowPitch * i + kRowTop - 1, 145, 25);
    instruments->setMaxVisibleItems(8);
    // A few names are wider than the box: the tip shows the chosen one whole.
    instruments->setToolTip(instruments->currentText());
    connect(instruments, &QComboBox::currentIndexChanged, this, [this, i, instruments](int index) {
      session_->SetInstrument(i, index);
      instruments->setToolTip(instruments->currentText());
    });
    InstrumentBoxes[i] = instruments;

    auto* volume = new TMyTrackBar(this);
    volume->setGeometry(720, kRowPitch * i + kRowTop - 1, 150, 25);
    volume->setMinimum(0);
    volume->setSingleStep(1);
    volume->setPageStep(2);
    volume->setTickPosition(QSlider::NoTicks);
    volume->setMaximum(tindral::kMaxVolume);
    volume->setValue(tindral::kMaxVolume);
    connect(volume, &QSlider::valueChanged, this,
            [this, i](int position) { session_->SetVolume(i, position); });
    session_->SetVolume(i, volume->value());
    VolumeBars[i] = volume;
  }

  // The percussion channel's sounds are picked by key, not by program (PlayRules.h).
  QComboBox* percussion = InstrumentBoxes[tindral::kPercussionRow];
  percussion->clear();
  percussion->addItem(QStringLiteral("█打击乐器专用乐谱"));
  percussion->setCurrentIndex(0);

  // A box given a style builds its list (the popup and its view) at once: the sixteen lists
  // are built once the window has been drawn, before anyone can open one.
  tindral::AfterFirstPaint(this, [this, listStyle] {
    for (QComboBox* box : InstrumentBoxes) box->setStyle(listStyle);
  });
}

// The controls show the session's rows and state, whoever changes them.
void TFmMain::ListenToSession() {
  SessionEvents = new SessionSignals(this);
  session_->SetListener(SessionEvents);
  connect(SessionEvents, &SessionSignals::stateChanged, this, &TFmMain::ShowPauseState);
  connect(SessionEvents, &SessionSignals::rowChanged, this, [this](int row) {
    const QString name = QFile::decodeName(session_->GetRow(row).FileName().c_str());
    if (Edits[row] && Edits[row]->text() != name) {
      Edits[row]->setText(name);
      CheckRowFile(row);  // a new name from elsewhere: the old one's mark goes
    }
    ShowRowSettings(row);
  });
  // The view shows what is read now: a file edited since shows its new reading.
  connect(SessionEvents, &SessionSignals::rowsRead, this, [this] {
    if (FmScore && FmScore->isVisible()) FmScore->Reload();
  });
  connect(SessionEvents, &SessionSignals::rowRead, this, [this](int row) {
    if (FmScore && FmScore->isVisible()) FmScore->Reload(row);
  });
}

namespace {

constexpr int kStatusLineHeight = 24;
constexpr int kOutputPollMs = 500;
constexpr int kOpeningPollMs = 5;
constexpr int kNoteMs = 10000;  // how long the status line keeps a note of the window's own

// What the status line says for each way of having no sound; empty while there is sound.
QString OutputStatusText(tindral::OutputStatus status) {
  using tindral::OutputStatus;
  switch (status) {
    case OutputStatus::kSounding:
      return {};
    case OutputStatus::kNoSoundServer:
      return QStringLiteral("没有声音输出：找不到声音服务器 (PulseAudio)。"
                            "请启动声音服务器，Tindral 会自动重新连接。");
    case OutputStatus::kServerLost:
      return QStringLiteral("没有声音输出：声音服务器 (PulseAudio) 已断开，正在重新连接。"
                            "请检查声音服务器是否在运行。");
    case OutputStatus::kNoMidiPort:
      return QStringLiteral("没有声音输出：内置合成器无法发声，也找不到 MIDI 输出端口。"
                            "请启动声音服务器或连接 MIDI 设备，然后重新启动 Tindral。");
    case OutputStatus::kNoSoundFont:
      return QStringLiteral("没有声音输出：找不到 General MIDI 音色库 (SoundFont)，也找不到 MIDI 输出端口。"
                            "请安装 fluid-soundfont-gm，然后重新启动 Tindral。");
  }
  return {};
}

}  // namespace

// The status line under the controls. The output's state changes on threads of its own (the
// sound server's connection): the session is asked twice a second and says when it changed.
void TFmMain::AddStatusLine() {
  StatusLine = new QLabel(this);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setContentsMargins(24, 0, 24, 0);
  StatusLine->setAutoFillBackground(true);
  QPalette palette = StatusLine->palette();
  palette.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xc8));
  palette.setColor(QPalette::WindowText, QColor(0x70, 0x20, 0x00));
  StatusLine->setPalette(palette);
  StatusLine->hide();
  connect(SessionEvents, &SessionSignals::outputChanged, this, &TFmMain::ShowOutputState);
  NoteTimer = new QTimer(this);
  NoteTimer->setObjectName(QStringLiteral("NoteTimer"));
  NoteTimer->setSingleShot(true);
  NoteTimer->setInterval(kNoteMs);
  connect(NoteTimer, &QTimer::timeout, this, [this] { ShowNote({}, {}); });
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
void TFmMain::ShowNote(const QString& text, const QString& details) {
  if (text == statusNote_ && details == statusNoteDetails_) return;
  statusNote_ = text;
  statusNoteDetails_ = details;
  if (!text.isEmpty()) NoteTimer->start();
  ShowOutputState();
}

void TFmMain::ShowOutputState() {
  const QString output = OutputStatusText(session_->OutputState());
  QStringList texts, tips;
  if (!statusNote_.isEmpty()) {
    texts << statusNote_;
    tips << (statusNoteDetails_.isEmpty() ? statusNote_ : statusNoteDetails_);
  }
  if (!output.isEmpty()) texts << output, tips << output;
  const QString text = texts.join(QStringLiteral("　"));
  StatusLine->setText(text);
  StatusLine->setToolTip(tips.join(QLatin1Char('\n')));
  if (text.isEmpty() == StatusLine->isHidden()) return;
  if (text.isEmpty()) {
    StatusLine->hide();
    resize(width(), height() - kStatusLineHeight);
  } else {
    // Below everything else: the window grows at the bottom, and nothing moves.
    StatusLine->setGeometry(0, height(), width(), kStatusLineHeight);
    StatusLine->show();
    resize(width(), height() + kStatusLineHeight);
  }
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
    SetRowFile(i, names[i] == "-" ? std::string() : AbsoluteFileName(names[i]));
  // The rows the program starts with are no change to a song.
  if (songPath_.isEmpty()) savedSong_ = CurrentSong();
  return static_cast<int>(names.size()) - rows;
}

void TFmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedLocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TFmMain::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = DroppedLocalFiles(event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  DropFiles(files, -1);
}

// Only regular text files go into rows: `onto`'s box (-1 for none) takes the first, the first
// empty rows the others. What is left out, and why, the status line says.
void TFmMain::DropFiles(const std::vector<std::string>& files, int onto) {
  if (files.size() == 1 && tindral::IsSongFileName(files.front())) {
    OpenSongFile(files.front());  // a song fills every row
    return;
  }
  std::vector<std::string> taken;
  QStringList why, names;  // per file left out: its reason and its name
  int folders = 0, binaries = 0, others = 0;
  for (const std::string& file : files) {
    const tindral::ScoreFileCheck check = tindral::FindFileProblem(file, true);
    if (check.problem == tindral::FileProblem::kNone) {
      taken.push_back(file);
      continue;
    }
    ++(check.problem == tindral::FileProblem::kFolder    ? folders
       : check.problem == tindral::FileProblem::kNotText ? binaries
                                                         : others);
    why << FileProblemText(check);
    names << QFile::decodeName(file.c_str());
  }
  auto next = taken.begin();
  if (onto >= 0 && next != taken.end()) SetRowFile(onto, *next++);
  for (TMyEdit* edit : Edits) {
    if (next == taken.end()) break;
    if (edit->index != onto && edit->text().isEmpty()) SetRowFile(edit->index, *next++);
  }
  const int noRoom = static_cast<int>(taken.end() - next);
  for (; next != taken.end(); ++next) {
    why << QStringLiteral("没有空行");
    names << QFile::decodeName(next->c_str());
  }
  if (names.isEmpty()) {
    ShowNote({}, {});
    return;
  }
  QStringList counts;
  if (noRoom > 0) counts << QStringLiteral("%1 个文件（没有空行）").arg(noRoom);
  if (folders > 0) counts << QStringLiteral("%1 个文件夹").arg(folders);
  if (binaries > 0) counts << QStringLiteral("%1 个不是文本的文件").arg(binaries);
  if (others > 0) counts << QStringLiteral("%1 个不是可读的普通文件").arg(others);
  QStringList shortNames, details;
  for (int k = 0; k < names.size(); ++k) {
    if (k < 3) shortNames << QFileInfo(names[k]).fileName();
    details << QStringLiteral("%1：%2").arg(names[k], why[k]);
  }
  ShowNote(QStringLiteral("未放入：%1（%2%3）")
               .arg(counts.join(QStringLiteral("、")), shortNames.join(QStringLiteral("、")),
                    names.size() > 3 ? QStringLiteral(" 等") : QString()),
           details.join(QLatin1Char('\n')));
}

void TFmMain::SetRowFile(int row, std::string name) {
  session_->SetFileName(row, std::move(name));
  CheckRowFile(row);
}

void TFmMain::CheckRowFile(int row) {
  const tindral::Row& r = session_->GetRow(row);
  if (!Edits[row]) return;  // still being built
  Edits[row]->SetFileProblem(r.FileName().empty() || r.InEditor()
                                 ? QString()
                                 : FileProblemText(tindral::FindFileProblem(r.FileName())));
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
  if (const std::optional<std::string> file = ChosenFile(*path)) SetRowFile(Sender->index, *file);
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
      Edits[i]->SetFileProblem({});
    } else if (result.error && session_->GetRow(i).FileName() == result.errorFile) {
      const bool permission = result.errorNumber == EACCES || result.errorNumber == EPERM;
      Edits[i]->SetFileProblem(FileProblemText(
          {permission ? tindral::FileProblem::kNoPermission : tindral::FileProblem::kReadError,
           result.errorNumber}));
    } else {
      CheckRowFile(i);
    }
  }
  if (result.error) {
    errorBox_(kTitle, QString::fromUtf8(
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
  FmScore->ShowEditor(row);
  // The cursor on the melody's line, the third.
  if (ScoreEditor* editor = FmScore->EditorPane->EditorOf(row))
    editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(2)));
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

// A row below Play: 速度 (a slider with 100 % marked), 移调, 预备拍, 节拍器 and the clicks' volume,
// the whole window 32 pixels taller.
void TFmMain::AddPracticeControls() {
  constexpr int kTop = 530;
  MakeLabel(this, "LblSpeed", QStringLiteral("速度"), {24, kTop + 4, 30, 13});
  SpeedBar = new QSlider(Qt::Horizontal, this);
  SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
  SpeedBar->setGeometry(60, kTop, 200, 24);
  SpeedBar->setRange(tindral::kMinSpeedPercent, tindral::kMaxSpeedPercent);
  SpeedBar->setSingleStep(5);
  SpeedBar->setPageStep(25);
  SpeedBar->setValue(100);
  SpeedBar->setTickPosition(QSlider::TicksBelow);
  SpeedBar->setTickInterval(100 - tindral::kMinSpeedPercent);  // a tick at 100 %
  SpeedBar->setToolTip(QStringLiteral("速度：Ctrl+[ 放慢，Ctrl+] 加快，Ctrl+0 原速"));
  SpeedText = MakeLabel(this, "SpeedText", QStringLiteral("100%"), {266, kTop + 4, 40, 13});
  connect(SpeedBar, &QSlider::valueChanged, this, [this](int percent) {
    session_->SetSpeed(percent);
    SpeedText->setText(QStringLiteral("%1%").arg(session_->GetPractice().speedPercent));
  });

  MakeLabel(this, "LblTranspose", QStringLiteral("移调"), {324, kTop + 4, 30, 13});
  TransposeBox = new QSpinBox(this);
  TransposeBox->setObjectName(QStringLiteral("TransposeBox"));
  TransposeBox->setGeometry(360, kTop, 70, 22);
  TransposeBox->setRange(-tindral::kMaxTranspose, tindral::kMaxTranspose);
  TransposeBox->setSuffix(QStringLiteral(" 半音"));
  TransposeBox->setToolTip(QStringLiteral("移调：Ctrl+↑ 升高半音，Ctrl+↓ 降低半音（打击乐器不变）"));
  connect(TransposeBox, &QSpinBox::valueChanged, this, [this](int semitones) {
    session_->SetTranspose(semitones);
    if (FmScore) FmScore->Reload();  // the key it sounds in
  });
  CountInBox = new QCheckBox(QStringLiteral("预备拍"), this);
  CountInBox->setObjectName(QStringLiteral("CountInBox"));
  CountInBox->setGeometry(452, kTop + 2, 70, 20);
  CountInBox->setToolTip(QStringLiteral("预备拍：开始前先响一小节的拍子 (Ctrl+Shift+C)"));
  connect(CountInBox, &QCheckBox::toggled, this, [this](bool on) { session_->SetCountIn(on); });
  MetronomeBox = new QCheckBox(QStringLiteral("节拍器"), this);
  MetronomeBox->setObjectName(QStringLiteral("MetronomeBox"));
  MetronomeBox->setGeometry(530, kTop + 2, 70, 20);
  MetronomeBox->setToolTip(QStringLiteral("节拍器：播放时每拍响一声 (Ctrl+Shift+M)"));
  connect(MetronomeBox, &QCheckBox::toggled, this, [this](bool on) { session_->SetMetronome(on); });
  MakeLabel(this, "LblMetronomeVolume", QStringLiteral("拍子音量"), {608, kTop + 4, 52, 13});
  MetronomeVolumeBar = new QSlider(Qt::Horizontal, this);
  MetronomeVolumeBar->setObjectName(QStringLiteral("MetronomeVolumeBar"));
  MetronomeVolumeBar->setGeometry(664, kTop, 120, 24);
  MetronomeVolumeBar->setRange(0, tindral::kMaxVolume);
  MetronomeVolumeBar->setPageStep(1);
  MetronomeVolumeBar->setValue(session_->MetronomeVolume());
  MetronomeVolumeBar->setToolTip(QStringLiteral("预备拍和节拍器的音量：Ctrl+Shift+↑ 加大，Ctrl+Shift+↓ 减小"));
  connect(MetronomeVolumeBar, &QSlider::valueChanged, this,
          [this](int position) { session_->SetMetronomeVolume(position); });
  resize(width(), height() + 32);

  // The keys are the window's, and the 播放 menu lists them.
  const auto key = [this](const QString& text, QKeySequence keys, auto action) {
    auto* a = new QAction(text, this);
    a->setShortcut(keys);
    connect(a, &QAction::triggered, this, action);
    addAction(a);
    practiceActions_.push_back(a);
  };
  // A text field keeps its space: it takes the key before the shortcut does.
  key(QStringLiteral("播放/暂停"), QKeySequence(Qt::Key_Space), &TFmMain::PlayOrPause);
  key(QStringLiteral("放慢"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
      [this] { SpeedBar->setValue(SpeedBar->value() - 5); });
  key(QStringLiteral("加快"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
      [this] { SpeedBar->setValue(SpeedBar->value() + 5); });
  key(QStringLiteral("原速"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { SpeedBar->setValue(100); });
  key(QStringLiteral("升高半音"), QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { TransposeBox->stepUp(); });
  key(QStringLiteral("降低半音"), QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { TransposeBox->stepDown(); });
  key(QStringLiteral("循环播放选段"), QKeySequence(Qt::Key_L), &TFmMain::PlayLoop);
  key(QStringLiteral("预备拍"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CountInBox->toggle(); });
  key(QStringLiteral("节拍器"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), [this] { MetronomeBox->toggle(); });
  key(QStringLiteral("加大拍子音量"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
      [this] { MetronomeVolumeBar->setValue(MetronomeVolumeBar->value() + 1); });
  key(QStringLiteral("减小拍子音量"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down),
      [this] { MetronomeVolumeBar->setValue(MetronomeVolumeBar->value() - 1); });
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
  // Unsaved text in the editors: 保存 / 不保存 / 取消.
  if (FmScore && !FmScore->EditorPane->MayClose()) {
    event->ignore();
    return;
  }
  // Then the song's rows: 保存 / 不保存 / 取消.
  if (!MayCloseSong()) {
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
  if (watched == Image1) {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && Image1->rect().contains(mouse->position().toPoint())) {
        Image1Click();
      }
    }
    return false;
  }
  if (auto* edit = dynamic_cast<TMyEdit*>(watched)) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedLocalFiles(drag->mimeData()).empty()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> files = DroppedLocalFiles(drop->mimeData());
        if (files.empty()) return false;
        drop->acceptProposedAction();
        DropFiles(files, edit->index);
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Songs and the menu bar ------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxRecentSongs = 8;
const QString kRecentKey = QStringLiteral("recentSongs");  // decoded names, as kept before
const QString kRecentFilesKey = QStringLiteral("recentSongFiles");  // the names' bytes
const QString kSongFilter = QStringLiteral("Tindral 曲目 (*.tindral)");

QSettings Settings() { return QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")); }

}  // namespace

// The menu bar stands above the rows, which keep their places below it: the window grows by
// its height.
void TFmMain::AddMenuBar() {
  question_ = [this](const QString& text, QMessageBox::StandardButtons buttons) {
    return tindral::AskInMessageBox(this, kTitle, text, buttons);
  };
  noticeBox_ = [this](const QString& caption, const QString& text) {
    QMessageBox::information(this, caption, text);
  };
  chooseSong_ = [this](bool forSaving) -> std::optional<QString> {
    const QString folder = QFileInfo(songPath_).absolutePath();
    const QString name =
        forSaving ? QFileDialog::getSaveFileName(this, QStringLiteral("保存曲目"), songPath_,
                                                 kSongFilter)
                  : QFileDialog::getOpenFileName(this, QStringLiteral("打开曲目"),
                                                 songPath_.isEmpty() ? QString() : folder,
                                                 kSongFilter);
    if (name.isEmpty()) return std::nullopt;
    return name;
  };

  MenuBar = new QMenuBar(this);
  MenuBar->setObjectName(QStringLiteral("MenuBar"));
  MenuBar->setNativeMenuBar(false);  // in the window, where the rows are measured from

  QMenu* file = MenuBar->addMenu(QStringLiteral("文件"));
  file->addAction(QStringLiteral("新建曲目"), this, &TFmMain::NewSong);
  file->addAction(QStringLiteral("打开曲目…"), QKeySequence::Open, this, [this] {
    if (const std::optional<QString> path = chooseSong_(false)) OpenSong(*path);
  });
  file->addAction(QStringLiteral("保存曲目"), QKeySequence::Save, this, &TFmMain::SaveSong);
  file->addAction(QStringLiteral("另存为…"), this, &TFmMain::SaveSongAs);
  RecentMenu = file->addMenu(QStringLiteral("最近的曲目"));
  FillRecentMenu();
  file->addSeparator();
  AddExportMenu(file);
  file->addSeparator();
  file->addAction(QStringLiteral("退出"), this, &QWidget::close);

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

  savedSong_ = CurrentSong();
}

// ---- Exports ---------------------------------------------------------------------------------

namespace {

// How loud an audio file is to be: the player's level, or a loudness (EBU R128).
std::optional<std::optional<double>> AskLoudness(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("音频"));
  auto* normalise = new QCheckBox(QStringLiteral("统一响度 (EBU R128)"), &dialog);
  auto* lufs = new QDoubleSpinBox(&dialog);
  lufs->setRange(tindral::kMinLoudnessLufs, tindral::kMaxLoudnessLufs);
  lufs->setDecimals(1);
  lufs->setValue(-16);
  lufs->setSuffix(QStringLiteral(" LUFS"));
  lufs->setEnabled(false);
  QObject::connect(normalise, &QCheckBox::toggled, lufs, &QWidget::setEnabled);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(normalise);
  layout->addWidget(lufs);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return normalise->isChecked() ? std::optional<double>(lufs->value()) : std::nullopt;
}

// Qt's folder dialog refuses a name that names nothing yet; the import makes the folder, as the
// command line's does: this one takes such a name too.
class FolderDialog : public QFileDialog {
 public:
  FolderDialog(QWidget* parent, const QString& caption, const QString& start)
      : QFileDialog(parent, caption, start) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
  }
  void accept() override {
    const QStringList names = selectedFiles();
    if (names.size() == 1 && !QFileInfo::exists(names.front())) {
      newFolder_ = names.front();
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }
  QString Chosen() const { return newFolder_.isEmpty() ? selectedFiles().value(0) : newFolder_; }

 private:
  QString newFolder_;
};

std::optional<QString> AskNewOrExistingFolder(QWidget* parent, const QString& caption,
                                              const QString& start) {
  FolderDialog dialog(parent, caption, start);
  dialog.setObjectName(QStringLiteral("FolderDialog"));
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) return std::nullopt;
  return dialog.Chosen();
}

}  // namespace

void TFmMain::AddExportMenu(QMenu* file) {
  chooseExport_ = [this](ExportKind kind, const QString& suggested) -> std::optional<QString> {
    QString filter;
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), suggested,
                                                ExportFilters(kind), &filter);
    if (name.isEmpty()) return std::nullopt;
    if (QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + ExportExtension(kind, filter);
    return name;
  };
  chooseLoudness_ = [this] { return AskLoudness(this); };
  Exports = new ExportRunner(this);
  connect(Exports, &ExportRunner::finished, this, &TFmMain::ExportFinished);

  chooseImport_ = [this]() -> std::optional<ImportChoice> {
    const QString score = QFileDialog::getOpenFileName(
        this, QStringLiteral("导入 MusicXML"), QString(),
        QStringLiteral("MusicXML 乐谱 (*.musicxml *.xml *.mxl)"));
    if (score.isEmpty()) return std::nullopt;
    const std::optional<QString> folder = AskNewOrExistingFolder(
        this, QStringLiteral("把乐谱写入文件夹"), QFileInfo(score).absolutePath());
    if (!folder) return std::nullopt;
    return ImportChoice{score, *folder};
  };
  findingsBox_ = [this](const QStringList& findings) {
    QDialog box(this);
    box.setWindowTitle(QStringLiteral("导入时的发现"));
    auto* list = new QListWidget(&box);
    list->addItems(findings);
    list->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
    connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("简谱写不下的地方已尽量接近，如下："), &box));
    layout->addWidget(list);
    layout->addWidget(buttons);
    box.resize(640, 360);
    box.exec();
  };
  file->addAction(QStringLiteral("导入 MusicXML…"), this, &TFmMain::ImportMusicXml);

  QMenu* menu = file->addMenu(QStringLiteral("导出"));
  const std::pair<const char16_t*, ExportKind> kinds[] = {
      {u"MIDI…", ExportKind::Midi}, {u"音频…", ExportKind::Audio},       {u"PDF…", ExportKind::Pdf},
      {u"SVG…", ExportKind::Svg},   {u"PNG…", ExportKind::Png}, {u"MusicXML…", ExportKind::MusicXml}};
  for (const auto& [text, kind] : kinds)
    menu->addAction(QString::fromUtf16(text), this, [this, kind = kind] { ExportAs(kind); });
}

bool TFmMain::ExportAs(ExportKind kind) {
  if (Exports->Running()) {
    noticeBox_(kTitle, QStringLiteral("正在导出，请等它写完或取消。"));
    return false;
  }
  if (Reading && Reading->Running()) {
    noticeBox_(kTitle, QStringLiteral("正在读取乐谱，请等它读完或取消。"));
    return false;
  }
  // Once the rows are read: chooses the file and starts the export's own thread.
  const auto exportRows = [this, kind] {
    const tindral::RowSet rows = session_->Rows();
    const auto read = std::find_if(rows.begin(), rows.end(), [](const tindral::Row& r) { return r.Reading() != nullptr; });
    if (read == rows.end()) {
      noticeBox_(kTitle, QStringLiteral("没有可导出的乐谱：请先为一行选择乐谱文件。"));
      return false;
    }
    // Named after the song, else the first score, in its folder.
    const QFileInfo base(songPath_.isEmpty() ? QFile::decodeName(read->FileName().c_str()) : songPath_);
    const QString suggested = base.absolutePath() + QLatin1Char('/') + base.completeBaseName() +
                              QLatin1Char('.') + ExportExtension(kind, ExportFilters(kind));
    const std::optional<QString> name = chooseExport_(kind, suggested);
    if (!name) return false;
    const std::optional<std::string> chosen = ChosenFile(*name);
    if (!chosen) return false;
    const std::filesystem::path target(*chosen);
    // The pages of a picture are checked by the same rule once the export knows them.
    try {
      tindral::RequireNoRowWritten(target.native(), rows);
    } catch (const tindral::OutputRefused&) {
      errorBox_(kTitle, QStringLiteral("不能导出到乐谱文件本身：%1").arg(*name));
      return false;
    }
    std::optional<double> loudness;
    if (kind == ExportKind::Audio) {
      const std::optional<std::optional<double>> chosen = chooseLoudness_();
      if (!chosen) return false;
      loudness = *chosen;
    }
    exportPath_ = *name;
    exportVerb_ = QStringLiteral("导出");
    return Exports->Start(QStringLiteral("导出 %1").arg(QFileInfo(*name).fileName()),
                          [kind, rows, path = target.string(), practice = session_->GetPractice(),
                           loudness](tindral::ExportProgress& progress) {
                            tindral::Engine().exportRowsAs(kind, rows, path, practice, loudness,
                                                           progress);
                          });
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
  if (Exports->Running()) {
    noticeBox_(kTitle, QStringLiteral("正在导出，请等它写完或取消。"));
    return false;
  }
  if (!MayDropRows()) return false;
  const std::optional<ImportChoice> choice = chooseImport_();
  if (!choice) return false;
  // A folder of scores is written into only when the user says so: files of the same names
  // are replaced, the others kept.
  const QStringList scores = QDir(choice->folder).entryList({QStringLiteral("*.txt"), QStringLiteral("*.tindral")}, QDir::Files);
  const bool force = !scores.isEmpty();
  if (force && question_(QStringLiteral("文件夹“%1”里已有乐谱文件（%2）。替换同名的文件吗？其他文件保留。")
                             .arg(choice->folder, scores.mid(0, 3).join(QStringLiteral("、"))),
                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  exportPath_ = choice->score;
  exportVerb_ = QStringLiteral("导入");
  auto result = std::make_shared<tindral::ImportResult>();
  const std::optional<std::string> scoreFile = ChosenFile(choice->score);
  if (!scoreFile) return false;
  const std::optional<std::string> folderFile = ChosenFile(choice->folder);
  if (!folderFile) return false;
  const std::string score = *scoreFile, folder = *folderFile;
  return Exports->Start(
      QStringLiteral("导入 %1").arg(QFileInfo(choice->score).fileName()),
      [result, score, folder, force](tindral::ExportProgress& progress) {
        tindral::ReportProgress(&progress, 0);
        *result = tindral::Engine().importScore(score, folder, force,
                                                tindral::CheckLanguage::Chinese);
        progress.Report(1);
      },
      [this, result] {
        savedSong_ = CurrentSong();  // the rows go without a second question
        OpenSongFile(result->songFile);
        if (!result->plan.findings.empty()) {
          QStringList findings;
          for (const std::string& line : result->plan.findings) findings << QString::fromStdString(line);
          findingsBox_(findings);
        }
      });
}

void TFmMain::ExportFinished(bool, bool, const QString& error) {
  if (!error.isEmpty())
    errorBox_(kTitle, QStringLiteral("无法%1 %2：%3")
                          .arg(exportVerb_, QFileInfo(exportPath_).fileName(), tindral::WithChineseReasons(error)));
}

void TFmMain::ShowAbout() {
  QMessageBox::about(this, QStringLiteral("关于 Tindral"),
                     QStringLiteral("Tindral %1\n\n简谱播放器：把写在文本文件里的简谱用 MIDI "
                                    "播放出来，最多同时播放 16 个乐谱。")
                         .arg(QString::fromLatin1(tindral::kVersion)));
}

// The instrument and volume controls show what the session holds, whoever set it.
void TFmMain::ShowRowSettings(int row) {
  const tindral::Row& r = session_->GetRow(row);
  if (QComboBox* box = InstrumentBoxes[row];
      box && row != tindral::kPercussionRow && box->currentIndex() != r.Instrument())
    box->setCurrentIndex(r.Instrument());
  if (TMyTrackBar* bar = VolumeBars[row]; bar && bar->value() != r.Volume())
    bar->setValue(r.Volume());
  ShowSongState();
}

tindral::Song TFmMain::CurrentSong() const {
  tindral::Song song = openedSong_;
  for (int i = 0; i < kRowCount; ++i) {
    const tindral::Row& row = session_->GetRow(i);
    song.rows[i].file = row.FileName();
    song.rows[i].instrument = row.Instrument();
    song.rows[i].volume = row.Volume();
  }
  return song;
}

bool TFmMain::SongChanged() const { return CurrentSong() != savedSong_; }

// No song file yet: the title is the program's alone, as it always was.
void TFmMain::ShowSongState() {
  if (!MenuBar) return;  // still being built
  if (songPath_.isEmpty()) {
    setWindowTitle(kTitle);
    setWindowModified(false);
    return;
  }
  setWindowTitle(QFileInfo(songPath_).completeBaseName() + QStringLiteral("[*] - ") + kTitle);
  setWindowModified(SongChanged());
}

bool TFmMain::OpenSong(const QString& path) {
  const std::optional<std::string> file = ChosenFile(QFileInfo(path).absoluteFilePath());
  return file && OpenSongFile(*file);
}

bool TFmMain::OpenSongFile(const std::string& name) {
  const std::string file = AbsoluteFileName(name);
  // Read first: a song that cannot be read changes nothing and asks nothing.
  tindral::SongReading reading;
  try {
    reading = tindral::ReadSong(file);
  } catch (const tindral::SongError& e) {
    errorBox_(kTitle, QStringLiteral("无法打开曲目：\n") + tindral::WithChineseReasons(e.what()));
    return false;
  }
  // The editors' unsaved text, then the rows.
  if (FmScore && !FmScore->EditorPane->MayClose()) return false;
  if (!MayDropRows()) return false;
  StopAll();
  songFile_ = file;
  songPath_ = QFile::decodeName(file.c_str());
  songBytes_ = FileBytes(file);
  openedSong_ = reading.song;
  for (int i = 0; i < kRowCount; ++i) {
    const tindral::SongRow& row = reading.song.rows[i];
    session_->SetFileName(i, row.file);
    session_->SetInstrument(i, row.instrument);
    session_->SetVolume(i, row.volume);
    CheckRowFile(i);  // a missing file keeps its name, marked
  }
  SongSaved(file);
  ShowNewRows();
  if (!reading.warnings.empty()) {
    QStringList lines;
    for (const std::string& w : reading.warnings) lines << QString::fromLocal8Bit(w.c_str());
    noticeBox_(kTitle, QStringLiteral("曲目里有本程序不认识的内容，已原样保留，保存时写回：\n") +
                           lines.join(QLatin1Char('\n')));
  }
  return true;
}

bool TFmMain::SaveSong() {
  if (songFile_.empty()) return SaveSongAs();
  // Another window (or program) saved the song since it was read: theirs is not lost unasked.
  if (const std::optional<std::string> now = FileBytes(songFile_); now && now != songBytes_) {
    const QMessageBox::StandardButton answer = question_(
        QStringLiteral("曲目“%1”在打开后已被其他程序（或另一个窗口）修改。保存会覆盖那些修改。\n"
                       "保存我的：用这里的各行覆盖文件；重新载入：放弃这里的修改，打开文件现在的内容。")
            .arg(QFileInfo(songPath_).completeBaseName()),
        QMessageBox::Save | QMessageBox::Reset | QMessageBox::Cancel);
    if (answer == QMessageBox::Reset) {
      savedSong_ = CurrentSong();  // dropped without a second question
      OpenSongFile(songFile_);
    }
    if (answer != QMessageBox::Save) return false;
  }
  return WriteSong(songFile_);
}

bool TFmMain::SaveSongAs() {
  const std::optional<QString> name = chooseSong_(true);
  if (!name) return false;
  std::optional<std::string> file = ChosenFile(QFileInfo(*name).absoluteFilePath());
  if (!file) return false;
  if (!tindral::IsSongFileName(*file)) *file += tindral::kSongExtension;
  return WriteSong(*file);
}

bool TFmMain::WriteSong(const std::string& file) {
  const std::string text = tindral::SongText(CurrentSong(), file);
  try {
    tindral::OutputFile out(file, tindral::OutputFile::Accepts::kFileOnly);
    out.Write(text);
    out.Commit();
  } catch (const tindral::OutputRefused& e) {
    errorBox_(kTitle, QStringLiteral("曲目没有保存：\n") + QString::fromUtf8(e.Chinese()));
    return false;
  } catch (const tindral::ExportError& e) {
    errorBox_(kTitle, QStringLiteral("曲目没有保存：\n") + tindral::WithChineseReasons(e.what()));
    return false;
  }
  songFile_ = file;
  songPath_ = QFile::decodeName(file.c_str());
  songBytes_ = text;
  SongSaved(file);
  return true;
}

void TFmMain::SongSaved(const std::string& file) {
  savedSong_ = CurrentSong();
  RememberRecent(file, true);
  ShowSongState();
}

// The score view, when it shows, shows the rows a song or 新建曲目 put in place of the others.
void TFmMain::ShowNewRows() {
  if (!FmScore || !FmScore->isVisible()) return;
  FmScore->ClearSelection();  // moments of the rows that went
  ReadForView();
}

void TFmMain::NewSong() {
  if (FmScore && !FmScore->EditorPane->MayClose()) return;
  if (!MayDropRows()) return;
  StopAll();
  const tindral::SongRow start;
  for (int i = 0; i < kRowCount; ++i) {
    session_->SetFileName(i, start.file);
    session_->SetInstrument(i, start.instrument);
    session_->SetVolume(i, start.volume);
    CheckRowFile(i);
  }
  songPath_.clear();
  songFile_.clear();
  songBytes_.reset();
  openedSong_ = {};
  savedSong_ = CurrentSong();
  ShowSongState();
  ShowNewRows();
}

// Without a song file the window closes as it always did; 新建曲目 and 打开曲目 ask even then.
bool TFmMain::MayCloseSong() { return songPath_.isEmpty() || MayDropRows(); }

bool TFmMain::MayDropRows() {
  if (!SongChanged()) return true;
  const QString text =
      songPath_.isEmpty()
          ? QStringLiteral("各行的乐谱、乐器和音量还没有保存为曲目。要保存吗？")
          : QStringLiteral("曲目“%1”有未保存的修改。要保存吗？")
                .arg(QFileInfo(songPath_).completeBaseName());
  const QMessageBox::StandardButton answer =
      question_(text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  if (answer == QMessageBox::Save) return SaveSong();
  return answer == QMessageBox::Discard;
}

std::vector<std::string> TFmMain::RecentSongFiles() const {
  const QSettings settings = Settings();
  std::vector<std::string> files;
  if (settings.contains(kRecentFilesKey)) {
    for (const QVariant& file : settings.value(kRecentFilesKey).toList())
      files.push_back(file.toByteArray().toStdString());
  } else {  // as an earlier Tindral kept them, decoded
    for (const QString& path : settings.value(kRecentKey).toStringList())
      files.push_back(QFile::encodeName(path).toStdString());
  }
  return files;
}

QStringList TFmMain::RecentSongs() const {
  QStringList songs;
  for (const std::string& file : RecentSongFiles()) songs << QFile::decodeName(file.c_str());
  return songs;
}

void TFmMain::RememberRecent(const std::string& file, bool add) {
  std::vector<std::string> files = RecentSongFiles();
  std::erase(files, file);
  if (add) files.insert(files.begin(), file);
  if (files.size() > kMaxRecentSongs) files.resize(kMaxRecentSongs);
  QVariantList kept;
  for (const std::string& f : files) kept << QByteArray::fromStdString(f);
  QSettings settings = Settings();
  settings.setValue(kRecentFilesKey, kept);
  settings.remove(kRecentKey);
  FillRecentMenu();
}

void TFmMain::FillRecentMenu() {
  RecentMenu->clear();
  const std::vector<std::string> files = RecentSongFiles();
  for (const std::string& file : files)
    RecentMenu->addAction(tindral::ShownWithBytes(file), this, [this, file] { OpenRecent(file); });
  RecentMenu->setEnabled(!files.empty());
}

void TFmMain::OpenRecent(const std::string& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) == 0) {
    OpenSongFile(file);
    return;
  }
  RememberRecent(file, false);
  noticeBox_(kTitle, QStringLiteral("曲目文件已不存在，已从“最近的曲目”中移除：\n") +
                         tindral::ShownWithBytes(file));
}

std::optional<std::string> TFmMain::ChosenFile(const QString& name) {
  std::vector<std::string> alike;
  if (std::optional<std::string> file = tindral::ExactFileNameBytes(name, &alike)) return file;
  QStringList names;
  for (const std::string& file : alike) names << tindral::ShownWithBytes(file);
  errorBox_(kTitle, QStringLiteral("无法确定是哪个文件：“%1”的名字里有不是 UTF-8 的字节（显示为 �），"
                                   "下面这些文件显示出来都是这个名字：\n%2\n"
                                   "请给文件改名，或者把文件从文件管理器拖进窗口。")
                        .arg(name, names.join(QLatin1Char('\n'))));
  return std::nullopt;
}
