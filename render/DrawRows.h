#pragma once

#include <string>

#include "ExportProgress.h"
#include "OutputFile.h"
#include "Row.h"

namespace tindral {

// Whether `path`'s extension names a format DrawRows writes.
bool DrawsTo(const std::string& path);

// Draws the rows that have a reading to `output`, SVG, PNG or PDF by its extension, in full or
// not at all; the key of every row but the percussion row `transpose` semitones moved. SVG and
// PNG come in pages of A4's shape like the PDF: a score of several pages is written as
// NAME-1.png, NAME-2.png, ... (no NAME.png), one of one page as `output`; with `oneImage`, as
// one picture, refused (ExportError) beyond 32767 pixels. No file it writes may be one of the
// rows' scores (RequireNoInputWritten: each page's name is checked once it is known). Each is
// an OutputFile that `accepts` what it says. Needs a QGuiApplication; any thread may call it.
// Throws ExportError, and ExportCancelled (nothing written) once `progress` is cancelled.
void DrawRows(const RowSet& rows, const std::string& output, ExportProgress* progress = nullptr,
              int transpose = 0, bool oneImage = false,
              OutputFile::Accepts accepts = OutputFile::Accepts::kAnything);

}  // namespace tindral
