#include "DrawRows.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "Engraving.h"
#include "EngravingPainter.h"
#include "ExportError.h"
#include "ExportSettings.h"
#include "WrittenScore.h"
#include "OutputFile.h"
#include "PlayRules.h"
#include "ScoreFile.h"
#include "WorkThreads.h"

namespace tindral {

namespace {

enum class Format { Svg, Png, Pdf };

std::optional<Format> FormatNamed(std::string_view name) {
  std::string ext(name);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "svg") return Format::Svg;
  if (ext == "png") return Format::Png;
  if (ext == "pdf") return Format::Pdf;
  return std::nullopt;
}

std::optional<Format> FormatOf(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  return FormatNamed(std::string_view(path).substr(dot + 1));
}

// Whether `output` is written as it goes rather than as a file: standard output, a device, a
// FIFO or a socket.
bool IsStream(const std::string& output) {
  struct stat status {};
  return output == "-" || (stat(output.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
                           !S_ISDIR(status.st_mode));
}

void Draw(Format format, const RowSet& rows, const std::string& output, ExportProgress* progress,
          int transpose, bool oneImage, OutputFile::Accepts accepts, const PageSetup& page);

// Screen measures for SVG and PNG; points on A4 for PDF.
constexpr double kScreenWidth = 800;
constexpr double kScreenDigit = 18;
constexpr double kPdfMargin = 40;  // points
constexpr double kPdfDigit = 14;
// SVG and PNG pages have the paper's shape, 800 pixels wide on A4; --one-image at most this
// tall (what image viewers and Qt's own painting take).
constexpr double kA4Millimetres = 210;
constexpr int kMaxImageHeight = 32767;
// The margin above and below the systems of an SVG or PNG page at screen scale: room for its
// number.
constexpr double kPictureFoot = 30;

// The title a file's own description gives: a song's title=, else the page's title.
QString TitleOf(std::span<const EngravingRow> parts, const EngravingStyle& style) {
  for (const EngravingRow& part : parts)
    if (part.song && !part.song->Header("title").empty()) {
      const std::string_view title = part.song->Header("title");
      return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    }
  return style.title;
}

QPageSize PageSizeOf(Paper paper) {
  switch (paper) {
    case Paper::A5: return QPageSize(QPageSize::A5);
    case Paper::Letter: return QPageSize(QPageSize::Letter);
    case Paper::A4: break;
  }
  return QPageSize(QPageSize::A4);
}

// What an SVG or PNG page is: its width and height in layout units, the margin above and
// below its systems, the pixels a unit takes, the pixels per inch a PNG says (0: none), and
// whether a score that fits on one page is drawn as tall as it is rather than on a whole page.
struct Sheet {
  double width = kScreenWidth, height = kScreenWidth * 297 / kA4Millimetres, margin = 12;
  double scale = 1;
  int dpi = 0;
  bool asTallAsTheScore = true;

  QSize Pixels(double tall) const {
    return QSize(static_cast<int>(std::ceil(width * scale - 1e-6)), static_cast<int>(std::ceil(tall * scale - 1e-6)));
  }
  // A whole page: at a resolution, the paper's size in pixels (points are rounded).
  QSize PagePixels() const {
    return pagePixels.isEmpty() ? QSize(Pixels(height).width(), static_cast<int>(height)) : pagePixels;
  }
  QSize pagePixels;
};

// The screen's measures on the paper's shape; with `dpi`, the PDF's page drawn at that many
// pixels per inch.
Sheet SheetOf(const PageSetup& setup) {
  const QSizeF mm = PageSizeOf(setup.paper).size(QPageSize::Millimeter);
  Sheet sheet;
  if (setup.dpi > 0) {
    const QSizeF points = PageSizeOf(setup.paper).size(QPageSize::Point);
    sheet.width = points.width();
    sheet.height = points.height();
    sheet.margin = kPdfMargin;
    sheet.scale = setup.dpi / 72.0;
    sheet.dpi = setup.dpi;
    sheet.asTallAsTheScore = false;
    sheet.pagePixels = QSize(static_cast<int>(std::lround(mm.width() / 25.4 * setup.dpi)),
                             static_cast<int>(std::lround(mm.height() / 25.4 * setup.dpi)));
  } else {
    sheet.width = kScreenWidth * mm.width() / kA4Millimetres;
    sheet.height = kScreenWidth * mm.height() / kA4Millimetres;
    sheet.margin = kPictureFoot;
  }
  return sheet;
}

// Where a system goes when the score is cut into pages `pageHeight` tall with `margin` above
// and below: the heading and as many systems as fit on the first, then system after system. A
// system taller than a page gets a page of its own, scaled down to fit it.
struct PlacedSystem {
  std::size_t system;
  std::size_t page;  // from 0
  double top;        // on its page
  double scale;      // 1, or less for a system taller than a page
};

// Places the systems one after another, as they are laid out.
class PagePlacer {
 public:
  PagePlacer(double pageHeight, double margin, bool headed)
      : bottom_(pageHeight - margin), margin_(margin), pageHasSomething_(headed) {}

  // System `s` (each in turn, from 0) of `e`.
  PlacedSystem Place(const Engraving& e, std::size_t s) {
    const QRectF& box = e.systems[s].box;
    // The gap from the system before as the engraving has it.
    top_ = s == 0 ? box.top() : top_ + (box.top() - lastTop_) * lastScale_;
    const double scale = std::min(1.0, (bottom_ - margin_) / box.height());
    if (pageHasSomething_ && top_ + box.height() * scale > bottom_) {
      ++page_;
      top_ = margin_;
    }
    pageHasSomething_ = true;
    lastTop_ = box.top();
    lastScale_ = scale;
    return {s, page_, top_, scale};
  }

 private:
  double bottom_, margin_;
  bool pageHasSomething_;
  std::size_t page_ = 0;
  double top_ = 0;  // on the page, of the last system placed
  double lastTop_ = 0, lastScale_ = 1;
};

struct Page {
  std::size_t number = 0;  // from 0
  std::vector<PlacedSystem> systems;
};

// Lays the score out a few pages at a time and hands them, `batch` complete pages at once (a
// page is complete once a system of the next one is laid out, or the score has ended), to
// `pages`, which paints and writes them; their systems are then dropped. So what is held of
// the layout follows a batch of pages, not the score. `pages` is told whether the pages it
// gets are the whole score: a lone page (SVG and PNG draw it as tall as the score). `laid`
// is told, after each batch, the share of the events laid out.
void ForEachPage(std::span<const EngravingRow> parts, const EngravingStyle& style, double pageHeight,
                 double margin, std::size_t batch,
                 const std::function<void(const Engraving&, std::span<const Page>, bool whole)>& pages,
                 const std::function<void(double)>& laid) {
  Engraver engraver({parts.begin(), parts.end()}, style);
  const Engraving& e = engraver.Result();
  std::size_t events = 0;
  for (const EngravingRow& part : parts) events += part.score->book.Melody.size();
  const auto share = [&] {
    std::size_t done = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) done += e.LaidEvents(static_cast<int>(p));
    return events == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(events);
  };
  PagePlacer placer(pageHeight, margin, !e.headerGlyphs.empty());
  std::vector<Page> complete;
  Page current;
  std::size_t placed = 0;
  bool handedOn = false;
  for (;;) {
    engraver.LayTo(e.size.height() + static_cast<double>(batch) * pageHeight);
    for (; placed < e.systems.size(); ++placed) {
      const PlacedSystem system = placer.Place(e, placed);
      if (system.page != current.number) {
        complete.push_back(std::move(current));
        current = {system.page, {}};
      }
      current.systems.push_back(system);
    }
    if (engraver.Done()) {
      complete.push_back(std::move(current));
      pages(e, complete, !handedOn && complete.size() == 1);
      laid(1);
      return;
    }
    if (complete.size() >= batch) {
      pages(e, complete, false);
      handedOn = true;
      complete.clear();
      laid(share());
      if (!current.systems.empty())
        engraver.DropOutside(e.systems[current.systems.front().system].box.top(),
                             std::numeric_limits<double>::infinity());
    }
  }
}

// The number of every page but the first, centred in the bottom margin of a page `height`
// tall whose margins are `margin`.
void PaintPageNumber(QPainter& p, const Engraving& e, const Page& page, double height, double margin) {
  if (page.number == 0) return;
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(0.6 * e.Unit()))));
  p.save();
  p.setFont(font);
  p.setPen(Qt::black);
  const double size = 1.2 * e.Unit();
  const QRectF foot(0, height - margin / 2 - size / 2, e.style.width, size);
  p.drawText(foot, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(page.number + 1));
  p.restore();
}

// Paints one page: the heading on the first, its systems as placed, and from the second on
// its number at its foot.
void PaintPage(QPainter& p, const Engraving& e, const Page& page, double height, double margin) {
  PaintPageNumber(p, e, page, height, margin);
  if (page.number == 0) PaintEngraving(p, e, e.header);
  for (const PlacedSystem& s : page.systems) {
    const QRectF& box = e.systems[s.system].box;
    p.save();
    p.translate(e.style.margin, s.top);
    p.scale(s.scale, s.scale);
    p.translate(-e.style.margin, -box.top());
    PaintEngraving(p, e, box);
    p.restore();
  }
}

// An SVG or PNG picture `size` large, painted by `paint` on white, each unit `sheet.scale`
// pixels.
QByteArray PaintPicture(QSize size, Format format, const QString& title, const Sheet& sheet,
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
    p.scale(sheet.scale, sheet.scale);
    paint(p);
  } else {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(Qt::white);
    if (sheet.dpi > 0) {
      const int perMetre = static_cast<int>(std::lround(sheet.dpi / 0.0254));
      image.setDotsPerMeterX(perMetre);
      image.setDotsPerMeterY(perMetre);
    }
    {
      QPainter p(&image);
      p.scale(sheet.scale, sheet.scale);
      paint(p);
    }
    if (!image.save(&buffer, "PNG")) throw std::bad_alloc();
  }
  return bytes;
}

QSize PictureSize(const Engraving& e, const Sheet& sheet) { return sheet.Pixels(e.size.height()); }

// The score as one picture, as tall as it is.
QByteArray PaintWhole(const Engraving& e, Format format, const QString& title, const Sheet& sheet) {
  const QRectF all(QPointF(0, 0), e.size);
  return PaintPicture(PictureSize(e, sheet), format, title, sheet, [&](QPainter& p) { PaintEngraving(p, e, all); });
}

// `pages` painted as pictures `size` large, on at most `threads` threads of their own
// (QPainter on a QImage or an SVG generator may run on any thread; the engraving is
// only read). Once `cancelled` says so, the threads stop after the page they are on and
// ExportCancelled is thrown.
std::vector<QByteArray> PaintPictures(const Engraving& e, std::span<const Page> pages, QSize size,
                                      Format format, const QString& title, const Sheet& sheet,
                                      std::size_t threads, const std::function<bool()>& cancelled) {
  std::vector<QByteArray> out(pages.size());
  std::mutex mutex;  // guards failure
  std::exception_ptr failure;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  const auto work = [&] {
    for (std::size_t k; !stop.load() && (k = next.fetch_add(1)) < pages.size();) {
      try {
        out[k] = PaintPicture(size, format, title, sheet, [&](QPainter& p) {
          PaintPage(p, e, pages[k], sheet.height, sheet.margin);
        });
        if (cancelled()) stop.store(true);
      } catch (...) {
        const std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stop.store(true);
      }
    }
  };
  std::vector<std::thread> running;
  for (std::size_t t = 0; t < std::min(threads, pages.size()); ++t) running.emplace_back(work);
  for (std::thread& t : running) t.join();
  if (failure) std::rethrow_exception(failure);
  if (stop.load()) throw ExportCancelled();
  return out;
}

// NAME.EXT as page `page` (from 1): NAME-PAGE.EXT.
std::string PageName(const std::string& output, std::size_t page) {
  const auto dot = output.rfind('.');
  return output.substr(0, dot) + "-" + std::to_string(page) + output.substr(dot);
}

// A write-only device over an OutputFile: what Qt's writers write goes into the file as they
// write it (gathered a little first). Qt must not see an exception: a failed write is kept, and
// Rethrow throws it.
class OutputDevice : public QIODevice {
 public:
  explicit OutputDevice(OutputFile& file) : file_(file) { open(QIODevice::WriteOnly); }
  bool isSequential() const override { return true; }

  // Writes what is gathered; throws what a write threw.
  void Rethrow() {
    Flush();
    if (failure_) std::rethrow_exception(failure_);
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (failure_) return -1;
    bytes_.append(data, static_cast<std::size_t>(size));
    if (bytes_.size() >= kGathered) Flush();
    return failure_ ? -1 : size;
  }

 private:
  static constexpr std::size_t kGathered = std::size_t{1} << 16;
  void Flush() {
    if (failure_ || bytes_.empty()) return;
    try {
      file_.Write(bytes_);
    } catch (...) {
      failure_ = std::current_exception();
    }
    bytes_.clear();
  }

  OutputFile& file_;
  std::string bytes_;
  std::exception_ptr failure_;
};

// The score on `device`'s pages, one unit a point whatever its resolution: each page painted as
// soon as it is laid out, the first on the page begun, each next one after newPage();
// `written` after each.
void PaintPaged(QPagedPaintDevice& device, std::span<const EngravingRow> parts, const EngravingStyle& style,
                double pageHeight, ExportProgress* progress, const std::function<void()>& written) {
  QPainter p;
  if (!p.begin(&device)) throw ExportError("the pages cannot be drawn on");
  p.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
  ForEachPage(parts, style, pageHeight, kPdfMargin, 1,
              [&](const Engraving& e, std::span<const Page> pages, bool) {
                for (const Page& page : pages) {
                  if (page.number > 0) device.newPage();
                  PaintPage(p, e, page, pageHeight, kPdfMargin);
                }
                written();
              },
              [&](double laid) { ReportProgress(progress, 0.95 * laid); });
  p.end();
}

// The score on pages of `paper` into `output`, each page painted and written as soon as it is
// laid out.
void DrawPdf(std::span<const EngravingRow> parts, const EngravingStyle& style, const std::string& output,
             ExportProgress* progress, OutputFile::Accepts accepts, Paper paper) {
  OutputFile file(output, accepts);
  OutputDevice device(file);
  QPdfWriter pdf(&device);
  pdf.setTitle(TitleOf(parts, style));
  pdf.setCreator(QStringLiteral("Tindral"));
  pdf.setResolution(72);  // one unit a point
  pdf.setPageLayout(QPageLayout(PageSizeOf(paper), QPageLayout::Portrait, QMarginsF()));
  const double pageHeight = PageSizeOf(paper).size(QPageSize::Point).height();
  PaintPaged(pdf, parts, style, pageHeight, progress, [&] { device.Rethrow(); });
  device.Rethrow();
  file.Commit();
}

// The score as SVG or PNG pages of `sheet`, NAME-1.EXT, ... (one page as tall as the score, or
// of the sheet's height: `output`), painted a batch at a time and written as they are painted; every page is written
// before any takes its name, so that there are all of them or none. No page may be one of
// `inputs` (the scores): each page's name is checked as it is known.
void DrawPictures(std::span<const EngravingRow> parts, const EngravingStyle& style, Format format,
                  const Sheet& sheet, const std::string& output, ExportProgress* progress,
                  OutputFile::Accepts accepts, std::span<const std::string> inputs) {
  const std::size_t threads = static_cast<std::size_t>(std::clamp(UsableProcessors(), 1, 8));
  std::vector<std::unique_ptr<OutputFile>> files;
  const auto write = [&](const std::string& name, const QByteArray& bytes) {
    RequireNoInputWritten(std::span(&name, 1), inputs);
    files.push_back(std::make_unique<OutputFile>(name, accepts));
    files.back()->Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  };
  ForEachPage(parts, style, sheet.height, sheet.margin, 2 * threads,
              [&](const Engraving& e, std::span<const Page> pages, bool whole) {
                if (whole && sheet.asTallAsTheScore) {
                  write(output, PaintWhole(e, format, TitleOf(parts, style), sheet));
                  return;
                }
                const std::vector<QByteArray> painted =
                    PaintPictures(e, pages, sheet.PagePixels(), format, TitleOf(parts, style), sheet, threads,
                                  [progress] { return progress && progress->Cancelled(); });
                if (whole) {
                  write(output, painted.front());
                  return;
                }
                for (std::size_t k = 0; k < pages.size(); ++k)
                  write(PageName(output, pages[k].number + 1), painted[k]);
              },
              [&](double laid) { ReportProgress(progress, 0.95 * laid); });
  CommitTogether(files);
}


// The rows that have a reading, as the engraver's parts (the scores stay the rows').
std::vector<EngravingRow> PartsOf(const RowSet& rows, int transpose) {
  std::vector<EngravingRow> parts;
  for (const Row& row : rows) {
    if (!row.Reading()) continue;
    const WrittenScore* score = nullptr;
    try {
      score = &row.Reading()->Written();
    } catch (const std::bad_alloc&) {
      throw ExportError(row.FileName() + ": not enough memory to read this score");
    }
    EngravingRow& part = parts.emplace_back();
    part.score = score;
    SetSong(part, row.Reading()->JianpuLy().get(), row.Reading()->Part());
    part.row = row.Index();
    part.instrument = QString::fromUtf8(row.InstrumentName());
    part.fileName = QString::fromStdString(RowFileAndPart(row));
    part.transpose = row.Index() == kPercussionRow ? 0 : transpose;
  }
  return parts;
}

// A page to hand out: parts named by their instruments, no row numbers or files. A song's
// title= is its title; a lone classic score's, its file's name.
EngravingStyle HandoutStyle(const std::vector<EngravingRow>& parts) {
  EngravingStyle style;
  style.forWindow = false;
  if (parts.size() == 1 && !parts[0].song) style.title = parts[0].fileName;
  return style;
}

// The style of printed pages `width` points wide.
EngravingStyle PagedStyle(const std::vector<EngravingRow>& parts, double width) {
  EngravingStyle style = HandoutStyle(parts);
  style.width = width;
  style.margin = kPdfMargin;
  style.digitSize = kPdfDigit;
  return style;
}

}  // namespace

std::optional<Paper> PaperNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "a4") return Paper::A4;
  if (lower == "a5") return Paper::A5;
  if (lower == "letter") return Paper::Letter;
  return std::nullopt;
}

bool DrawsTo(const std::string& path) { return FormatOf(path).has_value(); }

bool DrawsFormat(std::string_view format) { return FormatNamed(format).has_value(); }

void DrawRowsOnPages(const RowSet& rows, QPagedPaintDevice& device, int transpose) {
  const std::vector<EngravingRow> parts = PartsOf(rows, transpose);
  const QRectF page = device.pageLayout().fullRectPoints();
  try {
    PaintPaged(device, parts, PagedStyle(parts, page.width()), page.height(), nullptr, [] {});
  } catch (const std::bad_alloc&) {
    throw ExportError("not enough memory to draw these scores");
  }
}

void DrawRows(const RowSet& rows, const std::string& output, ExportProgress* progress,
              int transpose, bool oneImage, OutputFile::Accepts accepts, const PageSetup& page) {
  const std::optional<Format> format = FormatOf(output);
  if (!format) throw ExportError(output + ": the name must end in .svg, .png or .pdf");
  Draw(*format, rows, output, progress, transpose, oneImage, accepts, page);
}

void DrawRowsAs(std::string_view formatName, const RowSet& rows, const std::string& output,
                ExportProgress* progress, int transpose, bool oneImage, OutputFile::Accepts accepts,
                const PageSetup& page) {
  const std::optional<Format> format = FormatNamed(formatName);
  if (!format)
    throw ExportError(output + ": cannot draw " + std::string(formatName) + "; the format is svg, png or pdf");
  Draw(*format, rows, output, progress, transpose, oneImage || IsStream(output), accepts, page);
}

namespace {

void Draw(Format format, const RowSet& rows, const std::string& output, ExportProgress* progress,
          int transpose, bool oneImage, OutputFile::Accepts accepts, const PageSetup& page) {
  const bool stream = IsStream(output);
  ReportProgress(progress, 0);
  const std::vector<EngravingRow> parts = PartsOf(rows, transpose);
  // --dpi draws the PDF's page; SVG has no pixels.
  const Sheet sheet = SheetOf(format == Format::Png ? page : PageSetup{page.paper, 0});
  EngravingStyle style;
  if (format == Format::Pdf) {
    style = PagedStyle(parts, PageSizeOf(page.paper).size(QPageSize::Point).width());
  } else {
    style = HandoutStyle(parts);
    style.width = sheet.width;
    if (sheet.dpi > 0) {
      style.margin = kPdfMargin;
      style.digitSize = kPdfDigit;
    } else {
      style.digitSize = kScreenDigit;
    }
  }
  const std::vector<std::string> inputs = RowFiles(rows);
  RequireNoInputWritten(std::span(&output, 1), inputs);
  try {
    if (format == Format::Pdf) {
      DrawPdf(parts, style, output, progress, accepts, page.paper);
    } else if (oneImage) {
      const Engraving engraving = Engrave(parts, style);
      const int height = PictureSize(engraving, sheet).height();
      if (height > kMaxImageHeight)
        throw ExportError(output + ": as one picture these scores would be " + std::to_string(height) +
                          " pixels tall, more than the " + std::to_string(kMaxImageHeight) +
                          " a picture may be; " +
                          (stream ? std::string("a stream takes one picture: draw them as a PDF")
                                  : std::string("leave out --one-image to draw them in pages")));
      ReportProgress(progress, 0.5);
      const QByteArray bytes = PaintWhole(engraving, format, TitleOf(parts, style), sheet);
      OutputFile file(output, accepts);
      file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      file.Commit();
    } else {
      DrawPictures(parts, style, format, sheet, output, progress, accepts, inputs);
    }
  } catch (const std::bad_alloc&) {
    throw ExportError(output + ": not enough memory to draw these scores");
  }
  if (progress) progress->Report(1);
}

}  // namespace

}  // namespace tindral
