#pragma once

class QCoreApplication;
class QString;

namespace tindral {

// Makes Qt's own texts (the file dialog, the buttons of message boxes, the edit boxes' menus)
// Chinese like the rest of the window, whatever the system's language: loads Qt's Simplified
// Chinese translation from where Qt's translations are installed, with the few texts of the
// file dialog that it lacks ("Folder"). Returns false, and Qt's own texts stay English, when the
// translation is not installed.
bool LoadQtChineseTranslation(QCoreApplication& app);
// The same for Qt's translation into `language` (zh_CN or zh_TW, as Qt names its files).
bool LoadQtTranslation(QCoreApplication& app, const QString& language);

// Before the QApplication exists, before any thread: Qt takes Chinese (China) as the system's
// locale, whatever the environment says, so that the file dialog's sizes ("123 字节"), dates
// and file types read as Chinese too (Qt reads the environment for it once). The C library's
// locale, which the QApplication then sets from the environment, stays the user's.
void UseChineseQtLocale();
// The same for the locale `name` (zh_TW.UTF-8, en_US.UTF-8 ...).
void UseQtLocale(const char* name);

}  // namespace tindral
