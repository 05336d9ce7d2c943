// A row's file is read once: while the file stays as the reading read it (the same inode, size
// and times to the nanosecond), Read, Play and the loader keep that reading; a file changed in any
// way is read again. And the loader's progress and cancel within one long file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileStamp.h"
#include "ManualClock.h"
#include "PlaySession.h"
#include "RecordingOutput.h"
#include "Row.h"
#include "RowLoader.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kFour = "1=C\n120\n1 2 3 4\n";
const std::string kFive = "1=C\n120\n5 6 7 1\n";  // the same size

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Sets the file's modification time; its change time becomes now.
void SetModified(const fs::path& path, const struct timespec& when) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct timespec Modified(const fs::path& path) {
  struct stat status{};
  ::stat(path.c_str(), &status);
  return status.st_mtim;
}

class ReadOnce : public ::testing::Test {
 protected:
  ReadOnce() {
    std::string pattern = (fs::temp_directory_path() / "tindral-read-once-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~ReadOnce() override { fs::remove_all(dir_); }

  // A file written this long ago is settled: its reading may stand for it (FileStamp.h).
  static void Settle() { std::this_thread::sleep_for(std::chrono::nanoseconds(tindral::kSettleNs) + 50ms); }

  fs::path dir_;
};

struct ChangeCase {
  const char* title;
  std::function<void(const fs::path&)> change;
  bool readAgain;   // a new reading object
  bool hasReading;  // after the second Read
  const char* melody;  // the first note's key after the second Read, with a reading
};

// Read again keeps the same reading object while the file is unchanged, and reads any change.
TEST_F(ReadOnce, AReadingStandsForItsFileUntilTheFileChanges) {
  const ChangeCase cases[] = {
      {"unchanged", [](const fs::path&) {}, false, true, "60"},
      // A save in place within the same second, of the same size: the times in ns tell it.
      {"rewritten, same size, same second",
       [](const fs::path& path) {
         const struct timespec before = Modified(path);
         Write(path, kFive);
         SetModified(path, {before.tv_sec, (before.tv_nsec + 1) % 1'000'000'000});
       },
       true, true, "67"},
      // Even with the very same modification time, the change time moves.
      {"rewritten, the same times put back",
       [](const fs::path& path) {
         const struct timespec before = Modified(path);
         Write(path, kFive);
         SetModified(path, before);
       },
       true, true, "67"},
      // An editor that saves by writing a new file and renaming it over the old one.
      {"replaced by rename",
       [](const fs::path& path) {
         const struct timespec before = Modified(path);
         const fs::path other = path.string() + ".new";
         Write(other, kFive);
         SetModified(other, before);
         fs::rename(other, path);
       },
       true, true, "67"},
      {"removed", [](const fs::path& path) { fs::remove(path); }, true, false, ""},
  };
  std::vector<tindral::Row> rows;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const fs::path path = dir_ / ("row" + std::to_string(i) + ".txt");
    Write(path, kFour);
    rows.emplace_back(static_cast<int>(i));
    rows.back().SetFileName(path.string());
  }
  Settle();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ChangeCase& c = cases[i];
    SCOPED_TRACE(c.title);
    tindral::Row& row = rows[i];
    ASSERT_TRUE(row.Read());
    const auto first = row.Reading();
    ASSERT_TRUE(first);
    ASSERT_TRUE(row.Stamp());
    EXPECT_TRUE(row.Unchanged());
    c.change(row.FileName());
    EXPECT_EQ(row.Unchanged(), !c.readAgain);
    EXPECT_EQ(row.Read(), c.hasReading);
    EXPECT_EQ(row.Reading() == first, !c.readAgain);
    ASSERT_EQ(row.Reading() != nullptr, c.hasReading);
    if (c.hasReading) {
      EXPECT_EQ(std::to_string(row.Reading()->Book().Melody[0].tune), c.melody);
    }
  }

  // What did not come from the file as it stands now is never kept in its place: an editor's
  // text let go, a file written just before it was read (its times may not yet tell a change),
  // a file that says it is empty (those of /proc do).
  const fs::path path = dir_ / "row.txt";
  Write(path, kFour);
  tindral::Row row;
  row.SetFileName(path.string());
  const auto written = std::chrono::steady_clock::now();
  ASSERT_TRUE(row.Read());
  if (std::chrono::steady_clock::now() - written < std::chrono::nanoseconds(tindral::kSettleNs / 2)) {
    EXPECT_FALSE(row.Stamp()) << "written just now";
    const auto first = row.Reading();
    row.Read();
    EXPECT_NE(row.Reading(), first);
  }
  Settle();
  row.Read();
  ASSERT_TRUE(row.Stamp());
  const auto settled = row.Reading();
  row.SetEditorText(kFive);
  EXPECT_FALSE(row.Stamp());
  row.ReleaseText();
  row.Read();
  EXPECT_NE(row.Reading(), settled);
  EXPECT_EQ(row.Reading()->Book().Melody[0].tune, 60) << "the file's again";

  tindral::Row proc;
  proc.SetFileName("/proc/self/status");
  ASSERT_TRUE(proc.Read());
  EXPECT_FALSE(proc.Stamp());
}

// A long file the rows read once needs no loader again, in Read and Play alike, and the reading
// stays the same object; a loader's job for an unchanged row reads nothing.
TEST_F(ReadOnce, AnUnchangedLongFileNeedsNoLoader) {
  std::string longText = "1=C\n120\n";
  while (longText.size() < tindral::RowLoader::kLongBytes) longText += "1 2 3 4 5 6 7 1 |\n";
  const fs::path longPath = dir_ / "long.txt", otherPath = dir_ / "other.txt";
  Write(longPath, longText);
  Write(otherPath, longText);
  Settle();
  tindral::ManualClock clock;
  tindral::RecordingOutput output{clock};
  tindral::PlaySession session([&] { return std::make_unique<tindral::ForwardingOutput>(output); }, clock);
  session.SetFileName(0, longPath.string());
  std::unique_ptr<tindral::RowLoader> loader = session.LoadRows();
  ASSERT_TRUE(loader);
  session.Read(loader->Take());
  const auto reading = session.GetRow(0).Reading();
  ASSERT_TRUE(reading);
  EXPECT_EQ(session.LoadRows(), nullptr);
  session.Read();
  EXPECT_EQ(session.GetRow(0).Reading(), reading);
  EXPECT_EQ(session.Play().started, (std::vector<int>{0}));
  EXPECT_EQ(session.GetRow(0).Reading(), reading);

  // With another long row to read, the loader passes over the unchanged one.
  session.SetFileName(1, otherPath.string());
  loader = session.LoadRows();
  ASSERT_TRUE(loader);
  const std::vector<tindral::RowLoad> loads = loader->Take();
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_TRUE(loads[0].unchanged);
  EXPECT_EQ(loads[0].reading, nullptr);
  EXPECT_FALSE(loads[1].unchanged);
  EXPECT_TRUE(loads[1].reading);
  session.Read(loads);
  EXPECT_EQ(session.GetRow(0).Reading(), reading);
  EXPECT_EQ(session.GetRow(1).Reading(), loads[1].reading);
  EXPECT_EQ(session.LoadRows(), nullptr);
  session.Close();
}

// One long file: the loader's progress moves while it reads it, not only at its end, and a
// cancel ends the reading there, not at the file's end.
TEST_F(ReadOnce, TheLoaderTellsProgressWithinAFileAndCancelsThere) {
  std::string text = "1=C\n120\n";
  const std::string line = "1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 | 1 2 3 4 5 6 7 1 |\n";
  while (text.size() < (std::size_t{8} << 20)) text += line;
  const fs::path path = dir_ / "huge.txt";
  Write(path, text);

  tindral::RowLoader whole({{0, path.string(), std::nullopt}});
  int between = 0;  // progress seen strictly between 0 and 1
  while (!whole.Done()) {
    const double p = whole.Progress();
    if (p > 0 && p < 1) ++between;
    std::this_thread::yield();
  }
  EXPECT_GT(between, 0);
  EXPECT_EQ(whole.Progress(), 1.0);
  const std::vector<tindral::RowLoad> loads = whole.Take();
  ASSERT_EQ(loads.size(), 1u);
  ASSERT_TRUE(loads[0].reading);
  EXPECT_EQ(loads[0].reading->Book().Melody.size(), (text.size() - 8) / line.size() * 32);

  tindral::RowLoader cancelled({{0, path.string(), std::nullopt}});
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (cancelled.Progress() == 0 && !cancelled.Done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  cancelled.Cancel();
  const double at = cancelled.Progress();
  EXPECT_GT(at, 0.0);
  while (!cancelled.Done()) std::this_thread::sleep_for(1ms);
  EXPECT_LT(cancelled.Progress(), 1.0) << "read on to the end after the cancel, from " << at;
  EXPECT_TRUE(cancelled.Take().empty());
}

}  // namespace
