#pragma once
#include <QWidget>
// Placeholder until the main window lands.
class TFmMain : public QWidget {
  Q_OBJECT
 public:
  explicit TFmMain(QWidget* parent = nullptr);
};
