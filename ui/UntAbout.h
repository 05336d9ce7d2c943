#pragma once

#include <QWidget>

// The help window: made once, hidden, at start-up; opened from the main window's piano picture.
class TFmAbout : public QWidget {
  Q_OBJECT

 public:
  explicit TFmAbout(QWidget* mainWindow);
};

// The one help window, made at start-up.
extern TFmAbout* FmAbout;
