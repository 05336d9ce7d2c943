#include <QApplication>
#include "UntAbout.h"
#include "UntMain.h"
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TFmMain main;
  FmAbout = new TFmAbout(&main);
  main.show();
  return app.exec();
}
