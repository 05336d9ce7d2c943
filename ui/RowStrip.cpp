#include "RowStrip.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStringList>
#include <QToolButton>
#include <algorithm>
#include <cerrno>

#include "AfterFirstPaint.h"
#include "DropPlan.h"
#include "FileProblemText.h"
#include "InstrumentFilter.h"
#include "InstrumentNames.h"
#include "RowCaption.h"
#include "ScoreFileCheck.h"

namespace tindral {

namespace {

// Row geometry: the rows stand 26 pixels apart from y = 70 (edit box).
constexpr int kRowPitch = 26;
constexpr int kRowTop = 70;
// Right of the instrument list: the volume slider, its value, then 独奏 and 静音.
constexpr int kVolumeLeft = 706;
constexpr int kVolumeWidth = 72;
constexpr int kVolumeTextWidth = 16;
constexpr int kToggleWidth = 30;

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

QString ShownName(const Row& row) { return QFile::decodeName(row.FileName().c_str()); }

QString ShowScoreTip() { return QCoreApplication::translate("RowStrip", "显示乐谱"); }
constexpr int kCaptionGap = 4;  // pixels between a file box's text and its part's caption

}  // namespace

RowStrip::RowStrip(const PlaySession& session, const SessionSignals& events, QWidget* window)
    : QObject(window), session_(session) {
  auto* listStyle = new ListPopupStyle;
  listStyle->setParent(window);
  MakeLabels(window);
  QStringList names;
  for (const char* name : InstrumentNames) names << QCoreApplication::translate("InstrumentNames", name);
  for (int i = 0; i < kRowCount; ++i) MakeRow(i, names, window);
  MakeKeys(window);

  // The percussion channel's sounds are picked by key, not by program (PlayRules.h).
  QComboBox* percussion = instruments_[kPercussionRow];
  percussion->clear();
  percussion->addItem(QCoreApplication::translate("RowStrip", "█打击乐器专用乐谱"));
  percussion->setCurrentIndex(0);

  // A box given a style builds its list (the popup and its view) at once: the sixteen lists
  // are built once the window has been drawn, before anyone can open one.
  AfterFirstPaint(window, [this, listStyle] {
    for (QComboBox* box : instruments_) box->setStyle(listStyle);
  });
  // A name from elsewhere (a drop, a song, a new score's save) replaces what the box shows.
  connect(&events, &SessionSignals::rowChanged, this, &RowStrip::ShowRow);
  connect(&events, &SessionSignals::rowsRead, this, [this] {
    for (int i = 0; i < kRowCount; ++i) ShowReading(i);
  });
  connect(&events, &SessionSignals::rowRead, this, &RowStrip::ShowReading);
}

void RowStrip::MakeLabels(QWidget* window) {
  for (int i = 0; i < kRowCount; ++i) {
    // 26 apart from 73; the last one stands at 464 rather than 463.
    auto* label = new QLabel(QCoreApplication::translate("RowStrip", "乐谱%1:").arg(i + 1), window);
    label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    label->setGeometry(24, i < kRowCount - 1 ? 73 + kRowPitch * i : 464, 41, 13);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setCursor(Qt::PointingHandCursor);  // a click shows the score view
    label->setToolTip(ShowScoreTip());
    label->installEventFilter(this);
    labels_[i] = label;
  }
}

void RowStrip::MakeRow(int i, const QStringList& instrumentNames, QWidget* window) {
  // Made in the window rather than moved into it: a move resolves the box's font again and
  // lays its text out once more.
  auto* edit = new TMyEdit(i, window);
  edit->setGeometry(70, kRowPitch * i + kRowTop, 400, 21);
  edit->installEventFilter(this);  // file drops
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edit, &QWidget::customContextMenuRequested, this,
          [this, edit](const QPoint& at) { ShowMenu(edit, at); });
  connect(edit, &QLineEdit::textChanged, this, [this, i](const QString& text) {
    // The box showing the session's name already: a name's bytes need not be UTF-8, and
    // encoding what the box shows would change them.
    if (text == ShownName(session_.GetRow(i))) return;
    emit fileNameEdited(i, QFile::encodeName(text));
    // A name being typed is marked once it is entered; a marked one clears as it is mended.
    if (!edits_[i]->FileProblem().isEmpty()) CheckFile(i);
  });
  connect(edit, &QLineEdit::editingFinished, this, [this, i] { CheckFile(i); });
  edits_[i] = edit;
  auto* caption = new QLabel(edit);
  caption->setObjectName(QStringLiteral("PartCaption%1").arg(i + 1));
  caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  caption->setForegroundRole(QPalette::PlaceholderText);
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks and drops are the box's
  caption->hide();
  partCaptions_[i] = caption;

  auto* browse = new TBrowseBtn(i, window);
  browse->setGeometry(480, kRowPitch * i + kRowTop - 2, 69, 24);
  browse->setText(QCoreApplication::translate("RowStrip", "浏览..."));
  connect(browse, &QPushButton::clicked, this, [this, i] { emit browseClicked(i); });
  browse_[i] = browse;

  auto* instruments = new QComboBox(window);
  instruments->addItems(instrumentNames);
  for (int program = 0; program < instruments->count(); ++program)
    instruments->setItemData(program, QString::fromLatin1(InstrumentInitials[program]), InstrumentFilter::kInitialsRole);
  instruments->setCurrentIndex(0);
  instruments->setGeometry(555, kRowPitch * i + kRowTop - 1, 145, 25);
  instruments->setMaxVisibleItems(8);
  // A few names are wider than the box: the tip shows the chosen one whole.
  instruments->setToolTip(instruments->currentText());
  connect(instruments, &QComboBox::currentIndexChanged, this, [this, i, instruments](int index) {
    emit instrumentChosen(i, index);
    instruments->setToolTip(instruments->currentText());
  });
  instruments_[i] = instruments;
  if (i != kPercussionRow) new InstrumentFilter(instruments);

  auto* volume = new TMyTrackBar(window);
  volume->setGeometry(kVolumeLeft, kRowPitch * i + kRowTop - 1, kVolumeWidth, 25);
  volume->setMinimum(0);
  volume->setSingleStep(1);
  volume->setPageStep(2);
  volume->setTickPosition(QSlider::NoTicks);
  volume->setMaximum(kMaxVolume);
  volume->setValue(kMaxVolume);
  volume->setToolTip(QCoreApplication::translate("RowStrip", "音量：0 到 %1").arg(kMaxVolume));
  auto* value = new QLabel(QString::number(volume->value()), window);
  value->setObjectName(QStringLiteral("VolumeText%1").arg(i + 1));
  value->setGeometry(kVolumeLeft + kVolumeWidth + 2, kRowPitch * i + kRowTop + 3, kVolumeTextWidth, 17);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setToolTip(volume->toolTip());
  volumeTexts_[i] = value;
  connect(volume, &QSlider::valueChanged, this, [this, i, value](int position) {
    value->setText(QString::number(position));
    emit volumeChosen(i, position);
  });
  volumes_[i] = volume;
  MakeToggles(i, window);
}

void RowStrip::MakeToggles(int i, QWidget* window) {
  const auto toggle = [&](const QString& text, const char* name, int left, const QString& tip) {
    auto* button = new QToolButton(window);
    button->setObjectName(QString::fromLatin1(name) + QString::number(i + 1));
    button->setText(text);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(text + QString::number(i + 1));
    button->setToolTip(tip);
    button->setGeometry(left, kRowPitch * i + kRowTop - 1, kToggleWidth, 23);
    return button;
  };
  const int soloLeft = kVolumeLeft + kVolumeWidth + 2 + kVolumeTextWidth + 6;
  solos_[i] = toggle(QCoreApplication::translate("RowStrip", "独奏"), "Solo", soloLeft,
                     QCoreApplication::translate("RowStrip", "独奏：突出这一行，其他各行以“伴奏音量”轻声伴随；播放中也立即生效 "
                                    "(Alt+S：有焦点的一行)"));
  mutes_[i] = toggle(QCoreApplication::translate("RowStrip", "静音"), "Mute", soloLeft + kToggleWidth + 4,
                     QCoreApplication::translate("RowStrip", "静音：这一行不出声，但照常走；取消后从下一个音符起立即响起 "
                                    "(Alt+M：有焦点的一行)"));
  connect(solos_[i], &QToolButton::toggled, this, [this, i](bool on) { emit soloChosen(i, on); });
  connect(mutes_[i], &QToolButton::toggled, this, [this, i](bool on) { emit muteChosen(i, on); });
}

void RowStrip::MakeKeys(QWidget* window) {
  // The row of the control that has the focus is the one the keys act on.
  connect(qApp, &QApplication::focusChanged, this, [this, window](QWidget*, QWidget* now) {
    if (!now || now->window() != window) return;
    for (int i = 0; i < kRowCount; ++i) {
      const QWidget* controls[] = {edits_[i], browse_[i], instruments_[i], volumes_[i], solos_[i], mutes_[i]};
      for (const QWidget* control : controls)
        if (control == now || control->isAncestorOf(now)) focusedRow_ = i;
    }
  });
  const auto key = [this](const QString& text, QKeySequence sequence, const std::array<QToolButton*, kRowCount>& buttons) {
    auto* action = new QAction(text, this);
    action->setShortcut(sequence);
    connect(action, &QAction::triggered, this, [this, &buttons] { buttons[focusedRow_]->toggle(); });
    rowKeys_.push_back(action);
  };
  key(QCoreApplication::translate("RowStrip", "独奏本行"), QKeySequence(Qt::ALT | Qt::Key_S), solos_);
  key(QCoreApplication::translate("RowStrip", "静音本行"), QKeySequence(Qt::ALT | Qt::Key_M), mutes_);
}

void RowStrip::ShowMenu(TMyEdit* edit, const QPoint& at) {
  const int row = edit->index;
  QMenu* menu = edit->createStandardContextMenu();
  menu->addSeparator();
  menu->addAction(QCoreApplication::translate("RowStrip", "显示乐谱"), this, [this, row] { emit scoreWanted(row); });
  const bool empty = edit->text().isEmpty() && !session_.GetRow(row).Reading();
  QAction* create =
      menu->addAction(QCoreApplication::translate("RowStrip", "新建乐谱"), this, [this, row] { emit newScoreWanted(row, false); });
  create->setEnabled(empty);
  QAction* classic =
      menu->addAction(QCoreApplication::translate("RowStrip", "新建经典乐谱"), this, [this, row] { emit newScoreWanted(row, true); });
  classic->setEnabled(empty);
  const auto& reading = session_.GetRow(row).Reading();
  QAction* convert = menu->addAction(QCoreApplication::translate("RowStrip", "转换为 jianpu-ly 文本"), this,
                                     [this, row] { emit convertWanted(row); });
  convert->setEnabled(reading && reading->Language() == ScoreLanguage::Classic);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(edit->mapToGlobal(at));
}

void RowStrip::ShowRow(int row) {
  const Row& r = session_.GetRow(row);
  if (const QString name = ShownName(r); edits_[row]->text() != name) {
    edits_[row]->setText(name);
    CheckFile(row);  // a new name from elsewhere: the old one's mark goes
  }
  if (QComboBox* box = instruments_[row]; row != kPercussionRow && box->currentIndex() != r.Instrument())
    box->setCurrentIndex(r.Instrument());
  if (TMyTrackBar* bar = volumes_[row]; bar->value() != r.Volume()) bar->setValue(r.Volume());
  // What the session has already: the buttons say nothing back.
  const QSignalBlocker solo(solos_[row]), mute(mutes_[row]);
  solos_[row]->setChecked(r.Solo());
  mutes_[row]->setChecked(r.Muted());
  ShowReading(row);
}

void RowStrip::ShowReading(int row) {
  const Row& r = session_.GetRow(row);
  QLabel* caption = partCaptions_[row];
  TMyEdit* edit = edits_[row];
  const bool part = PlaysOnePartOfSeveral(r);
  if (part) {
    caption->setText(RowFileCaption(r));
    // At most half the box: the name stays readable beside it.
    const int width = std::min(caption->sizeHint().width(), edit->width() / 2);
    caption->setGeometry(edit->width() - width - kCaptionGap, 0, width, edit->height());
    edit->setTextMargins(0, 0, width + kCaptionGap, 0);
  } else if (caption->isVisible() || !caption->text().isEmpty()) {
    caption->clear();
    edit->setTextMargins(0, 0, 0, 0);
  }
  caption->setVisible(part);
  QStringList tip{ShowScoreTip()};
  if (const QString language = RowLanguageText(r); !language.isEmpty())
    tip << QCoreApplication::translate("RowStrip", "乐谱语言：%1").arg(language);
  if (part) tip << QCoreApplication::translate("RowStrip", "声部：%1").arg(RowFileCaption(r));
  labels_[row]->setToolTip(tip.join(QLatin1Char('\n')));
  caption->setToolTip(labels_[row]->toolTip());
}

void RowStrip::CheckFile(int row) {
  const Row& r = session_.GetRow(row);
  edits_[row]->SetFileProblem(r.FileName().empty() || r.InEditor()
                                  ? QString()
                                  : FileProblemText(FindFileProblem(r.FileName())));
}

void RowStrip::ShowPlayed(const PlaySession::PlayResult& result) {
  for (int i = 0; i < kRowCount; ++i) {
    if (std::find(result.started.begin(), result.started.end(), i) != result.started.end()) {
      MarkFile(i, {});
    } else if (result.error && session_.GetRow(i).FileName() == result.errorFile) {
      const bool permission = result.errorNumber == EACCES || result.errorNumber == EPERM;
      MarkFile(i, FileProblemText({permission ? FileProblem::kNoPermission : FileProblem::kReadError,
                                   result.errorNumber}));
    } else {
      CheckFile(i);
    }
  }
}

std::array<bool, kRowCount> RowStrip::EmptyRows() const {
  std::array<bool, kRowCount> empty{};
  for (int i = 0; i < kRowCount; ++i) empty[i] = edits_[i]->text().isEmpty();
  return empty;
}

bool RowStrip::eventFilter(QObject* watched, QEvent* event) {
  if (const auto label = std::find(labels_.begin(), labels_.end(), watched); label != labels_.end()) {
    if (event->type() == QEvent::MouseButtonRelease) emit scoreWanted(static_cast<int>(label - labels_.begin()));
    return false;
  }
  auto* edit = dynamic_cast<TMyEdit*>(watched);
  if (!edit) return QObject::eventFilter(watched, event);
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
      emit filesDropped(files, edit->index);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tindral
