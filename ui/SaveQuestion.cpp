/*
 * Builds a modal question box, renames its buttons when Reset is among them, and blocks in exec
 * until the user answers.
 */
#include "SaveQuestion.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace tindral {

QMessageBox::StandardButton AskInMessageBox(QWidget* parent, const QString& caption,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::Question, caption, text, buttons, parent);
  if (buttons.testFlag(QMessageBox::Reset)) {
    // The macro only marks each label for translation; translate looks it up when the box is made,
    // so both must name the same context. A button not in `buttons` comes back null and is
    // skipped.
    for (const auto& [button, label] : {std::pair{QMessageBox::Save, QT_TRANSLATE_NOOP("SaveQuestion", "保存我的")},
                                        std::pair{QMessageBox::Reset, QT_TRANSLATE_NOOP("SaveQuestion", "重新载入")},
                                        std::pair{QMessageBox::Cancel, QT_TRANSLATE_NOOP("SaveQuestion", "取消")}})
      if (QAbstractButton* shown = box.button(button)) shown->setText(QCoreApplication::translate("SaveQuestion", label));
  }
  box.exec();
  return box.standardButton(box.clickedButton());
}

}  // namespace tindral
