#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tindral {

// Asks `text` with `buttons` in a message box over `parent` and returns the button chosen (the
// window's and the editors' questions, unless a test answers them). Asked before saving over a
// file that changed since it was read (the buttons hold Reset), Save reads 保存我的, Reset
// 重新载入 and Cancel 取消.
QMessageBox::StandardButton AskInMessageBox(QWidget* parent, const QString& caption,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons);

}  // namespace tindral
