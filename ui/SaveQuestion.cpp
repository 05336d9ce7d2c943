#include "SaveQuestion.h"

#include <QAbstractButton>

namespace tindral {

QMessageBox::StandardButton AskInMessageBox(QWidget* parent, const QString& caption,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::Question, caption, text, buttons, parent);
  if (buttons.testFlag(QMessageBox::Reset)) {
    for (const auto& [button, label] : {std::pair{QMessageBox::Save, u"保存我的"},
                                        std::pair{QMessageBox::Reset, u"重新载入"},
                                        std::pair{QMessageBox::Cancel, u"取消"}})
      if (QAbstractButton* shown = box.button(button)) shown->setText(QString::fromUtf16(label));
  }
  box.exec();
  return box.standardButton(box.clickedButton());
}

}  // namespace tindral
