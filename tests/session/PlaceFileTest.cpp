// A score file put in a row: a jianpu-ly song of several parts fills as many rows from it (the
// next free ones, never the percussion row it was not given), each its part with the instrument
// its instrument= names; too few rows change nothing and say why; anything else fills its row.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ManualClock.h"
#include "PlaySession.h"
#include "RecordingOutput.h"

namespace {

namespace fs = std::filesystem;
using tindral::kRowCount;
using tindral::PlaySession;

// Three parts: a flute, a cello and an instrument no table knows.
const std::string kThreeParts =
    "title=三声部\n1=C\n4/4\ninstrument=Flute\n3 4 5 5 |\nNextPart\ninstrument=Cello\n1, - 5,, - |\n"
    "NextPart\ninstrument=Kazoo\n1 1 1 1 |\n";
const std::string kOnePart = "title=独唱\n1=C\n4/4\ninstrument=Flute\n1 2 3 4 |\n";
const std::string kClassic = "1=C\n120\n1 2 3\n";

constexpr int kFlute = 73, kCello = 42;
constexpr int kOwnInstrument = 5;  // what every row was given before the file came
constexpr int kDroppedRowVolume = 6;

class PlaceFile : public ::testing::Test {
 protected:
  PlaceFile() {
    std::string pattern = (fs::temp_directory_path() / "tindral-place-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    for (int i = 0; i < kRowCount; ++i) session.SetInstrument(i, i == tindral::kPercussionRow ? 0 : kOwnInstrument);
  }
  ~PlaceFile() override {
    session.Close();
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  fs::path dir_;
  tindral::ManualClock clock;
  tindral::RecordingOutput output{clock};
  PlaySession session{[this] { return std::make_unique<tindral::ForwardingOutput>(output); }, clock};
};

struct PlaceCase {
  const char* name;
  const std::string* text;
  const char* fileName;
  std::vector<int> taken;  // rows that have a file before
  int row;                 // where it is put
  std::vector<int> filled;  // the rows filled, part p in filled[p]; none: refused
  std::vector<std::optional<int>> programs;  // each filled row's instrument, none: its own
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlaceFileCases : public PlaceFile, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceFileCases, FillsTheRowsOfItsPartsOrNone) {
  const PlaceCase& c = GetParam();
  const std::string other = Write("other.txt", kClassic);
  for (const int r : c.taken) session.SetFileName(r, other);
  session.SetVolume(c.row, kDroppedRowVolume);
  const std::string file = Write(c.fileName, *c.text);
  struct Heard : tindral::SessionListener {
    std::vector<std::string> told;
    void RowChanged(int row) override { told.push_back("row " + std::to_string(row)); }
    void RowsRead() override { told.push_back("read"); }
  } heard;
  session.SetListener(&heard);
  const PlaySession::Placement placed = session.PlaceFile(c.row, file);
  session.SetListener(nullptr);

  EXPECT_EQ(placed.rows, c.filled);
  if (c.filled.empty()) {
    // Nothing changed, and the message names the file, its parts and the rows there are.
    EXPECT_TRUE(heard.told.empty());
    for (int r = 0; r < kRowCount; ++r) {
      const bool taken = std::find(c.taken.begin(), c.taken.end(), r) != c.taken.end();
      EXPECT_EQ(session.GetRow(r).FileName(), taken ? other : "") << "row " << r;
      EXPECT_EQ(session.GetRow(r).Part(), 0u);
    }
    EXPECT_NE(placed.refusal.find(std::string("“") + c.fileName + "”"), std::string::npos) << placed.refusal;
    EXPECT_NE(placed.refusal.find("有 3 个声部"), std::string::npos) << placed.refusal;
    EXPECT_NE(placed.refusal.find("只有 2 行可放"), std::string::npos) << placed.refusal;
    return;
  }
  EXPECT_EQ(placed.refusal, "");
  std::vector<std::string> told;
  for (const int r : c.filled) told.push_back("row " + std::to_string(r));
  if (c.text != &kClassic) told.push_back("read");
  EXPECT_EQ(heard.told, told);
  for (std::size_t p = 0; p < c.filled.size(); ++p) {
    const tindral::Row& row = session.GetRow(c.filled[p]);
    SCOPED_TRACE("part " + std::to_string(p));
    EXPECT_EQ(row.FileName(), file);
    EXPECT_EQ(row.Part(), p);
    EXPECT_EQ(row.Instrument(), c.programs[p].value_or(kOwnInstrument));
    EXPECT_EQ(session.Settings(c.filled[p]).instrument.load(), c.programs[p].value_or(kOwnInstrument));
    EXPECT_EQ(row.Volume(), kDroppedRowVolume);
    // A song's parts are read as they are put; a classic score waits for Play.
    if (c.text == &kClassic) {
      EXPECT_EQ(row.Reading(), nullptr);
    } else {
      ASSERT_NE(row.Reading(), nullptr);
      EXPECT_EQ(row.Reading()->Part(), p);
    }
  }
  // The rows left out are as they were.
  for (int r = 0; r < kRowCount; ++r) {
    if (std::find(c.filled.begin(), c.filled.end(), r) != c.filled.end()) continue;
    const bool taken = std::find(c.taken.begin(), c.taken.end(), r) != c.taken.end();
    EXPECT_EQ(session.GetRow(r).FileName(), taken ? other : "") << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PlaceFileCases,
    ::testing::Values(
        PlaceCase{"ThreePartsFromTheFirstRow", &kThreeParts, "hymn.jly", {}, 0, {0, 1, 2},
                  {kFlute, kCello, std::nullopt}},
        // Rows that have a file are passed over; the row put in is taken whatever it had.
        PlaceCase{"PassesOverRowsWithAFile", &kThreeParts, "hymn.jly", {1, 3, 4}, 1, {1, 2, 5},
                  {kFlute, kCello, std::nullopt}},
        // A melody on the percussion channel would sound as drums.
        PlaceCase{"NeverThePercussionRowAfterTheFirst", &kThreeParts, "hymn.jly", {}, 8, {8, 10, 11},
                  {kFlute, kCello, std::nullopt}},
        // Put in the percussion row itself, the first part plays there with the row's sounds.
        PlaceCase{"PutInThePercussionRow", &kThreeParts, "hymn.jly", {}, 9, {9, 10, 11},
                  {0, kCello, std::nullopt}},
        // Content alone tells jianpu-ly, whatever the name.
        PlaceCase{"JianpuLyByContent", &kThreeParts, "hymn.txt", {}, 0, {0, 1, 2},
                  {kFlute, kCello, std::nullopt}},
        PlaceCase{"TooFewRowsAtTheEnd", &kThreeParts, "hymn.jly", {}, 14, {}, {}},
        PlaceCase{"TooFewRowsBetweenFiles", &kThreeParts, "hymn.jly", {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15},
                  0, {}, {}},
        PlaceCase{"OnePartFillsItsRow", &kOnePart, "solo.jly", {}, 4, {4}, {kFlute}},
        PlaceCase{"ClassicFillsItsRow", &kClassic, "tune.txt", {}, 4, {4}, {std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// A row that played a part of a song plays the first part of whatever comes into it next.
TEST_F(PlaceFile, ANewFileInARowOfAPartIsItsFirstPart) {
  const std::string song = Write("hymn.jly", kThreeParts);
  ASSERT_EQ(session.PlaceFile(0, song).rows.size(), 3u);
  ASSERT_EQ(session.GetRow(2).Part(), 2u);
  const std::string tune = Write("tune.txt", kClassic);
  EXPECT_EQ(session.PlaceFile(2, tune).rows, std::vector<int>{2});
  EXPECT_EQ(session.GetRow(2).Part(), 0u);
  session.SetFileName(1, Write("typed.txt", kClassic));  // typed into the box
  EXPECT_EQ(session.GetRow(1).Part(), 0u);
  EXPECT_EQ(session.Read(), std::nullopt);
  EXPECT_EQ(session.GetRow(1).Reading()->Part(), 0u);
}

// Every part plays on its own row's channel at Play.
TEST_F(PlaceFile, EachPartPlaysOnItsRow) {
  ASSERT_EQ(session.PlaceFile(3, Write("hymn.jly", kThreeParts)).rows, (std::vector<int>{3, 4, 5}));
  const PlaySession::PlayResult played = session.Play();
  EXPECT_EQ(played.started, (std::vector<int>{3, 4, 5}));
  for (const int r : {3, 4, 5}) {
    ASSERT_NE(session.Player(r), nullptr);
    EXPECT_EQ(session.GetRow(r).Reading()->Part(), static_cast<std::size_t>(r - 3));
  }
}

}  // namespace
