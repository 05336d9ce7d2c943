/*
 * Turns the language choice into a saved setting, a locale for Qt and installed translators.
 * LanguageCode ties these together: KeepLanguage stores its code, ChosenLanguage matches the
 * stored text back against it, and InstallTranslations builds the resource name from it. Changing
 * a code therefore loses choices already saved and needs a .qm file renamed to match.
 */
#include "UiLanguage.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTranslator>

#include "QtTranslation.h"

namespace tindral {

namespace {

const QString kLanguageKey = QStringLiteral("window/language");

QSettings Settings() { return QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")); }

// The language the environment asks of messages, as the C library reads it.
QByteArray EnvironmentLanguage() {
  // The first non-empty variable wins: with LC_ALL empty and LANG=en_GB.UTF-8, the result is
  // en_GB.UTF-8.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const QByteArray value = qgetenv(name); !value.isEmpty()) return value;
  return {};
}

}  // namespace

UiLanguage ChosenLanguage() {
  const QString code = Settings().value(kLanguageKey).toString();
  for (const UiLanguage language : kUiLanguages)
    if (LanguageCode(language) == code) return language;
  // Reached when nothing is stored yet or the stored code matches no language.
  return UiLanguage::SimplifiedChinese;
}

void KeepLanguage(UiLanguage language) { Settings().setValue(kLanguageKey, LanguageCode(language)); }

QString LanguageName(UiLanguage language) {
  switch (language) {
    case UiLanguage::TraditionalChinese: return QStringLiteral("繁體中文");
    case UiLanguage::English: return QStringLiteral("English");
    case UiLanguage::SimplifiedChinese: break;
  }
  return QStringLiteral("简体中文");
}

QString LanguageCode(UiLanguage language) {
  switch (language) {
    case UiLanguage::TraditionalChinese: return QStringLiteral("zh_TW");
    case UiLanguage::English: return QStringLiteral("en");
    case UiLanguage::SimplifiedChinese: break;
  }
  return QStringLiteral("zh_CN");
}

void UseQtLocaleOf(UiLanguage language) {
  switch (language) {
    case UiLanguage::SimplifiedChinese: UseQtLocale("zh_CN.UTF-8"); return;
    case UiLanguage::TraditionalChinese: UseQtLocale("zh_TW.UTF-8"); return;
    case UiLanguage::English:
      // en_GB.UTF-8 stays as it is; C, zh_CN.UTF-8 or no setting gives en_US.UTF-8.
      if (!EnvironmentLanguage().startsWith("en")) UseQtLocale("en_US.UTF-8");
      return;
  }
}

bool InstallTranslations(QCoreApplication& app, UiLanguage language) {
  if (language == UiLanguage::SimplifiedChinese) return LoadQtChineseTranslation(app);
  auto* own = new QTranslator(&app);
  const bool loaded = own->load(QStringLiteral(":/i18n/tindral_%1.qm").arg(LanguageCode(language)));
  if (loaded)
    QCoreApplication::installTranslator(own);
  else
    delete own;
  // Qt's own dialogs speak English without a translation.
  if (language == UiLanguage::English) return loaded;
  // The load stands before loaded, so Qt's dialogs are translated even when the window's own file
  // is missing.
  return LoadQtTranslation(app, QStringLiteral("zh_TW")) && loaded;
}

}  // namespace tindral
