#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <cstdio>

#include "QtTranslation.h"
#include "QuietAudioLibraries.h"
#include "UntAbout.h"
#include "UntMain.h"

// Start-up: the application, the main window (its creation builds the rows and opens the MIDI
// output) with the rows filled from the arguments, the help window hidden, then the event loop
// until the main window closes. Arguments: score files, one per row ("-" skips a row); the
// program reads no settings.
int main(int argc, char** argv) {
  tindral::QuietAudioLibraries();  // sets the environment: before any thread starts
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tindral"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tindral-32.png")));
  // Lets desktops match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tindral.Tindral"));
  tindral::LoadQtChineseTranslation(app);

  TFmMain mainWindow;
  // tindral FILE...: the rows in order, as the file manager or the command line gives them.
  QStringList files = QApplication::arguments();
  files.removeFirst();
  if (const int leftOut = mainWindow.OpenFiles(files); leftOut > 0) {
    std::fprintf(stderr, "tindral: only 16 rows: the last %d file%s left out\n", leftOut,
                 leftOut == 1 ? " is" : "s are");
  }
  FmAbout = new TFmAbout(&mainWindow);
  mainWindow.show();
  return app.exec();
}
