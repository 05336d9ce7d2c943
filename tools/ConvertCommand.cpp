/*
 * Turns a classic score into jianpu-ly text, to a file or to standard output. Describe binds the
 * two arguments to members, which the parse must fill before Run reads them. Run refuses a wrong
 * output name, reads the bytes, makes sure they are not jianpu-ly already, and only then converts
 * and writes. Failures of reading, writing and memory all end in one message on standard error and
 * the status for failure.
 */
#include "ConvertCommand.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <filesystem>
#include <new>
#include <ostream>
#include <string>
#include <system_error>

#include "ClassicSong.h"
#include "ExportError.h"
#include "OutputFile.h"
#include "ReadScoreFile.h"
#include "RowReading.h"
#include "ScoreLanguage.h"
#include "ScoreReadError.h"

namespace tindral {
namespace {

constexpr const char* kConvertDetails =
    R"(Writes the classic score FILE as jianpu-ly text (OUT.jly) that plays exactly the same
notes: every key, onset and length as the player plays them from FILE, the key line as the
key (1=...), the tempo as a tempo mark, each "|" a bar line. Lengths the classic rules cut to
whole milliseconds are written as tied notes of those lengths. The window's
转换为 jianpu-ly 文本 writes the same text.
)";

constexpr const char* kConvertClosing =
    "Exit status: 0 written; 1 FILE cannot be read, is jianpu-ly already, or OUT cannot be\n"
    "written (nothing is left behind); 2 wrong usage.\n\n"
    "Example:\n  tindral-cli convert -o song.jly song.txt\n";

// Folds the ASCII letters by hand, so "SONG.JLY" passes whatever the locale. The length test keeps
// substr from starting before the name does.
bool EndsWithJly(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".jly";
}

// tindral-cli convert -o OUT.jly FILE
class ConvertSubcommand : public Subcommand {
 public:
  ConvertSubcommand()
      : Subcommand({"convert", "write the classic score FILE as jianpu-ly text OUT.jly that plays the same",
                    kConvertDetails, kConvertClosing}) {}
  void Describe(CommandDescription& description) override {
    description.Require(description.app.add_option("-o,--output", output_,
                                                    "the jianpu-ly file to write (.jly; - for standard output)")
                            ->type_name("OUT.jly"),
                        "convert needs -o OUT.jly");
    description.Require(description.app.add_option("FILE", fileName_, "the classic score to read"),
                        "convert takes exactly one FILE");
  }

  int Run(std::ostream& out, std::ostream& err) override {
    // Checked before anything is read, so a wrong name costs no work; "-" has no extension to
    // check.
    if (output_ != "-" && !EndsWithJly(output_))
      throw UsageError("-o " + output_ + ": convert writes jianpu-ly text, whose file name ends in .jly");
    std::string bytes;
    try {
      // False stands for a file that is not there or not regular; a file that fails while being
      // read arrives as a ScoreReadError below.
      if (!ReadScoreFile(fileName_, bytes)) {
        err << "tindral-cli convert: " << fileName_ << ": no such score file (nothing there, or not a regular file)\n";
        return kExitFailed;
      }
      if (DetectScoreLanguage(fileName_, bytes) == ScoreLanguage::JianpuLy) {
        err << "tindral-cli convert: " << fileName_ << ": is jianpu-ly text already\n";
        return kExitFailed;
      }
      // The bytes are moved away here, so the language has to be detected before this line.
      const RowReading reading(std::move(bytes), nullptr, ReadAs{fileName_});
      const std::string text = ClassicAsJianpuLy(reading.Written(), reading.Text());
      // No OutputFile is involved here, and a failed write does not show in this status:
      // RunCliProgram finds it when it flushes standard output.
      if (output_ == "-") {
        out << text;
        return kExitOk;
      }
      std::error_code same;
      // Compares the files behind the names, so "./a.jly" or a link to the score is caught too.
      // The overload with an error code returns false where the output does not exist yet, instead
      // of throwing.
      if (std::filesystem::equivalent(output_, fileName_, same)) {
        err << "tindral-cli convert: " << output_ << ": is the score being read\n";
        return kExitFailed;
      }
      OutputFile file(output_);
      file.Write(text);
      file.Commit();
    } catch (const ScoreReadError& error) {
      err << "tindral-cli convert: " << error.what() << '\n';
      return kExitFailed;
    } catch (const ExportError& error) {
      err << "tindral-cli convert: " << error.what() << '\n';
      return kExitFailed;
    } catch (const std::bad_alloc&) {
      // Borrows ScoreReadError only for its wording, so that running out of memory reads like any
      // other failure to read this file.
      err << "tindral-cli convert: " << ScoreReadError(fileName_, ENOMEM).what() << '\n';
      return kExitFailed;
    }
    return kExitOk;
  }

 private:
  std::string output_;
  std::string fileName_;
};

}  // namespace

std::unique_ptr<Subcommand> MakeConvertCommand() { return std::make_unique<ConvertSubcommand>(); }

}  // namespace tindral
