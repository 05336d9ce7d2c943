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

}  // namespace
