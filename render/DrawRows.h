#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ExportProgress.h"
#include "OutputFile.h"
#include "Row.h"

class QPagedPaintDevice;

namespace tindral {

// The paper of the pages drawn: PDF and printed pages are of its size, SVG and PNG pages of
// its shape.
enum class Paper { A4, A5, Letter };

// Its name on the command line ("a4", "a5", "letter", any case); none for another name.
std::optional<Paper> PaperNamed(std::string_view name);

struct PageSetup {
  Paper paper = Paper::A4;
  // PNG only: 0 draws pages of the screen's measures (800 pixels wide on A4, the score as tall
  // as it is when it fits on one); N draws each page as the PDF has it, whole, at N pixels per
  // inch (300: 2480 x 3508 on A4), and says so in the file.
  int dpi = 0;
};

// The most pixels per inch a PNG is drawn at.
inline constexpr int kMostDpi = 1200;

// Whether `path`'s extension names a format DrawRows writes.
bool DrawsTo(const std::string& path);

// Draws the rows that have a reading to `output`, SVG, PNG or PDF by its extension, in full or
// not at all; the key of every row but the percussion row `transpose` semitones moved. SVG and
// PNG come in pages of A4's shape like the PDF: a score of several pages is written as
// NAME-1.png, NAME-2.png, ... (no NAME.png), one of one page as `output`; with `oneImage`, as
// one picture, refused (ExportError) beyond 32767 pixels. `page`: the paper, and PNG's pixels
// per inch. No file it writes may be one of the
// rows' scores (RequireNoInputWritten: each page's name is checked once it is known). Each is
// an OutputFile that `accepts` what it says. Needs a QGuiApplication; any thread may call it.
// Throws ExportError, and ExportCancelled (nothing written) once `progress` is cancelled.
void DrawRows(const RowSet& rows, const std::string& output, ExportProgress* progress = nullptr,
              int transpose = 0, bool oneImage = false,
              OutputFile::Accepts accepts = OutputFile::Accepts::kAnything, const PageSetup& page = {});

// The formats DrawRows writes by their extensions ("svg", "png", "pdf", any case): whether
// `format` is one.
bool DrawsFormat(std::string_view format);

// DrawRows in `format` (one DrawsFormat takes) whatever the output's name says, for outputs
// whose name names no format: standard output ("-"), a device, a FIFO. To such a stream,
// written as it goes and never by page names, SVG and PNG are one picture, as with
// `oneImage`. Throws as DrawRows.
void DrawRowsAs(std::string_view format, const RowSet& rows, const std::string& output,
                ExportProgress* progress = nullptr, int transpose = 0, bool oneImage = false,
                OutputFile::Accepts accepts = OutputFile::Accepts::kAnything, const PageSetup& page = {});

// Draws the rows that have a reading on `device`'s pages as the PDF has them, at its page
// size and resolution, the first on the page begun: for a printer (set to its full page, so
// that the origin is the paper's corner) or its preview. Needs a QGuiApplication; the thread
// that owns the device. Throws ExportError.
void DrawRowsOnPages(const RowSet& rows, QPagedPaintDevice& device, int transpose = 0);

}  // namespace tindral
