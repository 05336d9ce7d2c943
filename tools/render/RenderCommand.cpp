#include "RenderCommand.h"

#include <CLI/CLI.hpp>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <cmath>
#include <functional>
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
SVG and PNG are paged like the PDF, in pages of A4's shape (800 x 1131 pixels): a score that
takes several is written as one file a page, OUT-1.png, OUT-2.png, ... (and no OUT.png); one
that fits on one is OUT.png, as tall as the score. --one-image writes the whole score as one
picture instead, up to 32767 pixels tall.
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
// SVG and PNG pages have A4's shape; --one-image at most this tall (what image viewers and
// Qt's own painting take).
constexpr double kScreenPageHeight = kScreenWidth * 297 / 210;
constexpr int kMaxImageHeight = 32767;

// Where a system goes when the score is cut into pages `pageHeight` tall with `margin` above
// and below: the heading and as many systems as fit on the first, then system after system. A
// system taller than a page gets a page of its own, scaled down to fit it.
struct PlacedSystem {
  std::size_t system;
  std::size_t page;  // from 0
  double top;        // on its page
  double scale;      // 1, or less for a system taller than a page
};

std::vector<PlacedSystem> PlaceOnPages(const Engraving& e, double pageHeight, double margin) {
  std::vector<PlacedSystem> placed;
  const double bottom = pageHeight - margin;
  bool pageHasSomething = !e.headerGlyphs.empty();
  std::size_t page = 0;
  double top = e.systems.empty() ? 0 : e.systems.front().box.top();  // on the page
  for (std::size_t s = 0; s < e.systems.size(); ++s) {
    const QRectF& box = e.systems[s].box;
    const double scale = std::min(1.0, (bottom - margin) / box.height());
    if (pageHasSomething && top + box.height() * scale > bottom) {
      ++page;
      top = margin;
    }
    placed.push_back({s, page, top, scale});
    pageHasSomething = true;
    // The gap to the next system as the engraving has it.
    const double next = s + 1 < e.systems.size() ? e.systems[s + 1].box.top() : box.bottom();
    top += (next - box.top()) * scale;
  }
  return placed;
}

// Paints one page: the heading on the first, and the systems placed on it.
void PaintPage(QPainter& p, const Engraving& e, std::span<const PlacedSystem> placed, std::size_t page) {
  if (page == 0) PaintEngraving(p, e, e.header);
  for (const PlacedSystem& s : placed) {
    if (s.page != page) continue;
    const QRectF& box = e.systems[s.system].box;
    p.save();
    p.translate(e.style.margin, s.top);
    p.scale(s.scale, s.scale);
    p.translate(-e.style.margin, -box.top());
    PaintEngraving(p, e, box);
    p.restore();
  }
}

// An SVG or PNG picture `size` large, painted by `paint` on white.
QByteArray PaintPicture(QSize size, Format format, const QString& title,
                        const std::function<void(QPainter&)>& paint) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QRectF all(QPointF(0, 0), QSizeF(size));
  if (format == Format::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    QPainter p(&svg);
    p.fillRect(all, Qt::white);
    paint(p);
  } else {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(Qt::white);
    {
      QPainter p(&image);
      paint(p);
    }
    if (!image.save(&buffer, "PNG")) throw std::bad_alloc();
  }
  return bytes;
}

QSize PictureSize(const Engraving& e) {
  return QSize(static_cast<int>(std::ceil(e.size.width())), static_cast<int>(std::ceil(e.size.height())));
}

// The score as one picture, as tall as it is.
QByteArray PaintWhole(const Engraving& e, Format format, const QString& title) {
  const QRectF all(QPointF(0, 0), e.size);
  return PaintPicture(PictureSize(e), format, title, [&](QPainter& p) { PaintEngraving(p, e, all); });
}

// The score in pages of A4's shape, one picture each; one page as tall as the score when it
// fits on one. The pages are painted and compressed on threads of their own, one per processor
// (QPainter on a QImage or an SVG generator may run on any thread; the engraving is only read);
// the calling thread reports progress from `from` to `to` as they are done, and once the
// progress is cancelled the threads stop after the page they are on.
std::vector<QByteArray> PaintPages(const Engraving& e, Format format, const QString& title,
                                   ExportProgress* progress, double from, double to) {
  const std::vector<PlacedSystem> placed = PlaceOnPages(e, kScreenPageHeight, e.style.margin);
  const std::size_t pages = placed.empty() ? 1 : placed.back().page + 1;
  if (pages == 1) return {PaintWhole(e, format, title)};
  const QSize size(static_cast<int>(std::ceil(e.size.width())), static_cast<int>(kScreenPageHeight));
  std::vector<QByteArray> out(pages);
  std::mutex mutex;  // guards done, failure
  std::condition_variable pageDone;
  std::size_t done = 0;
  std::exception_ptr failure;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  const auto work = [&] {
    for (std::size_t page; !stop.load() && (page = next.fetch_add(1)) < pages;) {
      try {
        out[page] = PaintPicture(size, format, title, [&](QPainter& p) { PaintPage(p, e, placed, page); });
      } catch (...) {
        const std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stop.store(true);
      }
      const std::lock_guard lock(mutex);
      ++done;
      pageDone.notify_one();
    }
  };
  const std::size_t count = std::min<std::size_t>(pages, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < count; ++t) threads.emplace_back(work);
  const auto join = [&] {
    stop.store(true);
    for (std::thread& t : threads) t.join();
  };
  try {
    std::unique_lock lock(mutex);
    while (done < pages && !failure) {
      const std::size_t now = done;
      lock.unlock();
      ReportProgress(progress, from + (to - from) * static_cast<double>(now) / static_cast<double>(pages));
      lock.lock();
      pageDone.wait(lock, [&] { return done != now || failure; });
    }
  } catch (...) {  // cancelled
    join();
    throw;
  }
  join();
  if (failure) std::rethrow_exception(failure);
  return out;
}

// NAME.EXT as page `page` (from 1): NAME-PAGE.EXT.
std::string PageName(const std::string& output, std::size_t page) {
  const auto dot = output.rfind('.');
  return output.substr(0, dot) + "-" + std::to_string(page) + output.substr(dot);
}

// A4 pages (PlaceOnPages).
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
  const std::vector<PlacedSystem> placed = PlaceOnPages(e, pageHeight, kPdfMargin);
  const std::size_t pages = placed.empty() ? 1 : placed.back().page + 1;
  QPainter p(&pdf);
  for (std::size_t page = 0; page < pages; ++page) {
    if (page > 0) pdf.newPage();
    PaintPage(p, e, placed, page);
  }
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
    description.app.add_flag("--one-image", oneImage_,
                             "SVG and PNG: the whole score as one picture (at most 32767 pixels "
                             "tall) rather than one file a page");
  }
  int Run(std::ostream& out, std::ostream& err) override;

 private:
  RowArguments arguments_;
  bool oneImage_ = false;
};

}  // namespace

bool DrawsTo(const std::string& path) { return FormatOf(path).has_value(); }

void DrawRows(const RowSet& rows, const std::string& output, ExportProgress* progress,
              int transpose, bool oneImage, OutputFile::Accepts accepts) {
  const std::optional<Format> format = FormatOf(output);
  if (!format) throw ExportError(output + ": the name must end in .svg, .png or .pdf");
  ReportProgress(progress, 0);
  std::vector<EngravingRow> parts;
  for (const Row& row : rows) {
    if (!row.Reading()) continue;
    const WrittenScore* score = nullptr;
    try {
      score = &row.Reading()->Written();
    } catch (const std::bad_alloc&) {
      throw ExportError(row.FileName() + ": not enough memory to read this score");
    }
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
  std::vector<QByteArray> pages;
  try {
    const Engraving engraving = Engrave(parts, style);
    ReportProgress(progress, 0.5);
    if (*format == Format::Pdf) {
      pages.push_back(PaintPdf(engraving, style.title));
    } else if (oneImage) {
      const int height = PictureSize(engraving).height();
      if (height > kMaxImageHeight)
        throw ExportError(output + ": as one picture these scores would be " + std::to_string(height) +
                          " pixels tall, more than the " + std::to_string(kMaxImageHeight) +
                          " a picture may be; leave out --one-image to draw them in pages");
      pages.push_back(PaintWhole(engraving, *format, style.title));
    } else {
      pages = PaintPages(engraving, *format, style.title, progress, 0.5, 0.9);
    }
  } catch (const std::bad_alloc&) {
    throw ExportError(output + ": not enough memory to draw these scores");
  }
  ReportProgress(progress, 0.9);
  // No page may be one of the scores: the page names are known only now.
  std::vector<std::string> names;
  for (std::size_t page = 0; page < pages.size(); ++page)
    names.push_back(pages.size() == 1 ? output : PageName(output, page + 1));
  std::vector<std::string> inputs;
  for (const Row& row : rows) inputs.push_back(row.FileName());
  RequireNoInputWritten(names, inputs);
  // Every page written before any takes its name: all of them, or none.
  std::vector<std::unique_ptr<OutputFile>> files;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    files.push_back(std::make_unique<OutputFile>(names[page], accepts));
    files.back()->Write(std::string_view(pages[page].constData(), static_cast<std::size_t>(pages[page].size())));
  }
  CommitTogether(files);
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
  const std::optional<Format> format = FormatOf(options.output);
  if (!format)
    throw UsageError("the output's name must end in .svg, .png or .pdf (it chooses the format), "
                     "not \"" + options.output + "\"");

  std::unique_ptr<QGuiApplication> app;
  if (!QGuiApplication::instance()) {
    // A score is drawn the same with or without a display; fonts come from fontconfig.
    static int argc = 3;
    static char name[] = "tindral-cli", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }

  try {
    DrawRows(LoadRows(options), options.output, nullptr, options.practice.transpose, oneImage_);
  } catch (const OutputRefused& e) {
    if (e.Why() == OutputRefused::Reason::kIsInput) throw UsageError(e.what());
    err << "tindral-cli render: " << e.what() << "\n";
    return kExitFailed;
  } catch (const ExportError& e) {
    err << "tindral-cli render: " << e.what() << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace tindral
