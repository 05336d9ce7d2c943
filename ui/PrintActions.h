#pragma once

#include <QObject>

#include "PlayRules.h"
#include "Row.h"
#include "RowsPrint.h"
#include "WindowPrompts.h"

class QMenu;
class QWidget;

namespace tindral {

// 文件 ▸ 打印… (Ctrl+P) and 打印预览…: the rows printed as the PDF export draws them, through
// the system's print dialog or a preview to print from. The menu's entries only ask
// (printWanted); the window reads the rows first and hands them over (Print). On the
// user-interface thread.
class PrintActions : public QObject {
  Q_OBJECT

 public:
  // `prompts` must outlive the actions; dialogs open over `window`.
  PrintActions(const WindowPrompts& prompts, QWidget* window);

  void AddTo(QMenu* file);  // 打印(&P)… Ctrl+P and 打印预览(&V)…
  // Tests set the printer up here instead of the print dialog (see PrinterChooser).
  void SetPrinterChooser(PrinterChooser choose) { choose_ = std::move(choose); }

  // Prints `rows` (as read) in the key `practice` moves them to, after the dialog (or in the
  // preview); false when there was nothing to print, the user cancelled is not a failure.
  // What went wrong: the error box.
  bool Print(const RowSet& rows, const Practice& practice, bool preview);

 signals:
  void printWanted(bool preview);

 private:
  const WindowPrompts& prompts_;
  QWidget* window_;
  PrinterChooser choose_;
};

}  // namespace tindral
