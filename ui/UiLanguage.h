#pragma once

#include <QString>

class QCoreApplication;

namespace tindral {

// The language of the window, chosen in 语言 and kept from one start to the next in the user's
// settings (QSettings Tindral/Tindral, beside what WindowMemory keeps). Simplified Chinese, the
// language the window is written in, until the user chooses another, whatever the system's
// language. A choice takes effect at the next start.
enum class UiLanguage { SimplifiedChinese, TraditionalChinese, English };

inline constexpr UiLanguage kUiLanguages[] = {UiLanguage::SimplifiedChinese,
                                              UiLanguage::TraditionalChinese, UiLanguage::English};

UiLanguage ChosenLanguage();  // works before the QApplication exists
void KeepLanguage(UiLanguage language);

// The language's name in itself, as 语言 lists it: 简体中文, 繁體中文, English.
QString LanguageName(UiLanguage language);
// Its code in the settings and in the translation's file name: zh_CN, zh_TW, en.
QString LanguageCode(UiLanguage language);

// Before the QApplication exists, before any thread: Qt's locale (the file dialog's sizes and
// dates) speaks `language`, whatever the environment says (QtTranslation.h). English keeps an
// English environment's own locale.
void UseQtLocaleOf(UiLanguage language);

// Installs the window's translation into `language` (compiled in, :/i18n/tindral_CODE.qm; none
// for Simplified Chinese) and Qt's own for its dialogs. False when one of them is missing: the
// texts it would have translated stay as written.
bool InstallTranslations(QCoreApplication& app, UiLanguage language);

}  // namespace tindral
