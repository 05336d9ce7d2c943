#pragma once

#include <QPushButton>

// A row's browse button; knows its row.
class TBrowseBtn : public QPushButton {
 public:
  explicit TBrowseBtn(int i, QWidget* parent = nullptr) : QPushButton(parent), index(i) {}
  int index;  // row 0-15
};
