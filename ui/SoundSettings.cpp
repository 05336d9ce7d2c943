/*
 * Keeps the sound choice in QSettings under four keys and words what the status line says of the
 * output. Load and Keep convert between the byte strings of OutputChoice and the stored QString
 * values, so a change to a conversion in one needs its reverse in the other.
 */
#include "SoundSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <algorithm>

namespace tindral {

namespace {

// QSettings cannot be copied; returning it by value works because C++17 builds it directly in the
// caller's variable.
QSettings Settings() { return QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")); }

const QString kSoundFontKey = QStringLiteral("sound/soundFont");
const QString kPortApiKey = QStringLiteral("sound/midiApi");
const QString kPortKey = QStringLiteral("sound/midiPort");
const QString kLatencyKey = QStringLiteral("sound/latencyMs");

QString Decoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

}  // namespace

OutputChoice SoundSettings::Load() {
  const QSettings settings = Settings();
  OutputChoice choice;
  // The SoundFont as the file system's bytes; the port names as UTF-8, as RtMidi gives them.
  choice.soundFont = QFile::encodeName(settings.value(kSoundFontKey).toString()).toStdString();
  choice.port.api = settings.value(kPortApiKey).toString().toStdString();
  choice.port.name = settings.value(kPortKey).toString().toStdString();
  // An API without a port name is no port; clearing it gives the built-in synthesizer a single
  // form.
  if (choice.port.name.empty()) choice.port.api.clear();
  // A missing or non-numeric entry reads as 0, the default latency, and a stored -5 becomes 0 as
  // well.
  choice.latencyMs = std::max(0, settings.value(kLatencyKey).toInt());
  return choice;
}

void SoundSettings::Keep(const OutputChoice& choice) {
  QSettings settings = Settings();
  settings.setValue(kSoundFontKey, Decoded(choice.soundFont));
  settings.setValue(kPortApiKey, QString::fromStdString(choice.port.api));
  settings.setValue(kPortKey, QString::fromStdString(choice.port.name));
  settings.setValue(kLatencyKey, choice.latencyMs);
}

QString PortText(const SystemMidiPort& port) {
  return QCoreApplication::translate("SoundSettings", "“%1”（%2）").arg(QString::fromStdString(port.name), QString::fromStdString(port.api));
}

// What plays is looked at first, then what was wanted. With port A chosen and port B in use, the
// text names both, A as the one that could not be opened. Without a port in use, an empty
// soundFont means nothing plays.
QString OutputInUseText(const OutputChoice& chosen, const SystemMidiPort& port,
                        const std::string& soundFont) {
  if (!port.name.empty()) {
    const QString inUse = QCoreApplication::translate("SoundSettings", "声音输出：MIDI 端口 %1").arg(PortText(port));
    if (chosen.port == port) return inUse + QCoreApplication::translate("SoundSettings", "。");
    if (chosen.port.name.empty()) return QCoreApplication::translate("SoundSettings", "内置合成器无法发声，") + inUse + QCoreApplication::translate("SoundSettings", "。");
    return QCoreApplication::translate("SoundSettings", "无法打开所选的 MIDI 端口 %1，").arg(PortText(chosen.port)) + inUse +
           QCoreApplication::translate("SoundSettings", "。");
  }
  if (soundFont.empty()) return {};
  if (!chosen.port.name.empty()) {
    return QCoreApplication::translate("SoundSettings", "无法打开所选的 MIDI 端口 %1：改用内置合成器。请在“设置”中另选输出。")
        .arg(PortText(chosen.port));
  }
  if (!chosen.soundFont.empty() && chosen.soundFont != soundFont) {
    return QCoreApplication::translate("SoundSettings", "无法载入所选的音色库 %1：改用 %2。")
        .arg(Decoded(chosen.soundFont), Decoded(soundFont));
  }
  return {};
}

}  // namespace tindral
