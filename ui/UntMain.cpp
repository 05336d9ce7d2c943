#include "UntMain.h"
TFmMain::TFmMain(QWidget* parent) : QWidget(parent) { setWindowTitle("Tindral"); resize(890, 535); }
