#include "PracticeBar.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <string>

namespace tindral {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

QString PercentText(int percent) { return QStringLiteral("%1%").arg(percent); }

}  // namespace

PracticeBar::PracticeBar(QWidget* window, int top) : QObject(window) {
  MakeSpeedControls(window, top);
  MakeClickControls(window, top);
  MakeTrainerControls(window, top + kRowHeight);
  MakeKeys();
}

void PracticeBar::MakeTrainerControls(QWidget* window, int top) {
  TrainerBox = new QCheckBox(QCoreApplication::translate("PracticeBar", "渐快练习(&J)"), window);
  TrainerBox->setObjectName(QStringLiteral("TrainerBox"));
  TrainerBox->setGeometry(24, top + 2, 110, 20);
  TrainerBox->setToolTip(QCoreApplication::translate("PracticeBar", "渐快练习：在乐谱中选定一段后按 L 循环播放，每播一遍加快一步，"
                                        "从起始速度直到目标速度；开了预备拍则每遍之前都有预备拍 (Alt+J)"));
  const auto percentBox = [&](const char* name, const QString& label, const QString& accessible, int left,
                              int labelWidth, int low, int high, int value, const QString& tip) {
    auto* caption = MakeLabel(window, (QByteArray("Lbl") + name).constData(), label, {left, top + 4, labelWidth, 13});
    auto* box = new QSpinBox(window);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    box->setGeometry(left + labelWidth + 4, top, 62, 22);
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(QStringLiteral("%"));
    box->setToolTip(tip);
    caption->setBuddy(box);
    caption->setToolTip(tip);
    return box;
  };
  TrainerFrom = percentBox("TrainerFrom", QCoreApplication::translate("PracticeBar", "从(&Q)"), QCoreApplication::translate("PracticeBar", "渐快练习起始速度"), 140, 34,
                           kMinSpeedPercent, kMaxSpeedPercent, 60, QCoreApplication::translate("PracticeBar", "渐快练习第一遍的速度 (Alt+Q)"));
  TrainerTo = percentBox("TrainerTo", QCoreApplication::translate("PracticeBar", "到(&T)"), QCoreApplication::translate("PracticeBar", "渐快练习目标速度"), 246, 34,
                         kMinSpeedPercent, kMaxSpeedPercent, 100,
                         QCoreApplication::translate("PracticeBar", "渐快练习的目标速度：到了以后一直按这个速度循环 (Alt+T)"));
  TrainerStep = percentBox("TrainerStep", QCoreApplication::translate("PracticeBar", "每遍(&B)"), QCoreApplication::translate("PracticeBar", "渐快练习每遍加快"), 352, 46,
                           1, 100, 5, QCoreApplication::translate("PracticeBar", "渐快练习每播一遍速度改变多少 (Alt+B)"));
  TrainerText = MakeLabel(window, "TrainerText", QString(), {470, top + 4, 120, 13});
  TrainerText->setToolTip(QCoreApplication::translate("PracticeBar", "渐快练习正在播放第几遍，以及这一遍的速度"));
  AccompanimentBox = percentBox("AccompanimentBox", QCoreApplication::translate("PracticeBar", "伴奏音量(&A)"), QCoreApplication::translate("PracticeBar", "伴奏音量"), 664, 76,
                                0, 100, kDefaultAccompanimentPercent,
                                QCoreApplication::translate("PracticeBar", "伴奏音量：有一行独奏时，其他各行按自己音量的这个百分比轻声伴随 (Alt+A)"));
  const auto steps = [this] { emit stepsChanged(Steps()); };
  connect(TrainerBox, &QCheckBox::toggled, this, steps);
  for (QSpinBox* box : {TrainerFrom, TrainerTo, TrainerStep}) connect(box, &QSpinBox::valueChanged, this, steps);
  connect(AccompanimentBox, &QSpinBox::valueChanged, this, &PracticeBar::accompanimentChanged);
}

SpeedSteps PracticeBar::Steps() const {
  return {TrainerFrom->value(), TrainerTo->value(), TrainerBox->isChecked() ? TrainerStep->value() : 0};
}

void PracticeBar::ShowAccompaniment(int percent) {
  const QSignalBlocker blocker(AccompanimentBox);
  AccompanimentBox->setValue(percent);
}

void PracticeBar::ShowTraining(std::optional<std::pair<std::int64_t, int>> passAndPercent) {
  TrainerText->setText(passAndPercent ? QCoreApplication::translate("PracticeBar", "第 %1 遍 · %2%").arg(passAndPercent->first).arg(passAndPercent->second)
                                      : QString());
}

void PracticeBar::MakeSpeedControls(QWidget* window, int top) {
  MakeLabel(window, "LblSpeed", QCoreApplication::translate("PracticeBar", "速度"), {24, top + 4, 36, 13});
  SpeedBar = new QSlider(Qt::Horizontal, window);
  SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
  SpeedBar->setAccessibleName(QCoreApplication::translate("PracticeBar", "速度"));
  SpeedBar->setGeometry(60, top, 200, 24);
  SpeedBar->setRange(kMinSpeedPercent, kMaxSpeedPercent);
  SpeedBar->setSingleStep(5);
  SpeedBar->setPageStep(25);
  SpeedBar->setValue(100);
  SpeedBar->setTickPosition(QSlider::TicksBelow);
  SpeedBar->setTickInterval(100 - kMinSpeedPercent);  // a tick at 100 %
  SpeedBar->setToolTip(QCoreApplication::translate("PracticeBar", "速度：Ctrl+[ 放慢，Ctrl+] 加快，Ctrl+0 原速"));
  SpeedText = MakeLabel(window, "SpeedText", PercentText(100), {266, top + 4, 40, 13});
  connect(SpeedBar, &QSlider::valueChanged, this, &PracticeBar::speedChanged);

  MakeLabel(window, "LblTranspose", QCoreApplication::translate("PracticeBar", "移调"), {324, top + 4, 30, 13});
  TransposeBox = new QSpinBox(window);
  TransposeBox->setObjectName(QStringLiteral("TransposeBox"));
  TransposeBox->setAccessibleName(QCoreApplication::translate("PracticeBar", "移调", "accessible name"));
  TransposeBox->setGeometry(360, top, 70, 22);
  TransposeBox->setRange(-kMaxTranspose, kMaxTranspose);
  TransposeBox->setSuffix(QCoreApplication::translate("PracticeBar", " 半音"));
  TransposeBox->setToolTip(QCoreApplication::translate("PracticeBar", "移调：Ctrl+↑ 升高半音，Ctrl+↓ 降低半音（打击乐器不变）"));
  connect(TransposeBox, &QSpinBox::valueChanged, this, &PracticeBar::transposeChanged);
}

void PracticeBar::MakeClickControls(QWidget* window, int top) {
  CountInBox = new QCheckBox(QCoreApplication::translate("PracticeBar", "预备拍"), window);
  CountInBox->setObjectName(QStringLiteral("CountInBox"));
  CountInBox->setGeometry(452, top + 2, 70, 20);
  CountInBox->setToolTip(QCoreApplication::translate("PracticeBar", "预备拍：开始前先响一小节的拍子 (Ctrl+Shift+C)"));
  connect(CountInBox, &QCheckBox::toggled, this, &PracticeBar::countInToggled);
  MetronomeBox = new QCheckBox(QCoreApplication::translate("PracticeBar", "节拍器"), window);
  MetronomeBox->setObjectName(QStringLiteral("MetronomeBox"));
  MetronomeBox->setGeometry(530, top + 2, 70, 20);
  MetronomeBox->setToolTip(QCoreApplication::translate("PracticeBar", "节拍器：播放时每拍响一声 (Ctrl+Shift+M)"));
  connect(MetronomeBox, &QCheckBox::toggled, this, &PracticeBar::metronomeToggled);
  MakeLabel(window, "LblMetronomeVolume", QCoreApplication::translate("PracticeBar", "拍子音量"), {608, top + 4, 52, 13});
  MetronomeVolumeBar = new QSlider(Qt::Horizontal, window);
  MetronomeVolumeBar->setObjectName(QStringLiteral("MetronomeVolumeBar"));
  MetronomeVolumeBar->setAccessibleName(QCoreApplication::translate("PracticeBar", "拍子音量", "accessible name"));
  MetronomeVolumeBar->setGeometry(664, top, 120, 24);
  MetronomeVolumeBar->setRange(0, kMaxVolume);
  MetronomeVolumeBar->setPageStep(1);
  MetronomeVolumeBar->setToolTip(QCoreApplication::translate("PracticeBar", "预备拍和节拍器的音量：Ctrl+Shift+↑ 加大，Ctrl+Shift+↓ 减小"));
  connect(MetronomeVolumeBar, &QSlider::valueChanged, this, &PracticeBar::metronomeVolumeChanged);
}

void PracticeBar::MakeKeys() {
  const auto key = [this](std::vector<QAction*>& keys, const QString& text, QKeySequence sequence,
                          auto action) {
    auto* a = new QAction(text, this);
    a->setShortcut(sequence);
    connect(a, &QAction::triggered, this, action);
    keys.push_back(a);
  };
  key(speedKeys_, QCoreApplication::translate("PracticeBar", "放慢"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
      [this] { SpeedBar->setValue(SpeedBar->value() - 5); });
  key(speedKeys_, QCoreApplication::translate("PracticeBar", "加快"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
      [this] { SpeedBar->setValue(SpeedBar->value() + 5); });
  key(speedKeys_, QCoreApplication::translate("PracticeBar", "原速"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { SpeedBar->setValue(100); });
  key(speedKeys_, QCoreApplication::translate("PracticeBar", "升高半音"), QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { TransposeBox->stepUp(); });
  key(speedKeys_, QCoreApplication::translate("PracticeBar", "降低半音"), QKeySequence(Qt::CTRL | Qt::Key_Down),
      [this] { TransposeBox->stepDown(); });
  key(clickKeys_, QCoreApplication::translate("PracticeBar", "预备拍"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
      [this] { CountInBox->toggle(); });
  key(clickKeys_, QCoreApplication::translate("PracticeBar", "节拍器"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
      [this] { MetronomeBox->toggle(); });
  key(clickKeys_, QCoreApplication::translate("PracticeBar", "加大拍子音量"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
      [this] { MetronomeVolumeBar->setValue(MetronomeVolumeBar->value() + 1); });
  key(clickKeys_, QCoreApplication::translate("PracticeBar", "减小拍子音量"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down),
      [this] { MetronomeVolumeBar->setValue(MetronomeVolumeBar->value() - 1); });
}

void PracticeBar::ShowPractice(const Practice& practice) {
  const QSignalBlocker speed(SpeedBar), transpose(TransposeBox);
  SpeedBar->setValue(practice.speedPercent);
  SpeedText->setText(PercentText(practice.speedPercent));
  TransposeBox->setValue(practice.transpose);
}

void PracticeBar::ShowMetronomeVolume(int position) {
  const QSignalBlocker blocker(MetronomeVolumeBar);
  MetronomeVolumeBar->setValue(position);
}

}  // namespace tindral
