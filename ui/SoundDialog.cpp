/*
 * Builds the sound settings dialog from Qt widgets and reads them back into an OutputChoice. The
 * constructor fills them from the stored choice and the ports, and keeps a copy of that choice
 * because Choice needs to know whether the latency was left at its default. Browsing writes to the
 * same text box that Choice and done read, so the SoundFont path is held in one place. Closing
 * with 确定 goes through done, which can refuse.
 */
#include "SoundDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cerrno>

#include "BuiltInSynth.h"
#include "SoundSettings.h"
#include "SystemErrorText.h"

namespace tindral {

namespace {

// The built-in synthesizer's default buffer, to the nearest ms (23).
constexpr int kDefaultLatencyMs =
    (BuiltInSynth::kDefaultBufferFrames * 1000 + BuiltInSynth::kSampleRate / 2) / BuiltInSynth::kSampleRate;

QString Decoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

}  // namespace

SoundDialog::SoundDialog(const OutputChoice& chosen, const std::string& defaultSoundFont,
                         const std::vector<SystemMidiPort>& ports, const QString& inUse, QWidget* parent)
    : QDialog(parent), chosen_(chosen), defaultSoundFont_(Decoded(defaultSoundFont)) {
  setObjectName(QStringLiteral("SoundDialog"));
  setWindowTitle(QCoreApplication::translate("SoundDialog", "设置"));
  // This and error_ below are defaults, which SetFileChooser and SetErrorBox can replace with the
  // caller's own functions.
  chooseFile_ = [this](const QString& lastPath) {
    return QFileDialog::getOpenFileName(this, QCoreApplication::translate("SoundDialog", "选择音色库"), lastPath,
                                        QCoreApplication::translate("SoundDialog", "SoundFont 音色库 (*.sf2 *.sf3);;所有文件 (*)"));
  };
  error_ = [this](const QString& caption, const QString& text) {
    QMessageBox::critical(this, caption, text);
  };

  SoundFontBox = new QLineEdit(Decoded(chosen.soundFont), this);
  SoundFontBox->setObjectName(QStringLiteral("SoundFontBox"));
  SoundFontBox->setAccessibleName(QCoreApplication::translate("SoundDialog", "音色库"));
  SoundFontBox->setPlaceholderText(
      defaultSoundFont.empty() ? QCoreApplication::translate("SoundDialog", "默认（没有找到 General MIDI 音色库）")
                               : QCoreApplication::translate("SoundDialog", "默认：%1").arg(Decoded(defaultSoundFont)));
  SoundFontBox->setMinimumWidth(360);
  BrowseButton = new QPushButton(QCoreApplication::translate("SoundDialog", "浏览(&B)…"), this);
  DefaultButton = new QPushButton(QCoreApplication::translate("SoundDialog", "默认(&D)"), this);
  connect(BrowseButton, &QPushButton::clicked, this, &SoundDialog::Browse);
  connect(DefaultButton, &QPushButton::clicked, SoundFontBox, &QLineEdit::clear);
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(SoundFontBox, 1);
  fontRow->addWidget(BrowseButton);
  fontRow->addWidget(DefaultButton);

  OutputBox = new QComboBox(this);
  OutputBox->setObjectName(QStringLiteral("OutputBox"));
  OutputBox->setAccessibleName(QCoreApplication::translate("SoundDialog", "输出"));
  // This item must stay first and carry no data: Choice tells the built-in synthesizer by the
  // missing data, ShowOutputChoice by index 0.
  OutputBox->addItem(QCoreApplication::translate("SoundDialog", "内置合成器 (FluidSynth)"));
  for (const SystemMidiPort& port : ports) {
    OutputBox->addItem(QCoreApplication::translate("SoundDialog", "MIDI 端口 %1").arg(PortText(port)),
                       QStringList{QString::fromStdString(port.api), QString::fromStdString(port.name)});
  }
  if (!chosen.port.name.empty()) {
    const QStringList data{QString::fromStdString(chosen.port.api), QString::fromStdString(chosen.port.name)};
    int index = OutputBox->findData(data);
    // findData gives -1 for a port that is not there now. Adding it keeps it selected, so 确定
    // without touching the list hands back the same port and not the built-in synthesizer.
    if (index < 0) {
      OutputBox->addItem(QCoreApplication::translate("SoundDialog", "MIDI 端口 %1（现在找不到）").arg(PortText(chosen.port)), data);
      index = OutputBox->count() - 1;
    }
    OutputBox->setCurrentIndex(index);
  }
  // Connected after the index is set, as ShowOutputChoice uses LatencyBox, which does not exist
  // yet; the call at the constructor's end sets the first state.
  connect(OutputBox, &QComboBox::currentIndexChanged, this, &SoundDialog::ShowOutputChoice);

  LatencyBox = new QSpinBox(this);
  LatencyBox->setObjectName(QStringLiteral("LatencyBox"));
  LatencyBox->setAccessibleName(QCoreApplication::translate("SoundDialog", "延迟"));
  // The range comes before the value: a QSpinBox starts with 0 to 99 and would cut a stored 150 to
  // 99.
  LatencyBox->setRange(BuiltInSynth::kMinLatencyMs, BuiltInSynth::kMaxLatencyMs);
  LatencyBox->setSuffix(QCoreApplication::translate("SoundDialog", " 毫秒"));
  LatencyBox->setValue(chosen.latencyMs > 0 ? chosen.latencyMs : kDefaultLatencyMs);
  LatencyBox->setToolTip(QCoreApplication::translate("SoundDialog", "内置合成器的音频缓冲：越短，按下播放后越快听到声音；"
                                        "声音断断续续时请调长（默认 %1 毫秒）。")
                             .arg(kDefaultLatencyMs));

  InUseLabel = new QLabel(inUse, this);
  InUseLabel->setObjectName(QStringLiteral("InUseLabel"));
  InUseLabel->setWordWrap(true);

  auto* form = new QFormLayout;
  form->addRow(QCoreApplication::translate("SoundDialog", "音色库(&S)："), fontRow);
  form->addRow(QCoreApplication::translate("SoundDialog", "输出(&O)："), OutputBox);
  form->addRow(QCoreApplication::translate("SoundDialog", "延迟(&L)："), LatencyBox);
  form->addRow(QCoreApplication::translate("SoundDialog", "正在使用："), InUseLabel);
  // addRow makes a widget field the label's buddy but not a layout, so without this the label's
  // Alt+S shortcut would lead nowhere.
  static_cast<QLabel*>(form->labelForField(fontRow))->setBuddy(SoundFontBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QCoreApplication::translate("SoundDialog", "确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("SoundDialog", "取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  ShowOutputChoice();
}

// An output without data leaves the port empty, meaning the built-in synthesizer. The latency is
// read even while its box is disabled, so choosing a port does not lose it. With 0 stored and the
// default of 23 still shown the result is 0; with 23 stored it is 23.
OutputChoice SoundDialog::Choice() const {
  OutputChoice choice;
  choice.soundFont = QFile::encodeName(SoundFontBox->text().trimmed()).toStdString();
  const QStringList port = OutputBox->currentData().toStringList();
  if (port.size() == 2) choice.port = {port[0].toStdString(), port[1].toStdString()};
  // The default left as it was stays the default, whatever the default becomes.
  choice.latencyMs = chosen_.latencyMs == 0 && LatencyBox->value() == kDefaultLatencyMs ? 0 : LatencyBox->value();
  return choice;
}

QString SoundDialog::SoundFontProblem(const QString& path) {
  QFile file(path);
  if (QFileInfo(path).isDir()) return QCoreApplication::translate("SoundDialog", "无法读取音色库 %1：这是一个文件夹。").arg(path);
  // Cleared so that a failure which sets no errno falls back to Qt's own text and does not report
  // a value left by an earlier call.
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    return QCoreApplication::translate("SoundDialog", "无法读取音色库 %1：%2。")
        .arg(path, errno != 0 ? SystemErrorReason(errno) : file.errorString());
  }
  // RIFF, its length, then the form type "sfbk" (SoundFont 2; .sf3 files keep it).
  const QByteArray head = file.read(12);
  // Bytes 0 to 3 must be RIFF and 8 to 11 sfbk; the length in bytes 4 to 7 is not compared. The
  // size test turns away a file of, say, 8 bytes.
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "sfbk")
    return QCoreApplication::translate("SoundDialog", "%1 不是 SoundFont 音色库（.sf2 或 .sf3 文件）。").arg(path);
  return {};
}

// QDialog's accept and reject both end here, so returning before QDialog::done keeps the dialog
// open with the text to correct. Cancelling skips the check, and so does an empty box, which
// stands for the default. The path is trimmed as in Choice, so the path checked is the path handed
// back.
void SoundDialog::done(int result) {
  const QString font = SoundFontBox->text().trimmed();
  if (result == QDialog::Accepted && !font.isEmpty()) {
    if (const QString problem = SoundFontProblem(font); !problem.isEmpty()) {
      error_(QCoreApplication::translate("SoundDialog", "设置"), problem);
      SoundFontBox->setFocus();
      return;
    }
  }
  QDialog::done(result);
}

void SoundDialog::Browse() {
  const QString shown = SoundFontBox->text().trimmed();
  const QString chosen = chooseFile_(shown.isEmpty() ? defaultSoundFont_ : shown);
  if (!chosen.isEmpty()) SoundFontBox->setText(chosen);
}

// The latency is the built-in synthesizer's; a MIDI port has none to set.
void SoundDialog::ShowOutputChoice() { LatencyBox->setEnabled(OutputBox->currentIndex() == 0); }

}  // namespace tindral
