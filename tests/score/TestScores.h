#pragma once

// Helpers shared by the score tests.

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "TMusicBook.h"

namespace tindral::test {

// Expects `check` to return 0 where files without read permission cannot be read. Root reads
// every file, so as root it runs in a child process that has given up root for the
// unprivileged user "nobody" (skipped when there is none).
inline void ExpectZeroWithoutPrivilege(const std::function<int()>& check) {
  if (::geteuid() != 0) {
    EXPECT_EQ(check(), 0);
    return;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "running as root and there is no user 'nobody'";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  EXPECT_EXIT(
      {
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) {
          std::fprintf(stderr, "cannot become nobody: %s\n", std::strerror(errno));
          std::_Exit(2);
        }
        std::_Exit(check());
      },
      testing::ExitedWithCode(0), "");
}

struct Event {
  int tune;
  std::int32_t dur;
  friend bool operator==(const Event&, const Event&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "(" << e.tune << ", " << e.dur << ")";
  }
};

inline std::vector<Event> EventsOf(const TMusicBook& book) {
  std::vector<Event> events;
  for (const TNote& note : book.Melody) events.push_back({note.tune, note.dur});
  return events;
}

inline TMusicBook Read(std::string_view text) {
  TMusicBook book;
  book.LoadText(text);
  return book;
}

// The name of a table row, made safe for GoogleTest.
inline std::string RowName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += plain ? c : '_';
  }
  return out;
}

// A fresh folder for each test, removed with everything in it afterwards. Open to all, so that
// an unprivileged process can reach the files in it.
class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tindral-score-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path Write(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = dir_ / std::filesystem::path(name);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::filesystem::path dir_;
};

}  // namespace tindral::test
