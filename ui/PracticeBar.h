#pragma once

#include <QObject>
#include <optional>
#include <vector>

#include "PlayRules.h"
#include "PlayStretch.h"

class QAction;
class QCheckBox;
class QLabel;
class QSlider;
class QSpinBox;
class QWidget;

namespace tindral {

// The main window's practice row: 速度 (a slider, 100 % marked, and its value), 移调 (semitones),
// 预备拍, 节拍器 and the clicks' volume (0-kMaxVolume), with their keys; and in a second row the speed
// trainer (渐快练习: from, to, the step a pass, and the pass and speed it is at) and the level of the
// rows under a solo (伴奏音量), each with its letter (Alt and the underlined letter). The
// controls are made in the window at their places of design time; they only say what the user set (the signals) and
// show what they are told: the session's practice as it took it. On the user-interface thread.
class PracticeBar : public QObject {
  Q_OBJECT

 public:
  // Makes the controls in `window`, their first row's top at `top` (pixels), the second
  // kRowHeight below.
  static constexpr int kRowHeight = 32;
  PracticeBar(QWidget* window, int top);

  QSlider* SpeedBar;
  QLabel* SpeedText;  // "100%"
  QSpinBox* TransposeBox;
  QCheckBox* CountInBox;
  QCheckBox* MetronomeBox;
  QSlider* MetronomeVolumeBar;
  QCheckBox* TrainerBox;    // 渐快练习
  QSpinBox* TrainerFrom;    // the first pass's speed, %
  QSpinBox* TrainerTo;      // the target speed, %
  QSpinBox* TrainerStep;    // % a pass
  QLabel* TrainerText;      // "第 3 遍 · 70%" while it plays
  QSpinBox* AccompanimentBox;  // 伴奏音量, % of their volume

  // The keys, for the window to add (they act wherever its focus is) and its menu to list:
  // 放慢, 加快, 原速, 升高半音, 降低半音; and 预备拍, 节拍器, 加大拍子音量, 减小拍子音量.
  const std::vector<QAction*>& SpeedKeys() const { return speedKeys_; }
  const std::vector<QAction*>& ClickKeys() const { return clickKeys_; }

  // Shows the speed and transposition the session plays at; says nothing back.
  void ShowPractice(const Practice& practice);
  void ShowMetronomeVolume(int position);
  void ShowAccompaniment(int percent);
  // The trainer's pass (from 1) and speed while it plays; none clears it.
  void ShowTraining(std::optional<std::pair<std::int64_t, int>> passAndPercent);
  // The trainer as set: steps off while 渐快练习 is not ticked.
  SpeedSteps Steps() const;

 signals:
  void speedChanged(int percent);
  void transposeChanged(int semitones);
  void countInToggled(bool on);
  void metronomeToggled(bool on);
  void metronomeVolumeChanged(int position);
  void stepsChanged(const tindral::SpeedSteps& steps);
  void accompanimentChanged(int percent);

 private:
  void MakeSpeedControls(QWidget* window, int top);
  void MakeClickControls(QWidget* window, int top);
  void MakeKeys();
  void MakeTrainerControls(QWidget* window, int top);

  std::vector<QAction*> speedKeys_, clickKeys_;
};

}  // namespace tindral
