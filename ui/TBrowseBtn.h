#pragma once

#include <QPushButton>

// A row's browse button; knows its row.
class TBrowseBtn : public QPushButton {
 public:
  explicit TBrowseBtn(int i) : index(i) {}
  int index;  // row 0-15
};
