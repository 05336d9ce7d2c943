// `tindral-cli render`, run as the user runs it, its files read back: the SVG parsed, the PNG
// measured for size and ink, the PDF's pages counted; and the exit codes and all-or-nothing
// writing of the other exports.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../cli/CliTestSupport.h"

using namespace clitest;

namespace {

struct RenderRun {
  int status;
  std::string err;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

RenderRun RenderWith(const ScratchDir& dir, const std::vector<std::string>& args) {
  std::string command = Quoted(TINDRAL_CLI) + " render";
  for (const std::string& a : args) command += " " + Quoted(a);
  const std::string errFile = dir.File("stderr.txt");
  command += " 2>" + Quoted(errFile);
  const int raw = std::system(command.c_str());
  RenderRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(errFile)};
  std::remove(errFile.c_str());
  return run;
}

std::string Example() { return ReadFile(HELP_EXAMPLE); }

// A long tune of `bars` bars of four notes.
std::string LongScore(int bars) {
  std::string s = "1=G\n96\n";
  for (int b = 0; b < bars; ++b) s += b % 2 ? "1-2-3 4^ 5v |\n" : "6. 7- 1 0 |\n";
  return s;
}

struct SvgSummary {
  bool ok = false;
  double width = 0, height = 0;
  int singleDigits = 0;     // text elements holding one digit 0-7 at the notes' size (18 px)
  std::vector<QString> texts;
};

SvgSummary ParseSvg(const std::string& bytes) {
  SvgSummary s;
  QXmlStreamReader xml(QByteArray::fromStdString(bytes));
  bool root = true;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (root) {
      if (xml.name() != QStringLiteral("svg")) return s;
      s.width = xml.attributes().value(QStringLiteral("width")).toString().remove(QStringLiteral("mm")).toDouble();
      s.height = xml.attributes().value(QStringLiteral("height")).toString().remove(QStringLiteral("mm")).toDouble();
      root = false;
    } else if (xml.name() == QStringLiteral("text")) {
      const bool noteSize = xml.attributes().value(QStringLiteral("font-size")) == QStringLiteral("18");
      const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      s.texts.push_back(text);
      s.singleDigits += noteSize && text.size() == 1 && text[0] >= u'0' && text[0] <= u'7';
    }
  }
  s.ok = !xml.hasError() && !root;
  return s;
}

// Pages of a PDF: pdfinfo's count when poppler-utils is installed, else the page objects.
int PdfPages(const std::string& path) {
  if (std::string(PDFINFO).empty()) {
    const std::string bytes = ReadFile(path);
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1))
      pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    return pages;
  }
  const std::string command = Quoted(PDFINFO) + " " + Quoted(path) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char line[512];
  int pages = -1;
  while (std::fgets(line, sizeof line, pipe))
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  pclose(pipe);
  return pages;
}

TEST(RenderTest, SvgHoldsEveryNoteAsText) {
  ScratchDir dir;
  const std::string score = dir.Write("example.txt", Example());
  const RenderRun run = RenderWith(dir, {"-o", dir.File("out.svg"), score});
  ASSERT_EQ(run.status, 0) << run.err;
  const SvgSummary svg = ParseSvg(ReadFile(dir.File("out.svg")));
  ASSERT_TRUE(svg.ok);
  EXPECT_GT(svg.width, 0);
  EXPECT_GT(svg.height, 0);
  EXPECT_EQ(svg.singleDigits, 42);  // the example's events, one digit each
  bool title = false, tempo = false;
  for (const QString& t : svg.texts) {
    title = title || t == QStringLiteral("example.txt");
    tempo = tempo || t == QStringLiteral("♩=120");
  }
  EXPECT_TRUE(title && tempo);
}

TEST(RenderTest, SvgNamesEachRow) {
  ScratchDir dir;
  const std::string melody = dir.Write("melody.txt", Example());
  const std::string drums = dir.Write("drums.txt", "1=C\n120\n1 1 5 1 |");
  const RenderRun run = RenderWith(dir, {"-o", dir.File("parts.svg"), "--instrument", "1=40", "--volume",
                                   "1=3", melody, "-", "-", "-", "-", "-", "-", "-", "-", drums});
  ASSERT_EQ(run.status, 0) << run.err;
  const SvgSummary svg = ParseSvg(ReadFile(dir.File("parts.svg")));
  ASSERT_TRUE(svg.ok);
  EXPECT_EQ(svg.singleDigits, 42 + 4);
  // A caption may be cut into several text elements where its font changes (Chinese). On a
  // page to hand out each part is named by its instrument; rows in other keys each say their
  // own; no row number or file name is printed.
  QString all = QStringLiteral("|");
  for (const QString& t : svg.texts) all += t + u'|';
  EXPECT_TRUE(all.contains(QStringLiteral("|小提琴|")) && all.contains(QStringLiteral("|打击乐器|"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("|1=♭E  2/4  ♩=120|"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("|1=C  4/4  ♩=120|"))) << all.toStdString();
  // (A row number 1 would look like a note; 10 would not.)
  EXPECT_FALSE(all.contains(QStringLiteral(".txt")) || all.contains(QStringLiteral("|10|")))
      << all.toStdString();

  // Transposed, each row names the key it sounds in; the percussion row's stays.
  const RenderRun moved = RenderWith(dir, {"-o", dir.File("moved.svg"), "--transpose", "3", melody,
                                           "-", "-", "-", "-", "-", "-", "-", "-", drums});
  ASSERT_EQ(moved.status, 0) << moved.err;
  QString movedText;
  for (const QString& t : ParseSvg(ReadFile(dir.File("moved.svg"))).texts) movedText += t;
  EXPECT_TRUE(movedText.contains(QStringLiteral("1=♯F  2/4"))) << movedText.toStdString();
  EXPECT_TRUE(movedText.contains(QStringLiteral("1=C  4/4"))) << movedText.toStdString();
}

TEST(RenderTest, PngHasThePageSizeAndInk) {
  ScratchDir dir;
  const std::string score = dir.Write("song.txt", LongScore(60));
  ASSERT_EQ(RenderWith(dir, {"-o", dir.File("song.png"), score}).status, 0);
  QImage png;
  ASSERT_TRUE(png.load(QString::fromStdString(dir.File("song.png")), "PNG"));
  EXPECT_EQ(png.width(), 800);
  EXPECT_GT(png.height(), 300);  // 60 bars wrap into many lines
  long dark = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) dark += qGray(png.pixel(x, y)) < 128;
  const long all = static_cast<long>(png.width()) * png.height();
  EXPECT_GT(dark, all / 200);
  EXPECT_LT(dark, all / 5);
  EXPECT_EQ(png.pixel(0, 0), qRgb(255, 255, 255));
}

// SVG and PNG in pages of A4's shape: a long score one file a page, numbered, and no file of
// the bare name; a short one the bare name alone, as tall as the score; --one-image one picture
// as tall as the score, refused (nothing written) past 32767 pixels.
struct PagedCase {
  const char* name;
  const char* extension;
  int bars;
  bool oneImage;
  int minPages, maxPages;  // 0: the bare name, one file
  int status;
};

class PagedPictureTest : public testing::TestWithParam<PagedCase> {};

TEST_P(PagedPictureTest, WritesOneFileAPage) {
  const PagedCase& c = GetParam();
  ScratchDir dir;
  const std::string score = dir.Write("song.txt", LongScore(c.bars));
  const std::string out = dir.File(std::string("song.") + c.extension);
  std::vector<std::string> args = {"-o", out, score};
  if (c.oneImage) args.insert(args.begin(), "--one-image");
  const RenderRun run = RenderWith(dir, args);
  ASSERT_EQ(run.status, c.status) << run.err;
  std::vector<std::string> expected = {"song.txt"};
  if (c.status != 0) {
    EXPECT_NE(run.err.find("32767"), std::string::npos) << run.err;
    EXPECT_EQ(dir.Entries(), expected);
    return;
  }
  const auto sizeOf = [&](const std::string& path) {
    if (c.extension == std::string("png")) return QImage(QString::fromStdString(path), "PNG").size();
    // The viewBox is in pixels (width and height are in millimetres).
    const std::string svg = ReadFile(path);
    const std::string key = "viewBox=\"0 0 ";
    const auto at = svg.find(key);
    int width = 0, height = 0;
    if (!ParseSvg(svg).ok || at == std::string::npos ||
        std::sscanf(svg.c_str() + at + key.size(), "%d %d", &width, &height) != 2)
      return QSize();
    return QSize(width, height);
  };
  const std::vector<std::string> entries = dir.Entries();
  if (c.maxPages == 0) {
    expected.push_back(std::string("song.") + c.extension);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    const QSize size = sizeOf(out);
    EXPECT_EQ(size.width(), 800);
    // As tall as the score: longer than a page only as one image.
    if (c.oneImage) {
      EXPECT_GT(size.height(), 1131);
    } else {
      EXPECT_LE(size.height(), 1131);
    }
    return;
  }
  const int pages = static_cast<int>(entries.size()) - 1;
  EXPECT_GE(pages, c.minPages);
  EXPECT_LE(pages, c.maxPages);
  for (int page = 1; page <= pages; ++page) {
    const std::string name = "song-" + std::to_string(page) + "." + c.extension;
    ASSERT_TRUE(std::find(entries.begin(), entries.end(), name) != entries.end()) << name;
    const QSize size = sizeOf(dir.File(name));
    EXPECT_EQ(size, QSize(800, 1131)) << name;
  }
}

// Whether a picture has ink in `area`.
bool Inked(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 128) return true;
  return false;
}

// From the second page on, each page's number stands centred in its foot, clear of the music;
// the first page has none.
TEST(RenderTest, NumbersEveryPageButTheFirst) {
  ScratchDir dir;
  const std::string score = dir.Write("song.txt", LongScore(400));
  ASSERT_EQ(RenderWith(dir, {"-o", dir.File("song.png"), score}).status, 0);
  for (int page = 1; page <= 3; ++page) {
    QImage png;
    ASSERT_TRUE(png.load(QString::fromStdString(dir.File("song-" + std::to_string(page) + ".png")), "PNG")) << page;
    const QRect foot(0, png.height() - 30, png.width(), 30);
    EXPECT_EQ(Inked(png, QRect(foot.left() + 360, foot.top(), 80, foot.height())), page > 1) << page;
    EXPECT_FALSE(Inked(png, QRect(0, foot.top(), 360, foot.height()))) << page;
    EXPECT_FALSE(Inked(png, QRect(440, foot.top(), png.width() - 440, foot.height()))) << page;
  }
  if (std::string(PDFTOTEXT).empty()) GTEST_SKIP() << "pdftotext is not installed";
  ASSERT_EQ(RenderWith(dir, {"-o", dir.File("song.pdf"), score}).status, 0);
  const std::string command = Quoted(PDFTOTEXT) + " -bbox " + Quoted(dir.File("song.pdf")) + " - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> feet;  // the words below the bottom margin, page by page
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    double x0, y0, x1, y1;
    char text[64] = {};
    if (std::string(line).find("<page") != std::string::npos) feet.emplace_back();
    if (std::sscanf(line, " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%63[^<]</word>", &x0, &y0,
                    &x1, &y1, text) == 5 && y0 > 842 - 40 && !feet.empty())
      feet.back() += text;
  }
  pclose(pipe);
  ASSERT_GE(feet.size(), 3u);
  for (std::size_t page = 0; page < feet.size(); ++page)
    EXPECT_EQ(feet[page], page == 0 ? "" : std::to_string(page + 1)) << page;
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, PagedPictureTest,
    testing::Values(PagedCase{"ShortPng", "png", 20, false, 0, 0, 0},
                    PagedCase{"ShortSvg", "svg", 20, false, 0, 0, 0},
                    PagedCase{"LongPng", "png", 400, false, 3, 20, 0},
                    PagedCase{"LongSvg", "svg", 400, false, 3, 20, 0},
                    PagedCase{"LongAsOneImage", "png", 400, true, 0, 0, 0},
                    PagedCase{"TooTallForOneImage", "png", 8000, true, 0, 0, 1}),
    [](const testing::TestParamInfo<PagedCase>& info) { return std::string(info.param.name); });

// Under `taskset -c 0-1` (or a CPU quota of two processors) the pages are painted on two
// threads, not on one per processor of the machine (up to eight); and they are the pages painted
// on every processor, to the byte.
TEST(RenderTest, PaintsPagesOnTheProcessorsItMayUse) {
  const int allowed = ProcessorsAllowed();
  if (allowed < 2) GTEST_SKIP() << "the test may run on one processor only";
  ScratchDir dir;
  const std::string score = dir.Write("song.txt", LongScore(3000));
  std::filesystem::create_directory(dir.File("every"));
  std::filesystem::create_directory(dir.File("two"));
  const auto render = [&](const std::string& folder, int processors) {
    return RunOnProcessors({TINDRAL_CLI, "render", "-o", dir.File(folder + "/song.png"), score},
                           processors, dir.File(folder + ".txt"));
  };
  const ThreadedRun every = render("every", allowed);
  ASSERT_EQ(every.status, 0) << ReadFile(dir.File("every.txt"));
  const ThreadedRun two = render("two", 2);
  ASSERT_EQ(two.status, 0) << ReadFile(dir.File("two.txt"));
  EXPECT_GT(two.mostThreads, kOwnThreads) << "no painting thread was seen";
  EXPECT_LE(two.mostThreads, kOwnThreads + 2) << "the command's own thread and two painting threads at most";
  std::vector<std::string> pages;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("every")))
    pages.push_back(e.path().filename().string());
  EXPECT_GT(pages.size(), 8u);
  for (const std::string& page : pages)
    EXPECT_TRUE(ReadFile(dir.File("every/" + page)) == ReadFile(dir.File("two/" + page))) << page;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("two")),
                          std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(pages.size()));
}

// A page that is one of the scores, by its name or by a hard link, is refused as an output
// that is a score would be, and no page is written: pictures in pages are checked by the names
// they write, not only by the name given.
TEST(RenderTest, RefusesAPageThatIsAScore) {
  const struct {
    const char* out;
    const char* page;  // a name that a page takes
    bool link;         // a hard link to the score; else the score itself
  } cases[] = {{"page.svg", "page-1.svg", false}, {"page.png", "page-2.png", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    ScratchDir dir;
    const std::string text = LongScore(400);  // several pages
    const std::string score = dir.Write(c.link ? "long.txt" : c.page, text);
    if (c.link) ASSERT_EQ(link(score.c_str(), dir.File(c.page).c_str()), 0);
    const RenderRun run = RenderWith(dir, {"-o", dir.File(c.out), score});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(dir.File(c.page) + " is the score " + score), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(score), text);
    std::vector<std::string> expected{c.page};
    if (c.link) expected.insert(expected.begin(), "long.txt");
    EXPECT_EQ(dir.Entries(), expected);
  }
}

struct PdfCase {
  int bars;
  int minPages, maxPages;
};

class PdfTest : public testing::TestWithParam<PdfCase> {};

TEST_P(PdfTest, FillsA4Pages) {
  ScratchDir dir;
  const std::string score = dir.Write("song.txt", LongScore(GetParam().bars));
  const RenderRun run = RenderWith(dir, {"-o", dir.File("song.pdf"), score});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir.File("song.pdf")).rfind("%PDF-", 0), 0u);
  const int pages = PdfPages(dir.File("song.pdf"));
  EXPECT_GE(pages, GetParam().minPages);
  EXPECT_LE(pages, GetParam().maxPages);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PdfTest,
                         testing::Values(PdfCase{4, 1, 1}, PdfCase{400, 3, 40}),
                         [](const auto& info) { return std::to_string(info.param.bars) + "_bars"; });

// The note digits that a PDF shows on its pages (poppler leaves out what lies off a page): the
// digits 0-7 of words made of them alone (notes close together make one word), right of `left`,
// above the bottom margin (where the page's number stands).
int DigitsOnPages(const std::string& path, double left) {
  const std::string command = Quoted(PDFTOTEXT) + " -bbox " + Quoted(path) + " - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  int digits = 0;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    double x0, y0, x1, y1;
    char text[64] = {};
    if (std::sscanf(line, " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%63[^<]</word>", &x0, &y0,
                    &x1, &y1, text) != 5 || x0 <= left || y0 > 842 - 40)
      continue;
    const std::string word = text;
    if (word.find_first_not_of("01234567") == std::string::npos) digits += static_cast<int>(word.size());
  }
  pclose(pipe);
  return digits;
}

// Sixteen rows of notes with many octave dots make one line of music taller than a page: it
// is shrunk onto a page of its own, every note on paper.
TEST(PdfTest, ALineTallerThanAPageIsShrunkOntoOne) {
  if (std::string(PDFTOTEXT).empty()) GTEST_SKIP() << "pdftotext is not installed";
  ScratchDir dir;
  std::vector<std::string> args = {"-o", dir.File("tall.pdf")};
  for (int row = 0; row < 16; ++row)
    args.push_back(dir.Write("r" + std::to_string(row) + ".txt", "1=C\n120\n1^^^^^^^^ 2vvvvvvvv--- 3^^^^^^^^ 4 |\n"));
  const RenderRun run = RenderWith(dir, args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(DigitsOnPages(dir.File("tall.pdf"), 41), 16 * 4);  // right of the row numbers
  // The heading and the line still share the first page when the line fits below it.
  const std::string song = dir.Write("song.txt", LongScore(2));
  ASSERT_EQ(RenderWith(dir, {"-o", dir.File("song.pdf"), song}).status, 0);
  EXPECT_EQ(DigitsOnPages(dir.File("song.pdf"), 0), 9);
  EXPECT_EQ(PdfPages(dir.File("song.pdf")), 1);
}

// The paper's size (--paper, A4 by default) for PDF pages, its shape for SVG and PNG pages,
// and with --dpi the PDF's page as a PNG of that many pixels per inch.
struct PaperCase {
  const char* title;
  std::vector<std::string> options;
  const char* output;
  int width, height;  // PDF: the first page's media box in points; PNG: the first page's pixels
  int dpi;            // PNG: as the file says it (0: the screen's 96)
};

void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.title; }

class PaperTest : public testing::TestWithParam<PaperCase> {};

// The first page's media box of a PDF, in whole points.
std::pair<int, int> MediaBox(const std::string& bytes) {
  const std::size_t at = bytes.find("/MediaBox");
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (at == std::string::npos ||
      std::sscanf(bytes.c_str() + at, "/MediaBox [%lf %lf %lf %lf]", &x0, &y0, &x1, &y1) != 4)
    return {0, 0};
  return {static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
}

TEST_P(PaperTest, DrawsPagesOfThePaperAsked) {
  const PaperCase& c = GetParam();
  ScratchDir dir;
  const std::string score = dir.Write("song.txt", LongScore(200));
  std::vector<std::string> args = c.options;
  for (const std::string& a : {std::string("-o"), dir.File(c.output), score}) args.push_back(a);
  const RenderRun run = RenderWith(dir, args);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string out = dir.File(c.output);
  if (std::string(c.output).ends_with(".pdf")) {
    EXPECT_EQ(MediaBox(ReadFile(out)), std::make_pair(c.width, c.height));
    EXPECT_GT(PdfPages(out), 1);
    return;
  }
  const std::string first = out.substr(0, out.size() - 4) + "-1.png";
  QImage png;
  ASSERT_TRUE(png.load(QString::fromStdString(first), "PNG")) << first;
  EXPECT_EQ(png.width(), c.width);
  EXPECT_EQ(png.height(), c.height);
  if (c.dpi > 0) EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, c.dpi, 0.5);
  // Ink in the page's left half and its right half: the lines span the page.
  long left = 0, right = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x)
      if (qGray(png.pixel(x, y)) < 128) ++(x < png.width() / 2 ? left : right);
  EXPECT_GT(left, 0);
  EXPECT_GT(right, left / 3);
}

INSTANTIATE_TEST_SUITE_P(
    Papers, PaperTest,
    testing::Values(PaperCase{"A4ByDefault", {}, "song.pdf", 595, 842, 0},
                    PaperCase{"A5", {"--paper", "a5"}, "song.pdf", 420, 595, 0},
                    PaperCase{"Letter", {"--paper", "Letter"}, "song.pdf", 612, 792, 0},
                    PaperCase{"ScreenPngOfA5Shape", {"--paper", "a5"}, "song.png", 564, 800, 0},
                    PaperCase{"A4At300Dpi", {"--dpi", "300"}, "song.png", 2480, 3508, 300},
                    PaperCase{"LetterAt150Dpi", {"--paper", "letter", "--dpi", "150"}, "song.png", 1275, 1650, 150}),
    [](const auto& info) { return std::string(info.param.title); });

struct FailureCase {
  const char* title;
  std::vector<std::string> args;  // "OUT" is the output in the scratch folder, "SCORE" a score
  int status;
  const char* words;  // part of the message
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.title; }

class RenderFailureTest : public testing::TestWithParam<FailureCase> {};

// A failed render leaves the output as it was.
TEST_P(RenderFailureTest, ExitsWithTheStatusOfTheOtherExports) {
  const FailureCase& c = GetParam();
  ScratchDir dir;
  const std::string score = dir.Write("score.txt", Example());
  const std::string before = "an older drawing";
  std::string out = dir.Write("out.svg", before);
  std::vector<std::string> args;
  for (const std::string& a : c.args)
    args.push_back(a == "OUT" ? out : a == "SCORE" ? score : a == "MISSING" ? dir.File("missing.txt") : a);
  const RenderRun run = RenderWith(dir, args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(out), before);
  const std::vector<std::string> expected{"out.svg", "score.txt"};
  EXPECT_EQ(dir.Entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RenderFailureTest,
    testing::Values(
        FailureCase{"missing score", {"-o", "OUT", "SCORE", "MISSING"}, 1, "missing.txt"},
        FailureCase{"no output", {"SCORE"}, 2, "no output file"},
        FailureCase{"unknown extension", {"-o", "out.txt", "SCORE"}, 2, ".svg, .png or .pdf"},
        FailureCase{"standard output has no extension", {"-o", "-", "SCORE"}, 2, "give --format svg, png or pdf"},
        FailureCase{"output is the score", {"-o", "SCORE", "SCORE"}, 2, "destroy the score"},
        FailureCase{"folder that does not exist", {"-o", "/nonexistent-folder/x.pdf", "SCORE"}, 1,
                    "/nonexistent-folder/x.pdf"},
        FailureCase{"percussion row has no program", {"-o", "OUT", "-", "-", "-", "-", "-", "-", "-",
                    "-", "-", "SCORE", "--instrument", "10=5"}, 2, "percussion"},
        FailureCase{"volume out of range", {"-o", "OUT", "SCORE", "--volume", "1=11"}, 2, "VOLUME"},
        FailureCase{"paper of no size it knows", {"-o", "OUT", "SCORE", "--paper", "b5"}, 2, "a4, a5 or letter"},
        FailureCase{"dpi for an SVG", {"-o", "OUT", "SCORE", "--dpi", "300"}, 2, "PNG"},
        FailureCase{"dpi of none", {"-o", "x.png", "SCORE", "--dpi", "0"}, 2, "1 to 1200"},
        FailureCase{"dpi past the most", {"-o", "x.png", "SCORE", "--dpi", "5000"}, 2, "1 to 1200"}),
    [](const auto& info) {
      std::string n;
      for (const char* p = info.param.title; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

// Without XDG_RUNTIME_DIR (a root shell, a service), Qt warned on every run that it picked one
// itself; a render that goes well prints nothing.
TEST(RenderTest, SaysNothingWithoutARuntimeDirectory) {
  ScratchDir dir;
  const std::string score = dir.Write("song.txt", LongScore(2));
  for (const char* output : {"song.pdf", "song.svg"}) {
    std::string command = "env -u XDG_RUNTIME_DIR TMPDIR=";
    command += Quoted(dir.File(""));
    for (const std::string& word : {Quoted(TINDRAL_CLI), std::string("render -o"), Quoted(dir.File(output)), Quoted(score)})
      command += " " + word;
    command += " 2>" + Quoted(dir.File("stderr.txt"));
    ASSERT_EQ(std::system(command.c_str()), 0) << output;
    EXPECT_EQ(ReadFile(dir.File("stderr.txt")), "") << output;
  }
}

TEST(RenderTest, HelpIsShown) {
  ScratchDir dir;
  const std::string command = Quoted(TINDRAL_CLI) + " render --help > " + Quoted(dir.File("help.txt"));
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(dir.File("help.txt")).rfind("Usage: tindral-cli render -o", 0), 0u);
}

}  // namespace
