#include <QApplication>

#include "UntAbout.h"
#include "UntMain.h"

// Start-up: the application, the main window (its creation builds the rows and opens the MIDI
// output), the help window hidden, then the event loop until the main window closes.
// The program takes no arguments of its own and reads no settings.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tindral"));

  TFmMain mainWindow;
  FmAbout = new TFmAbout(&mainWindow);
  mainWindow.show();
  return app.exec();
}
