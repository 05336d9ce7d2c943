/*
 * Draws the rows' scores as numbered notation into one SVG, PNG or PDF file. RenderSubcommand::Run
 * reads the options, provides a QGuiApplication if there is none and calls DrawRows, which can
 * also be called directly. DrawRows gathers the written scores, has Engrave lay them out at the
 * format's width, and paints the result into memory with PaintPicture or PaintPdf. The output file
 * is opened only once those bytes are complete, so a failure while reading or painting does not
 * touch it.
 */
#include "RenderCommand.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "Engraving.h"
#include "EngravingPainter.h"
#include "ExportError.h"
#include "ExportOptions.h"
#include "WrittenScore.h"
#include "OutputFile.h"
#include "PlayRules.h"
#include "ScoreFile.h"

namespace tindral {

namespace {

// The sizes named in this text repeat kScreenWidth and the A4 page set in DrawRows and PaintPdf;
// change them together.
constexpr const char* kRenderDetails =
    R"(Draws the scores in numbered notation, read exactly as the player reads them, for printing
and sharing: the key (1=...), the time signature when the bars agree, the tempo, then the
notes with their octave dots, underlines, dots, dashes and bar lines, in lines as wide as the
page. Likely mistakes, the findings of `tindral-cli check`, are outlined in red. Several rows
are drawn as the parts of one score, each named by its row, instrument and file. The volume
is accepted and not drawn. Needs no display.

The output's extension chooses the format:
  .svg  vector drawing, 800 pixels wide
  .png  picture, 800 pixels wide
  .pdf  A4 pages, the heading on the first
)";

constexpr const char* kRenderClosing =
    R"(Exit status: 0 written; 1 an input file is missing or unreadable, or the output cannot be
written (nothing is left behind); 2 wrong usage, also an output that is one of the inputs or
has none of the extensions above.

Example:
  tindral-cli render -o song.pdf melody.txt bass.txt
)";

enum class Format { Svg, Png, Pdf };

// Only a dot in the last path component counts: "out.d/song" has no format, while "Song.PDF" is a
// PDF. The cast to unsigned char is needed because tolower is undefined for negative values.
std::optional<Format> FormatOf(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "svg") return Format::Svg;
  if (ext == "png") return Format::Png;
  if (ext == "pdf") return Format::Pdf;
  return std::nullopt;
}

// Screen measures for SVG and PNG; points on A4 for PDF.
constexpr double kScreenWidth = 800;
constexpr double kScreenDigit = 18;
constexpr double kPdfMargin = 40;  // points
constexpr double kPdfDigit = 14;

QByteArray PaintPicture(const Engraving& e, Format format, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Rounded up so that a fraction of a pixel at the right or bottom edge is not cut off: a height
  // of 1234.2 becomes 1235.
  const QSize size(static_cast<int>(std::ceil(e.size.width())), static_cast<int>(std::ceil(e.size.height())));
  const QRectF all(QPointF(0, 0), e.size);
  if (format == Format::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    QPainter p(&svg);
    p.fillRect(all, Qt::white);
    PaintEngraving(p, e, all);
  } else {
    QImage image(size, QImage::Format_RGB32);
    // QImage reports a failed allocation or an impossible size as a null image. As bad_alloc it
    // reaches the handler in DrawRows that suggests another format.
    if (image.isNull()) throw std::bad_alloc();
    image.fill(Qt::white);
    {
      // The inner scope ends the painter before the image is saved.
      QPainter p(&image);
      PaintEngraving(p, e, all);
    }
    if (!image.save(&buffer, "PNG")) throw std::bad_alloc();
  }
  return bytes;
}

// A4 pages: the heading and as many systems as fit on the first, then system after system. A
// system taller than a page (many rows, or notes with many dots) gets a page of its own, scaled
// down to fit it.
QByteArray PaintPdf(const Engraving& e, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setTitle(title);
  pdf.setCreator(QStringLiteral("Tindral"));
  pdf.setResolution(72);  // one unit a point
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  const double pageHeight = QPageSize(QPageSize::A4).size(QPageSize::Point).height();
  const double bottom = pageHeight - kPdfMargin;
  QPainter p(&pdf);
  PaintEngraving(p, e, e.header);
  bool pageHasSomething = !e.headerGlyphs.empty();
  // The first page shares the engraving's coordinates, so the heading and the first system stay
  // where Engrave put them.
  double top = e.systems.empty() ? 0 : e.systems.front().box.top();  // on the page
  for (std::size_t s = 0; s < e.systems.size(); ++s) {
    const QRectF& box = e.systems[s].box;
    // A4 is 842 points high, which leaves 762 between the margins: a system 1524 high is drawn at
    // 0.5, one 300 high at its own size.
    const double scale = std::min(1.0, (bottom - kPdfMargin) / box.height());
    // Without the pageHasSomething test, an oversized first system with no heading above it would
    // leave a blank page in front.
    if (pageHasSomething && top + box.height() * scale > bottom) {
      pdf.newPage();
      top = kPdfMargin;
    }
    p.save();
    // The transforms apply to a point in reverse order: the system's top left corner moves to the
    // origin, is scaled there, then goes to the margin at `top`. Scaling about that corner keeps
    // shrunken systems aligned on the left.
    p.translate(e.style.margin, top);
    p.scale(scale, scale);
    p.translate(-e.style.margin, -box.top());
    PaintEngraving(p, e, box);
    p.restore();
    pageHasSomething = true;
    // The gap to the next system as the engraving has it.
    const double next = s + 1 < e.systems.size() ? e.systems[s + 1].box.top() : box.bottom();
    // Advances from top to top, gap included: with boxes starting at 100 and 180 and scale 1,
    // `top` grows by 80.
    top += (next - box.top()) * scale;
  }
  // Ending the painter completes the PDF in the buffer before `bytes` is returned.
  p.end();
  return bytes;
}

class RenderSubcommand : public Subcommand {
 public:
  RenderSubcommand()
      : Subcommand({"render",
                    "draw the rows in numbered notation to SVG, PNG or PDF",
                    kRenderDetails, kRenderClosing}) {}
  void Describe(CommandDescription& description) override {
    DescribeRowOptions(description, arguments_, "OUT.svg|.png|.pdf");
    DescribePracticeOptions(description, arguments_, false);
  }
  int Run(std::ostream& out, std::ostream& err) override;

 private:
  RowArguments arguments_;
};

}  // namespace

bool DrawsTo(const std::string& path) { return FormatOf(path).has_value(); }

void DrawRows(const RowSet& rows, const std::string& output, ExportProgress* progress,
              int transpose) {
  const std::optional<Format> format = FormatOf(output);
  if (!format) throw ExportError(output + ": the name must end in .svg, .png or .pdf");
  ReportProgress(progress, 0);
  std::vector<EngravingRow> parts;
  for (const Row& row : rows) {
    // Rows without a reading are left out, but the others keep their own index, so their numbering
    // may have gaps.
    if (!row.Reading()) continue;
    const WrittenScore* score = nullptr;
    try {
      score = &row.Reading()->Written();
    } catch (const std::bad_alloc&) {
      throw ExportError(row.FileName() + ": not enough memory to read this score");
    }
    // `score` points into the row's reading, so `rows` must stay alive until Engrave and the
    // painting are done.
    parts.push_back({score, row.Index(), QString::fromUtf8(row.InstrumentName()),
                     QString::fromStdString(row.ShortName()),
                     row.Index() == kPercussionRow ? 0 : transpose});
  }
  EngravingStyle style;
  if (parts.size() == 1) style.title = parts[0].fileName;
  if (*format == Format::Pdf) {
    style.width = QPageSize(QPageSize::A4).size(QPageSize::Point).width();
    style.margin = kPdfMargin;
    style.digitSize = kPdfDigit;
  } else {
    style.width = kScreenWidth;
    style.digitSize = kScreenDigit;
  }
  QByteArray bytes;
  try {
    const Engraving engraving = Engrave(parts, style);
    ReportProgress(progress, 0.5);
    bytes = *format == Format::Pdf ? PaintPdf(engraving, style.title)
                                   : PaintPicture(engraving, *format, style.title);
  } catch (const std::bad_alloc&) {
    throw ExportError(output + ": not enough memory to draw these scores" +
                      (*format == Format::Png ? " as one picture; try .pdf or .svg" : ""));
  }
  ReportProgress(progress, 0.9);
  OutputFile file(output);
  file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  file.Commit();
  // The output exists after Commit, so ExportCancelled could no longer promise that nothing was
  // written; this report goes to `progress` directly, not through ReportProgress.
  if (progress) progress->Report(1);
}

std::unique_ptr<Subcommand> MakeRenderCommand() { return std::make_unique<RenderSubcommand>(); }

int RenderCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeRenderCommand(), args, out, err);
}

std::string RenderHelp() { return SubcommandHelp(*MakeRenderCommand()); }

int RenderSubcommand::Run(std::ostream&, std::ostream& err) {
  ExportOptions options = ReadRowArguments(arguments_);
  options.warn = [&err](const std::string& w) { err << "tindral-cli render: " << w << "\n"; };
  // Checked before any score is loaded, and as a UsageError: the same check in DrawRows throws
  // ExportError, which would end in kExitFailed.
  const std::optional<Format> format = FormatOf(options.output);
  if (!format)
    throw UsageError("the output's name must end in .svg, .png or .pdf (it chooses the format), "
                     "not \"" + options.output + "\"");

  std::unique_ptr<QGuiApplication> app;
  if (!QGuiApplication::instance()) {
    // A score is drawn the same with or without a display; fonts come from fontconfig.
    static int argc = 3;
    // QGuiApplication keeps references to argc and argv for its whole life, hence static and
    // writable storage.
    static char name[] = "tindral-cli", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }

  try {
    DrawRows(LoadRows(options), options.output, nullptr, options.practice.transpose);
  } catch (const ExportError& e) {
    err << "tindral-cli render: " << e.what() << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace tindral
