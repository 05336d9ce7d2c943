/*
 * Joins up to three texts (the window's note, the output in use and why there is no sound) into
 * one label and its tooltip. Each setter stores its part and calls Update, which rebuilds the
 * whole line. Update leaves showing and hiding to the receiver of shownChanged, which it emits
 * when text and visibility disagree.
 */
#include "StatusLine.h"

#include <QColor>
#include <QCoreApplication>
#include <QPalette>
#include <QStringList>
#include <QTimer>

namespace tindral {

namespace {

// What the status line says for each way of having no sound; empty while there is sound.
QString OutputStatusText(OutputStatus status) {
  switch (status) {
    case OutputStatus::kSounding:
      return {};
    case OutputStatus::kNoSoundServer:
      return QCoreApplication::translate("StatusLine", "没有声音输出：找不到声音服务器 (PulseAudio)。"
                            "请启动声音服务器，Tindral 会自动重新连接。");
    case OutputStatus::kServerLost:
      return QCoreApplication::translate("StatusLine", "没有声音输出：声音服务器 (PulseAudio) 已断开，正在重新连接。"
                            "请检查声音服务器是否在运行。");
    case OutputStatus::kNoMidiPort:
      return QCoreApplication::translate("StatusLine", "没有声音输出：内置合成器无法发声，也找不到 MIDI 输出端口。"
                            "请启动声音服务器或连接 MIDI 设备，然后重新启动 Tindral。");
    case OutputStatus::kNoSoundFont:
      return QCoreApplication::translate("StatusLine", "没有声音输出：找不到 General MIDI 音色库 (SoundFont)，也找不到 MIDI 输出端口。"
                            "请安装 fluid-soundfont-gm，然后重新启动 Tindral。");
  }
  return {};
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("StatusLine"));
  setContentsMargins(24, 0, 24, 0);
  setAutoFillBackground(true);
  QPalette colors = palette();
  colors.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xc8));
  colors.setColor(QPalette::WindowText, QColor(0x70, 0x20, 0x00));
  setPalette(colors);
  // Hidden explicitly, or showing the parent would show the empty line too.
  hide();
  noteTimer_ = new QTimer(this);
  noteTimer_->setObjectName(QStringLiteral("NoteTimer"));
  noteTimer_->setSingleShot(true);
  noteTimer_->setInterval(kNoteMs);
  connect(noteTimer_, &QTimer::timeout, this, [this] { ShowNote({}, {}); });
}

void StatusLine::ShowNote(const QString& text, const QString& details) {
  // The same note again changes nothing and does not restart the timer.
  if (text == note_ && details == noteDetails_) return;
  note_ = text;
  noteDetails_ = details;
  // start() on a running timer begins anew, so a new note gets the full kNoteMs even when it
  // follows an older one.
  if (!text.isEmpty()) noteTimer_->start();
  Update();
}

void StatusLine::ShowOutput(OutputStatus status) {
  output_ = OutputStatusText(status);
  Update();
}

void StatusLine::ShowOutputInUse(const QString& text) {
  inUse_ = text;
  Update();
}

void StatusLine::Update() {
  QStringList texts, tips;
  if (!note_.isEmpty()) {
    texts << note_;
    tips << (noteDetails_.isEmpty() ? note_ : noteDetails_);
  }
  if (!inUse_.isEmpty()) texts << inUse_, tips << inUse_;
  if (!output_.isEmpty()) texts << output_, tips << output_;
  const QString text = texts.join(QCoreApplication::translate("StatusLine", "　"));
  setText(text);
  setToolTip(tips.join(QLatin1Char('\n')));
  // isHidden, unlike isVisible, does not depend on the window being shown. Text in a hidden line
  // gives false != true and emits true; an empty line already hidden gives true != true and emits
  // nothing.
  if (text.isEmpty() != isHidden()) emit shownChanged(!text.isEmpty());
}

}  // namespace tindral
