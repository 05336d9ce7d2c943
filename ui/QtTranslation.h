#pragma once

class QCoreApplication;

namespace tindral {

// Makes Qt's own texts (the file dialog, the buttons of message boxes, the edit boxes' menus)
// Chinese like the rest of the window, whatever the system's language: loads Qt's Simplified
// Chinese translation from where Qt's translations are installed. Returns false, and Qt stays
// English, when it is not installed.
bool LoadQtChineseTranslation(QCoreApplication& app);

}  // namespace tindral
