#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <QString>
#include <QVariant>

// A row's score file name box; knows its row. Screen readers call it 乐谱1 ... 乐谱16, as its
// label reads.
class TMyEdit : public QLineEdit {
 public:
  explicit TMyEdit(int i, QWidget* parent = nullptr) : QLineEdit(parent), index(i) {
    setAccessibleName(QCoreApplication::translate("TMyEdit", "乐谱%1").arg(i + 1));
  }
  int index;  // row 0-15

  // Why Play does not read the named file (in Chinese), or "" when it does: a red outline and
  // the reason as the box's tooltip; also the property "fileProblem".
  void SetFileProblem(const QString& why) {
    if (why == FileProblem()) return;
    setProperty("fileProblem", why);
    setToolTip(why);
    setStyleSheet(why.isEmpty() ? QString() : QStringLiteral("QLineEdit { border: 2px solid #d32f2f; }"));
  }
  QString FileProblem() const { return property("fileProblem").toString(); }
};
