// CheckScoreFile: why a name would not be read (what the window marks a row with), and which
// dropped files count as text.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "ScoreFileCheck.h"
#include "TestScores.h"

namespace tindral::test {
namespace {

namespace fs = std::filesystem;

using ScoreFileCheckTest = ScratchDirTest;

TEST_F(ScoreFileCheckTest, SaysWhyANameWouldNotBeRead) {
  Write("tune.txt", "1=C\n120\n1 2 3");
  Write("empty.txt", "");
  Write("binary.txt", std::string("1=C\n120\n1\0\x01", 11));
  Write("score.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj");
  Write("score.mxl", "PK\x03\x04\x14");
  Write("乐谱.txt", "1=C\n120\n５ 1");  // Chinese text is text
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0) << std::strerror(errno);
  fs::create_symlink(dir_ / "gone.txt", dir_ / "dangling");
  struct Case {
    std::string name;
    FileProblem asScore, asText;
  };
  const Case cases[] = {
      {(dir_ / "tune.txt").string(), FileProblem::kNone, FileProblem::kNone},
      {(dir_ / "empty.txt").string(), FileProblem::kNone, FileProblem::kNone},
      {(dir_ / "乐谱.txt").string(), FileProblem::kNone, FileProblem::kNone},
      {(dir_ / "binary.txt").string(), FileProblem::kNone, FileProblem::kNotText},
      {(dir_ / "score.pdf").string(), FileProblem::kNone, FileProblem::kNotText},
      {(dir_ / "score.mxl").string(), FileProblem::kNone, FileProblem::kNotText},
      {(dir_ / "missing.txt").string(), FileProblem::kMissing, FileProblem::kMissing},
      {(dir_ / "dangling").string(), FileProblem::kMissing, FileProblem::kMissing},
      {(dir_ / "tune.txt/below").string(), FileProblem::kMissing, FileProblem::kMissing},
      {"", FileProblem::kMissing, FileProblem::kMissing},
      {(dir_ / "folder").string(), FileProblem::kFolder, FileProblem::kFolder},
      {(dir_ / "fifo").string(), FileProblem::kNotRegular, FileProblem::kNotRegular},
      {"/dev/null", FileProblem::kNotRegular, FileProblem::kNotRegular},
      // Opens, and reading at address 0, which is never mapped, fails: for root too.
      {"/proc/self/mem", FileProblem::kReadError, FileProblem::kReadError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFileProblem(c.name).problem, c.asScore) << c.name;
    EXPECT_EQ(FindFileProblem(c.name, true).problem, c.asText) << c.name;
  }
  EXPECT_EQ(FindFileProblem("/proc/self/mem").errorNumber, EIO);
}

// What stands where no regular file is, for the messages that name it: a socket does not even
// open (ENXIO), a FIFO and a device do.
TEST_F(ScoreFileCheckTest, NamesWhatStandsWhereNoFileIs) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0) << std::strerror(errno);
  const std::string socketPath = (dir_ / "socket").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0) << std::strerror(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  const struct {
    std::string name;
    NotRegularKind kind;
  } cases[] = {
      {(dir_ / "fifo").string(), NotRegularKind::kFifo},
      {socketPath, NotRegularKind::kSocket},
      {"/dev/null", NotRegularKind::kDevice},
  };
  for (const auto& c : cases) {
    const ScoreFileCheck check = FindFileProblem(c.name);
    EXPECT_EQ(check.problem, FileProblem::kNotRegular) << c.name;
    EXPECT_EQ(check.kind, c.kind) << c.name;
  }
  ::close(listener);
}

// No read permission (as "nobody" when run as root).
TEST_F(ScoreFileCheckTest, NoPermission) {
  const fs::path path = Write("锁住.txt", "1=C\n120\n1");
  fs::permissions(path, fs::perms::none);
  ExpectZeroWithoutPrivilege([&] {
    const ScoreFileCheck c = FindFileProblem(path.string());
    return c.problem == FileProblem::kNoPermission && c.errorNumber == EACCES ? 0 : 1;
  });
}

}  // namespace
}  // namespace tindral::test
