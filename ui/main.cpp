#include <QApplication>
#include <QIcon>

#include "QtTranslation.h"
#include "QuietAudioLibraries.h"
#include "UntAbout.h"
#include "UntMain.h"

// Start-up: the application, the main window (its creation builds the rows and opens the MIDI
// output), the help window hidden, then the event loop until the main window closes.
// The program takes no arguments of its own and reads no settings.
int main(int argc, char** argv) {
  tindral::QuietAudioLibraries();  // sets the environment: before any thread starts
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tindral"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tindral-32.png")));
  // Lets desktops match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tindral.Tindral"));
  tindral::LoadQtChineseTranslation(app);

  TFmMain mainWindow;
  FmAbout = new TFmAbout(&mainWindow);
  mainWindow.show();
  return app.exec();
}
