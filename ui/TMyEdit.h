#pragma once

#include <QLineEdit>

// A row's score file name box; knows its row.
class TMyEdit : public QLineEdit {
 public:
  explicit TMyEdit(int i) : index(i) {}
  int index;  // row 0-15
};
