// tindral-cli events: the exact output, the exit status and the messages, from the real
// executable.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestScores.h"

namespace tindral::test {
namespace {

namespace fs = std::filesystem;

// Each test writes a score into the fixture's scratch folder, runs the program through the shell,
// and gets back a CliRun. Both output streams are redirected to files in that folder and read back
// once the process has ended. A second run in the same test overwrites those files, but an earlier
// CliRun keeps its own copies. The tests tie status 0 to success, 1 to an input or output that
// fails, and 2 to wrong arguments.
struct CliRun {
  int status;  // exit status
  std::string out;
  std::string err;
};

// A file that is missing or empty gives an empty string: the insertion then only sets the fail bit
// of the string stream, and str() still works.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CliTest : public ScratchDirTest {
 protected:
  // Runs tindral-cli with `arguments` (already quoted for the shell). Standard output goes to
  // `device` when one is given (and is then not read back), else to a scratch file.
  CliRun Cli(const std::string& arguments, const std::string& device = "") {
    const fs::path out = dir_ / "stdout";
    const fs::path err = dir_ / "stderr";
    // Single quotes let the paths hold spaces, but a quote inside one would end it early. Standard
    // input is /dev/null, so a program that reads it meets the end of file instead of waiting.
    const std::string command = std::string("'") + TINDRAL_CLI + "' " + arguments + " >'" +
                                (device.empty() ? out.string() : device) + "' 2>'" +
                                err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    // system() returns a wait status, not an exit code. Anything but a normal exit becomes -1,
    // which no test expects.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, device.empty() ? Slurp(out) : "",
            Slurp(err)};
  }
};

TEST_F(CliTest, EventsPrintsTheExactFormat) {
  const fs::path score = Write("曲.txt", "1=Eb\n100\n6v-7v 0 1. | 2+ \xe7\xb0\xa1\xe8\xad\x9c\n");
  const CliRun run = Cli("events '" + score.string() + "'");
  EXPECT_EQ(run.status, 0);
  // Key 63 and 599 ms a beat give the numbers: 6v- is 63 + 9 - 12 = 60 for 599 / 2 = 299, a rest
  // has tune 0, 1. lasts 898 and 2+ lasts 2 * 599 = 1198.
  EXPECT_EQ(run.out,
            "midTune=63 beat=100 beatMs=599 ptr=5 language=classic\n"
            "60 299\n"
            "62 599\n"
            "0 599\n"
            "63 898\n"
            "65 1198\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CliTest, EventsOfAnEmptyMelody) {
  const CliRun run = Cli("events '" + Write("empty.txt", "1=G\n-30\n").string() + "'");
  EXPECT_EQ(run.status, 0);
  // The tempo -30 shows only in beatMs, 60000 / -30 = -2000, while beat stays 120.
  EXPECT_EQ(run.out, "midTune=67 beat=120 beatMs=-2000 ptr=0 language=classic\n");
}

TEST_F(CliTest, MissingFile) {
  const std::string missing = (dir_ / "nothing.txt").string();
  const CliRun run = Cli("events '" + missing + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tindral-cli: no such file: " + missing + "\n");
  // A folder is there, but is no score (the command line's table has the other kinds).
  const CliRun folder = Cli("events '" + dir_.string() + "'");
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "tindral-cli: " + dir_.string() + ": is a folder, not a score file\n");
}

TEST_F(CliTest, ReadErrorPrintsTheErrorText) {
  // The process that opens the path decides what "self" is, so this is the memory of tindral-cli,
  // not of the test.
  const CliRun run = Cli("events /proc/self/mem");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tindral-cli: cannot read /proc/self/mem: " + std::string(std::strerror(EIO)) + "\n");
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path score = Write("a.txt", "1=C\n120\n1 2 3");
  // /dev/full opens normally but fails writes with ENOSPC, so the program must notice the failed
  // write to exit with 1.
  const CliRun run = Cli("events '" + score.string() + "'", "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tindral-cli: cannot write the output: " + std::string(std::strerror(ENOSPC)) +
                         "\n");
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  for (const char* arguments : {"", "nonsense", "events", "events a b"}) {
    SCOPED_TRACE(arguments);
    const CliRun run = Cli(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

TEST_F(CliTest, HelpListsTheCommands) {
  const CliRun run = Cli("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Usage: tindral-cli"), std::string::npos);
  EXPECT_NE(run.out.find("events [--part N] FILE"), std::string::npos);
}

}  // namespace
}  // namespace tindral::test
