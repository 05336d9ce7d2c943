#pragma once

#include <QString>
#include <functional>

#include "Row.h"

class QPrinter;
class QWidget;

namespace tindral {

// How 打印… asks: with the system's print dialog (none given), or for a test, a function that
// sets the printer up itself and says whether to print.
using PrinterChooser = std::function<bool(QPrinter& printer)>;

// Prints the rows that have a reading as the PDF export draws them, `transpose` semitones
// moved (not the percussion row), on A4 unless the printer's dialog chooses other paper: the
// system's print dialog over `parent` (or `choose`), or with `preview` a preview to look through
// and print from. On the user-interface thread. What went wrong, for the user (empty when
// printed or cancelled). Part of the engine: the window calls it through Engine().printRows,
// so that the print libraries load only at the first print.
QString PrintRows(const RowSet& rows, int transpose, QWidget* parent, bool preview,
                  const PrinterChooser& choose);

// The same on `printer` as it is set up, without asking; throws ExportError.
void PrintRowsOn(const RowSet& rows, int transpose, QPrinter& printer);

}  // namespace tindral
