// tindral FILE...: the program itself (RunWindowProgram, with its own QApplication) fills the
// rows with the names as the command line gives them: the file system's bytes, even where
// they are not UTF-8, and Qt's own options taken out.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UntMain.h"
#include "WindowProgram.h"

namespace {

TEST(WindowArguments, RowsKeepTheNamesBytes) {
  char folder[] = "/tmp/tindral-arguments-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string bad = std::string(folder) + "/bad\xff\xfe.txt";
  const std::string good = std::string(folder) + "/曲.txt";
  for (const std::string& name : {bad, good}) std::ofstream(name) << "1=C\n120\n1 2 3\n";

  std::vector<std::string> words = {"tindral", "-platform", "offscreen", bad, "-", good};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> names;
  std::vector<bool> marked;
  const int status = tindral::RunWindowProgram(static_cast<int>(words.size()), argv.data(), [&](TFmMain& w) {
    for (int row = 0; row < 3; ++row) {
      names.push_back(w.Session().GetRow(row).FileName());
      marked.push_back(!w.Edits[row]->toolTip().isEmpty());
    }
    QTimer::singleShot(0, &w, &QWidget::close);
  });
  std::filesystem::remove_all(folder);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(names, (std::vector<std::string>{bad, "", good}));
  EXPECT_EQ(marked, (std::vector<bool>{false, false, false}));
}

// An option that neither Qt nor Tindral knows is a usage error, as in tindral-cli, and no
// window opens; after --, a name like an option is a score file.
TEST(WindowArguments, UnknownOptionsAreAUsageError) {
  const struct {
    std::vector<std::string> words;  // after the program and Qt's own -platform offscreen
    int status;
    std::string said;   // on standard error
    std::string row1;   // the first row's name, as it ends
  } cases[] = {
      {{"--bogus"}, 2, "tindral: unknown option '--bogus'\nTry 'tindral --help'.\n", ""},
      {{"-x", "a.txt"}, 2, "tindral: unknown option '-x'\n", ""},
      {{"--", "-x.txt"}, 0, "", "/-x.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front());
    std::vector<std::string> words = {"tindral", "-platform", "offscreen"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    bool shown = false;
    std::string row1;
    testing::internal::CaptureStderr();
    const int status = tindral::RunWindowProgram(static_cast<int>(words.size()), argv.data(), [&](TFmMain& w) {
      shown = true;
      row1 = w.Session().GetRow(0).FileName();
      QTimer::singleShot(0, &w, &QWidget::close);
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(shown, c.status == 0);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_TRUE(row1.ends_with(c.row1)) << row1;
  }
}

}  // namespace
