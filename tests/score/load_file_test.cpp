// LoadMelody on real files: names that name no file, files that cannot be read, Chinese paths.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "TMusicBook.h"
#include "TestScores.h"

namespace tindral::test {
namespace {

namespace fs = std::filesystem;

// Calls LoadMelody on files made in a scratch folder and tells its three outcomes apart: false for
// a name without a regular file, true for a file that was read, even an empty one, and a
// ScoreReadError for a file that is there but cannot be read. This helper checks the values of a
// new TMusicBook, which must survive a false result, an empty file and a read error. Its 500 ms is
// 60000 / 120. Loads that succeed are checked by their events instead.
void ExpectUntouched(const TMusicBook& book) {
  EXPECT_TRUE(book.Melody.empty());
  EXPECT_EQ(book.ptr, 0);
  EXPECT_EQ(book.midTune, 60);
  EXPECT_EQ(book.beat, 120);
  EXPECT_EQ(book.beatMs, 500);
}

using LoadFileTest = ScratchDirTest;

TEST_F(LoadFileTest, NamesThatNameNoFileGiveFalse) {
  const fs::path file = Write("a.txt", "1=C\n120\n1");
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0) << std::strerror(errno);
  // The link itself exists but its target does not, so finding a directory entry is not enough to
  // count as a file.
  fs::create_symlink(dir_ / "gone.txt", dir_ / "dangling");
  const std::string names[] = {
      "",
      (dir_ / "missing.txt").string(),
      (dir_ / "missing" / "a.txt").string(),
      (file / "under_a_file").string(),
      (dir_ / "folder").string(),
      (dir_ / "fifo").string(),  // must not block waiting for a writer
      (dir_ / "dangling").string(),
      file.string() + std::string(1, '\0') + "x",
  };
  // The last name holds a zero byte after the path of a.txt, which exists. Passed on as a C string
  // it would be cut there and open that file, so the whole name has to be judged.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TMusicBook book;
    EXPECT_FALSE(book.LoadMelody(name));
    ExpectUntouched(book);
  }
}

TEST_F(LoadFileTest, ReadsTheFileAsLoadTextReadsItsBytes) {
  // GBK, carriage returns, a comment with ASCII second bytes.
  const std::string bytes = "1=F\r\n90\r\n1 2\xba\x86\xd7\x56 3. | 5v-\r\n\x1a" "7";
  const fs::path path = Write("score.txt", bytes);
  TMusicBook fromFile;
  ASSERT_TRUE(fromFile.LoadMelody(path.string()));
  const TMusicBook fromText = Read(bytes);
  EXPECT_EQ(EventsOf(fromFile), EventsOf(fromText));
  // One beat is 60000 / 90 = 666 ms. The 2 stays at 65 + 2 = 67 because the 0x56 after it, an
  // ASCII V, is the second byte of a GBK character and no octave sign. 5v- gives 65 + 7 - 12 = 60
  // for 333 ms. The 7 after the 0x1a byte adds no event.
  EXPECT_EQ(EventsOf(fromFile),
            (std::vector<Event>{{65, 666}, {67, 666}, {69, 999}, {60, 333}}));
  EXPECT_EQ(fromFile.midTune, 65);
  EXPECT_EQ(fromFile.beat, 90);
  EXPECT_EQ(fromFile.ptr, 4);
}

TEST_F(LoadFileTest, EmptyFileGivesTrueAndNoEvents) {
  TMusicBook book;
  EXPECT_TRUE(book.LoadMelody(Write("empty.txt", "").string()));
  ExpectUntouched(book);
}

TEST_F(LoadFileTest, ChinesePathsWork) {
  fs::create_directory(dir_ / fs::path("曲谱 簡譜"));
  const fs::path path = Write("曲谱 簡譜/小星星.txt", "1=G\n120\n1 1 5 5 6 6 5+");
  fs::create_symlink(path, dir_ / fs::path("链接.txt"));
  // The same score is read by its own path and through a link, which must be followed. Its last
  // note, 5+, is 67 + 7 = 74 and lasts 2 * 500 = 1000 ms.
  for (const fs::path& name : {path, dir_ / fs::path("链接.txt")}) {
    SCOPED_TRACE(name.string());
    TMusicBook book;
    ASSERT_TRUE(book.LoadMelody(name.string()));
    EXPECT_EQ(book.ptr, 7);
    EXPECT_EQ(book.Melody.back().tune, 74);
    EXPECT_EQ(book.Melody.back().dur, 1000);
  }
}

// A file that exists but fails on reading: /proc/self/mem opens, and reading at address 0,
// which is never mapped, fails with EIO.
TEST_F(LoadFileTest, ReadErrorNamesTheFileAndTheReason) {
  const std::string name = "/proc/self/mem";
  TMusicBook book;
  try {
    book.LoadMelody(name);
    // FAIL returns from the test, so the check after the handler runs only when the error was
    // raised.
    FAIL() << "no error raised";
  } catch (const ScoreReadError& error) {
    EXPECT_EQ(error.errorNumber(), EIO);
    EXPECT_EQ(error.fileName(), name);
    EXPECT_EQ(std::string(error.what()),
              "cannot read /proc/self/mem: " + std::string(std::strerror(EIO)));
  }
  ExpectUntouched(book);
}

// No read permission (as "nobody" when run as root).
TEST_F(LoadFileTest, NoPermissionNamesTheFileAndTheReason) {
  const fs::path path = Write("锁住.txt", "1=C\n120\n1");
  fs::permissions(path, fs::perms::none);
  const std::string expected = "cannot read " + path.string() + ": " + std::strerror(EACCES);

  // The result is an exit code rather than an EXPECT, because as root this runs in a child process
  // whose status is all that the parent checks. Returning false from LoadMelody counts as a
  // failure too: a file that is locked must not look like one that is missing.
  const auto tryRead = [&] {
    TMusicBook book;
    try {
      book.LoadMelody(path.string());
    } catch (const ScoreReadError& error) {
      // Comparing with the std::string expected compares the text of what(), not pointers.
      if (error.errorNumber() == EACCES && error.what() == expected && book.Melody.empty()) {
        return 0;
      }
      std::fprintf(stderr, "wrong error: %s\n", error.what());
      return 1;
    }
    std::fprintf(stderr, "read a file without permission\n");
    return 1;
  };

  ExpectZeroWithoutPrivilege(tryRead);
}

}  // namespace
}  // namespace tindral::test
