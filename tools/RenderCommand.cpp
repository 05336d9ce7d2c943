// tindral-cli render: the rows drawn by DrawRows, from the command line.
#include "RenderCommand.h"

#include <CLI/CLI.hpp>
#include <QGuiApplication>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "DrawRows.h"
#include "ExportError.h"
#include "ExportOptions.h"
#include "OutputFile.h"
#include "RowArguments.h"
#include "ScoreFile.h"

namespace tindral {

namespace {

// Sizes, limits and formats are spelled out by hand in this text, so a change to them in the
// drawing code has to be repeated here.
constexpr const char* kRenderDetails =
    R"(Draws the scores in numbered notation, read exactly as the player reads them, for printing
and sharing: the key (1=...), the time signature when the bars agree, the tempo, then the
notes with their octave dots, underlines, dots, dashes and bar lines, in lines as wide as the
page. Likely mistakes, the findings of `tindral-cli check`, are outlined in red. Several rows
are drawn as the parts of one score, each named by its row, instrument and file. The volume
is accepted and not drawn. Needs no display.

The output's extension chooses the format:
  .svg  vector drawing, 800 pixels wide on A4
  .png  picture, 800 pixels wide on A4, or the printed page at --dpi
  .pdf  pages of the paper, A4 unless --paper says otherwise, the heading on the first
SVG and PNG are paged like the PDF, in pages of the paper's shape (800 x 1131 pixels on A4,
564 x 800 on A5, 823 x 1064 on Letter): a score that takes several is written as one file a
page, OUT-1.png, OUT-2.png, ... (and no OUT.png); one that fits on one is OUT.png, as tall as
the score. --one-image writes the whole score as one picture instead, up to 32767 pixels tall.
With --dpi N a PNG page is the PDF's page, whole, at N pixels per inch: 300 makes an A4 page
2480 x 3508 pixels, for printing.

--format svg|png|pdf chooses the format where the output's name does not: -o - (standard
output), a device or a FIFO. There the drawing is written as it goes, in one piece: SVG and
PNG as one picture (as --one-image), PDF with all its pages. PNG and PDF are not written to a
terminal. With --stdin the score comes from standard input:
  generate-score | tindral-cli render --stdin --format png -o - | display
)";

constexpr const char* kRenderClosing =
    R"(Exit status: 0 written; 1 an input file is missing or unreadable, or the output cannot be
written (nothing is left behind); 2 wrong usage, also an output that is one of the inputs or
has none of the extensions above.

Example:
  tindral-cli render -o song.pdf melody.txt bass.txt
  tindral-cli render --paper a5 -o song.pdf song.jly
  tindral-cli render --dpi 300 -o song.png song.jly
  tindral-cli render --format pdf -o - song.jly | lp
)";

// Carries the row, page and format options from parsing to Run, which settles them in order: the
// format first, then the page, whose checks depend on the format, then the drawing.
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
    description.app.add_option("--paper", paper_, "the paper: a4 (the default), a5 or letter")
        ->type_name("a4|a5|letter");
    // The callback records that the option was used. The value alone could not tell: dpi_ is 0
    // both without the option and after --dpi 0, and Page has to refuse the second. The range in
    // the help text is written out, while Page tests against kMostDpi.
    description.app.add_option("--dpi", dpi_,
                               "PNG: the PDF's page at N pixels per inch (1 to 1200; 300 for print)")
        ->type_name("N")
        ->each([this](const std::string&) { dpiGiven_ = true; });
    // One value per use, so in --format pdf song.jly the score remains an argument of its own.
    description.app.add_option("--format", format_,
                               "the format, where the output's name does not say it (-o -, a "
                               "device, a FIFO): svg, png or pdf")
        ->type_name("svg|png|pdf")
        ->allow_extra_args(false);
  }
  int Run(std::ostream& out, std::ostream& err) override;

 private:
  // The page from --paper and --dpi, checked against the output's format ("svg", "png", "pdf").
  PageSetup Page(const std::string& output, const std::string& format) const;

  RowArguments arguments_;
  bool oneImage_ = false;
  // Kept as typed and turned into a Paper only in Page, where an unknown name becomes a usage
  // error.
  std::string paper_ = "a4";
  int dpi_ = 0;
  bool dpiGiven_ = false;
  std::optional<std::string> format_;  // --format
};

// The format, lower case: the one --format names, else the one the output's name says. Throws
// UsageError.
std::string FormatOfArguments(const std::optional<std::string>& given, const std::string& output) {
  // Stays empty unless DrawsTo accepts the output's name; the tests below read empty as "the name
  // does not say".
  std::string extension;
  if (DrawsTo(output)) {
    extension = output.substr(output.rfind('.') + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // Without --format the name must decide. Standard output gets a message of its own, since advice
  // about file endings would not help there.
  if (!given) {
    if (!extension.empty()) return extension;
    if (output == "-")
      throw UsageError("standard output (-o -) has no name to choose the format: give --format "
                       "svg, png or pdf");
    throw UsageError("the output's name must end in .svg, .png or .pdf (it chooses the format), "
                     "or --format must name it, not \"" + output + "\"");
  }
  // A lower-case copy, so that PDF is accepted as pdf while the error below can still quote what
  // was typed.
  std::string format = *given;
  for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!DrawsFormat(format))
    throw UsageError("--format must be svg, png or pdf, not \"" + *given + "\"");
  // Two answers must agree: --format png with song.pdf is refused, --format PDF with song.pdf
  // passes, and --format png with -o - passes because there is no extension to compare.
  if (!extension.empty() && extension != format)
    throw UsageError("--format " + format + " contradicts the output's name \"" + output +
                     "\", which says ." + extension);
  return format;
}

// Expects format in lower case, as FormatOfArguments returns it; the comparison with "png" is
// exact. Without --dpi, page.dpi keeps the default of PageSetup.
PageSetup RenderSubcommand::Page(const std::string& output, const std::string& format) const {
  PageSetup page;
  const std::optional<Paper> paper = PaperNamed(paper_);
  if (!paper) throw UsageError("--paper must be a4, a5 or letter, not \"" + paper_ + "\"");
  page.paper = *paper;
  if (dpiGiven_) {
    if (dpi_ < 1 || dpi_ > kMostDpi)
      throw UsageError("--dpi must be from 1 to " + std::to_string(kMostDpi) + ", not " + std::to_string(dpi_));
    // The value is tested before the format, so --dpi 0 with song.pdf is reported as out of range,
    // and --dpi 300 with song.pdf as meant for PNG only.
    if (format != "png")
      throw UsageError("--dpi is for PNG pictures; \"" + output + "\" is not a .png");
    page.dpi = dpi_;
  }
  return page;
}

}  // namespace

std::unique_ptr<Subcommand> MakeRenderCommand() { return std::make_unique<RenderSubcommand>(); }

// The command object is a temporary that lasts until RunSubcommand returns, so no option value
// carries over from one call to the next.
int RenderCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunSubcommand(*MakeRenderCommand(), args, out, err);
}

std::string RenderHelp() { return SubcommandHelp(*MakeRenderCommand()); }

// Format, page and terminal checks come before Qt is started and the rows are loaded, so wrong
// usage ends the command before that work.
int RenderSubcommand::Run(std::ostream&, std::ostream& err) {
  ExportOptions options = ReadRowArguments(arguments_);
  options.warn = [&err](const std::string& w) { err << "tindral-cli render: " << w << "\n"; };
  const std::string format = FormatOfArguments(format_, options.output);
  const PageSetup page = Page(options.output, format);
  // SVG is text and may be shown on a terminal; the two binary formats may not.
  if (format != "svg") RequireNoTerminal(options.output, format == "pdf" ? "a PDF" : "a PNG picture");

  // Declared outside the if so that the application lives until Run returns, through all the
  // drawing. Qt allows one application object per process, so an existing one is used as it is.
  std::unique_ptr<QGuiApplication> app;
  if (!QGuiApplication::instance()) {
    // A score is drawn the same with or without a display; fonts come from fontconfig.
    static int argc = 3;
    // Static and writable because Qt keeps referring to argc and argv for as long as the
    // application exists, and may change them. The offscreen platform is what removes the need for
    // a display.
    static char name[] = "tindral-cli", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }

  try {
    const RowSet rows = LoadRows(options);
    // Without --format the output's name, already checked above, is enough for DrawRows. With it
    // the format has to be passed on, since a name such as - says nothing.
    if (!format_)
      DrawRows(rows, options.output, nullptr, options.practice.transpose, oneImage_,
               OutputFile::Accepts::kAnything, page);
    else
      DrawRowsAs(format, rows, options.output, nullptr, options.practice.transpose, oneImage_,
                 OutputFile::Accepts::kAnything, page);
  } catch (const OutputRefused& e) {
    // An output that is also an input counts as wrong usage, other refusals as failures. An
    // exception thrown inside a handler is not caught by the handlers beside it, so this
    // UsageError reaches the caller.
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
