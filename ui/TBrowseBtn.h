#pragma once

#include <QCoreApplication>
#include <QPushButton>
#include <QString>

// A row's browse button; knows its row, and says it to screen readers (浏览乐谱1 ...), where
// sixteen buttons read 浏览... alike.
class TBrowseBtn : public QPushButton {
 public:
  explicit TBrowseBtn(int i, QWidget* parent = nullptr) : QPushButton(parent), index(i) {
    setAccessibleName(QCoreApplication::translate("TBrowseBtn", "浏览乐谱%1").arg(i + 1));
  }
  int index;  // row 0-15
};
