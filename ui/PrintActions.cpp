/*
 * The menu entries only emit printWanted with the preview flag; Print later takes rows already
 * read, and reports an empty set or a failure through the prompts.
 */
#include "PrintActions.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

#include "SoundEngine.h"

namespace tindral {

PrintActions::PrintActions(const WindowPrompts& prompts, QWidget* window)
    : QObject(window), prompts_(prompts), window_(window) {}

void PrintActions::AddTo(QMenu* file) {
  QAction* print = file->addAction(QCoreApplication::translate("PrintActions", "打印(&P)…"), QKeySequence::Print, this,
                                   [this] { emit printWanted(false); });
  print->setObjectName(QStringLiteral("ActionPrint"));
  QAction* preview = file->addAction(QCoreApplication::translate("PrintActions", "打印预览(&V)…"), this, [this] { emit printWanted(true); });
  preview->setObjectName(QStringLiteral("ActionPrintPreview"));
}

bool PrintActions::Print(const RowSet& rows, const Practice& practice, bool preview) {
  bool any = false;
  // One row with a reading is enough to go on; rows without one don't stop the print.
  for (const Row& row : rows) any = any || row.Reading();
  if (!any) {
    prompts_.notice(kWindowTitle, QCoreApplication::translate("PrintActions", "没有可打印的乐谱：请先为一行选择乐谱文件。"));
    return false;
  }
  // Only a non-empty text counts as failure and reaches the error box. choose_ stays empty unless
  // SetPrinterChooser was called.
  const QString failure = Engine().printRows(rows, practice.transpose, window_, preview, choose_);
  if (!failure.isEmpty()) {
    prompts_.error(kWindowTitle, failure);
    return false;
  }
  return true;
}

}  // namespace tindral
