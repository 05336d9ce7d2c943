// tindral-cli in a pipe: a score written to its standard input (--stdin, /dev/stdin, a FIFO),
// the drawing or the sound read from its standard output (-o - with --format), and a terminal
// refused where the bytes are not text.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>

#include <thread>

#include "CliTestSupport.h"
#include "ReadScoreFile.h"

namespace {

using clitest::ReadFile;
using clitest::ScratchDir;

struct Piped {
  int status;  // -1: it did not end by exit
  std::string out, err;
};

// Where the program's standard input and output go.
enum class End { kPipe, kTerminal };

// Runs tindral-cli with `args`, `input` written to its standard input and its standard output
// read, each through a pipe or a terminal of its own; standard error goes to a file. The
// program is killed after 60 seconds, so that a read that waits forever fails the test.
Piped RunPiped(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input,
               End out = End::kPipe, End in = End::kPipe) {
  int inPair[2], outPair[2];  // [0] the reading end, [1] the writing end
  if (in == End::kTerminal ? openpty(&inPair[1], &inPair[0], nullptr, nullptr, nullptr) : pipe(inPair))
    return {-1, "", "no pipe"};
  if (out == End::kTerminal ? openpty(&outPair[0], &outPair[1], nullptr, nullptr, nullptr) : pipe(outPair))
    return {-1, "", "no pipe"};
  const std::string errFile = dir.File("stderr");
  const pid_t child = fork();
  if (child == 0) {
    dup2(inPair[0], STDIN_FILENO);
    dup2(outPair[1], STDOUT_FILENO);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    for (int fd : {inPair[0], inPair[1], outPair[0], outPair[1], err}) close(fd);
    alarm(60);
    std::vector<char*> argv{const_cast<char*>(TINDRAL_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(inPair[0]);
  close(outPair[1]);
  std::thread writer([fd = inPair[1], &input, in] {
    signal(SIGPIPE, SIG_IGN);  // a program that reads nothing closes the pipe
    for (std::size_t done = 0; done < input.size();) {
      const ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // A pipe ends by its closing; a terminal stays open while the program runs, as one does.
    if (in == End::kPipe) close(fd);
  });
  Piped result{-1, "", ""};
  char buffer[65536];
  for (ssize_t n; (n = read(outPair[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<std::size_t>(n));
  close(outPair[0]);  // a terminal ends in EIO once the program has closed it
  int raw = 0;
  waitpid(child, &raw, 0);
  writer.join();
  if (in == End::kTerminal) close(inPair[1]);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.err = ReadFile(errFile);
  return result;
}

constexpr const char* kClassic = "1=D\n96\n1 2 3 4 5 - 6 5\n";
// Jianpu-ly that only its name (.jly) tells from a classic score.
constexpr const char* kBare = "1 2 3 4 | 5 5 5 -\n";
// Two parts: its rows read the file twice (its parts, then each row).
constexpr const char* kHymn = "title=Hymn\ninstrument=Flute\n1 2 3 4\nNextPart\ninstrument=Cello\n5 6 7 1'\n";

// What goes to standard output is, byte for byte, the file that -o FILE writes: the score read
// from standard input by --stdin under the name of the file (--stdin-name), or from /dev/stdin.
TEST(StandardStreams, StandardOutputGetsTheFileThatANameGets) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kClassic);
  const std::string hymn = dir.Write("hymn.jly", kHymn);
  const std::string bare = dir.Write("bare.jly", kBare);
  const struct Case {
    const char* name;
    std::vector<std::string> toFile;    // then -o FILE SCORE
    const char* extension;
    std::vector<std::string> toStdout;  // then -o -
    std::string input;
  } cases[] = {
      {"png", {"render"}, "png", {"render", "--format", "png", "--stdin", "--stdin-name", "a.txt"}, kClassic},
      {"svg", {"render"}, "svg", {"render", "--format", "SVG", "--stdin", "--stdin-name", "a.txt"}, kClassic},
      {"wav", {"audio"}, "wav", {"audio", "--format", "wav", "--stdin", "--stdin-name", "a.txt"}, kClassic},
      {"flac", {"audio"}, "flac", {"audio", "--format", "flac", "--stdin", "--stdin-name", "a.txt"}, kClassic},
      {"midi", {"midi"}, "mid", {"midi", "--stdin", "--stdin-name", "a.txt"}, kClassic},
      {"jianpu-ly by its name", {"midi"}, "mid", {"midi", "--stdin", "--stdin-name", "hymn.jly"}, kHymn},
      {"jianpu-ly drawn", {"render"}, "png", {"render", "--format", "png", "--stdin", "--stdin-name", "hymn.jly"}, kHymn},
      {"jianpu-ly by its name only", {"midi"}, "mid", {"midi", "--stdin", "--stdin-name", "bare.jly"}, kBare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> toFile = c.toFile;
    const std::string file = dir.File(std::string("out.") + c.extension);
    toFile.insert(toFile.end(), {"-o", file, c.input == kHymn ? hymn : c.input == kBare ? bare : score});
    const Piped written = RunPiped(dir, toFile, "");
    ASSERT_EQ(written.status, 0) << written.err;
    std::vector<std::string> toStdout = c.toStdout;
    toStdout.insert(toStdout.end(), {"-o", "-"});
    const Piped piped = RunPiped(dir, toStdout, c.input);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_FALSE(ReadFile(file).empty());
    EXPECT_TRUE(piped.out == ReadFile(file)) << piped.out.size() << " bytes, not " << ReadFile(file).size();
    std::filesystem::remove(file);
  }
  // Under another name the bare text is a classic score, which plays otherwise.
  Piped classic = RunPiped(dir, {"midi", "--stdin", "--stdin-name", "bare.jlx", "-o", "-"}, kBare);
  const Piped jly = RunPiped(dir, {"midi", "--stdin", "--stdin-name", "bare.jly", "-o", "-"}, kBare);
  EXPECT_EQ(classic.status, 0) << classic.err;
  ASSERT_NE(classic.out.find("bare.jlx"), std::string::npos);
  classic.out.replace(classic.out.find("bare.jlx"), 8, "bare.jly");
  EXPECT_NE(classic.out, jly.out);
  // A PDF says when it was made: the same pages, not the same bytes.
  const Piped pdf = RunPiped(dir, {"render", "--format", "pdf", "-o", "-", "/dev/stdin"}, kHymn);
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(pdf.out.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.out.find("%%EOF"), std::string::npos);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "bare.jly", "hymn.jly", "stderr"}));
}

// A score from a pipe the program holds is read once and kept: /dev/stdin among the FILEs
// gives its rows what a file of the same name gives them, a jianpu-ly text found by its content
// (no .jly name), each of its two parts in a row. A FIFO named by its path stays no score, for
// the command line and for the window's own reader.
TEST(StandardStreams, StandardInputAmongTheFilesIsReadOnce) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kClassic);
  std::filesystem::create_directory(dir.File("ref"));
  const std::string hymn = dir.Write("ref/stdin", kHymn);  // named as standard input's track
  const Piped reference = RunPiped(dir, {"midi", "-o", dir.File("ref.mid"), score, hymn}, "");
  ASSERT_EQ(reference.status, 0) << reference.err;
  const Piped piped = RunPiped(dir, {"midi", "-o", dir.File("piped.mid"), score, "/dev/stdin"}, kHymn);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(ReadFile(dir.File("piped.mid")) == ReadFile(dir.File("ref.mid")));
  EXPECT_NE(ReadFile(dir.File("ref.mid")).find("stdin \xC2\xB7 2 Cello"), std::string::npos);

  const std::string fifo = dir.File("fifo.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const Piped named = RunPiped(dir, {"midi", "-o", dir.File("fifo.mid"), fifo}, kHymn);
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find(fifo + ": not a regular file"), std::string::npos) << named.err;
  std::string bytes;
  EXPECT_FALSE(tindral::ReadScoreFile(fifo, bytes));
}

// What cannot be done is said before anything is written: the format standard output lacks or
// that contradicts the name, --stdin with FILEs or from a terminal, and bytes that are not text
// (PNG, PDF, sound, MIDI) to a terminal. SVG is text, and goes to the terminal.
TEST(StandardStreams, UsageErrorsSayWhatIsMissing) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kClassic);
  const struct Case {
    std::vector<std::string> args;
    End out, in;
    int status;
    const char* said;  // on standard error; for status 0, on standard output
  } cases[] = {
      {{"render", "-o", "-", score}, End::kPipe, End::kPipe, 2, "give --format svg, png or pdf"},
      {{"render", "--format", "bmp", "-o", "-", score}, End::kPipe, End::kPipe, 2, "--format must be svg, png or pdf, not \"bmp\""},
      {{"render", "--format", "pdf", "-o", dir.File("x.png"), score}, End::kPipe, End::kPipe, 2, "contradicts"},
      {{"render", "--format", "pdf", "--dpi", "300", "-o", "-", score}, End::kPipe, End::kPipe, 2, "--dpi is for PNG"},
      {{"audio", "-o", "-", score}, End::kPipe, End::kPipe, 2, "for standard output --format names it"},
      {{"audio", "--format", "mp3", "-o", dir.File("x.flac"), score}, End::kPipe, End::kPipe, 2, "contradicts"},
      {{"audio", "--format", "aac", "-o", "-", score}, End::kPipe, End::kPipe, 2, "--format must be wav, flac"},
      {{"midi", "--stdin", "-o", dir.File("x.mid"), score}, End::kPipe, End::kPipe, 2, "give no FILE"},
      {{"midi", "--stdin-name", "a.jly", "-o", dir.File("x.mid"), score}, End::kPipe, End::kPipe, 2, "--stdin, which is not given"},
      {{"midi", "--stdin", "--stdin-name", "d/a.jly", "-o", dir.File("x.mid")}, End::kPipe, End::kPipe, 2, "without a folder"},
      {{"midi", "-o", dir.File("x.mid")}, End::kPipe, End::kPipe, 2, "(FILE..., or --stdin)"},
      {{"midi", "--stdin", "-o", dir.File("x.mid")}, End::kPipe, End::kTerminal, 2, "standard input is a terminal"},
      {{"render", "--format", "png", "-o", "-", score}, End::kTerminal, End::kPipe, 2, "standard output is a terminal"},
      {{"render", "--format", "pdf", "-o", "-", score}, End::kTerminal, End::kPipe, 2, "a PDF is not text"},
      {{"audio", "--format", "wav", "-o", "-", score}, End::kTerminal, End::kPipe, 2, "is a terminal"},
      {{"midi", "-o", "-", score}, End::kTerminal, End::kPipe, 2, "is a terminal"},
      {{"render", "--format", "svg", "-o", "-", score}, End::kTerminal, End::kPipe, 0, "<svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    const Piped p = RunPiped(dir, c.args, "", c.out, c.in);
    EXPECT_EQ(p.status, c.status) << p.err;
    if (c.status == 0) {
      EXPECT_NE(p.out.find(c.said), std::string::npos);
      continue;
    }
    EXPECT_NE(p.err.find(c.said), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("Usage: tindral-cli"), std::string::npos) << p.err;
    EXPECT_EQ(p.out, "");
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "stderr"}));
}

}  // namespace
