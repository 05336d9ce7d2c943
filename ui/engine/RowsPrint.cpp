// PrintRows, alone in its file: it is what links Qt's print support (and through its plugin
// CUPS), which the program loads only at its first print.
#include "RowsPrint.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "DrawRows.h"
#include "ExportError.h"

namespace tindral {

namespace {

// What a failed print says, in the window's words.
QString Failure(const QPrinter& printer, const char* why) {
  const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
  return QCoreApplication::translate("RowsPrint", "无法打印%1：%2")
      .arg(where.isEmpty() ? QString() : QStringLiteral(" ") + where, QString::fromUtf8(why));
}

}  // namespace

void PrintRowsOn(const RowSet& rows, int transpose, QPrinter& printer) {
  // The score places itself on the whole sheet, with margins of its own, as the PDF does.
  printer.setFullPage(true);
  DrawRowsOnPages(rows, printer, transpose);
}

QString PrintRows(const RowSet& rows, int transpose, QWidget* parent, bool preview,
                  const PrinterChooser& choose) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setDocName(QStringLiteral("Tindral"));
  QString failure;
  const auto print = [&](QPrinter& on) {
    try {
      PrintRowsOn(rows, transpose, on);
    } catch (const ExportError& e) {
      failure = Failure(on, e.what());
    }
  };
  if (preview) {
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QCoreApplication::translate("RowsPrint", "打印预览"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* on) { print(*on); });
    dialog.exec();
    return failure;
  }
  if (choose) {
    if (!choose(printer)) return {};
  } else {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QCoreApplication::translate("RowsPrint", "打印"));
    if (dialog.exec() != QDialog::Accepted) return {};
  }
  print(printer);
  return failure;
}

}  // namespace tindral
