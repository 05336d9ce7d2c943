#include "UntAbout.h"

TFmAbout* FmAbout = nullptr;

TFmAbout::TFmAbout(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
  setWindowTitle(QStringLiteral("帮助"));
  resize(585, 392);
}
