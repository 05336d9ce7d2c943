// The song document: the song as the rows hold it, whether they changed, whether its file
// changed outside, the rows a song sets and the recent songs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "SongDocument.h"

namespace {

namespace fs = std::filesystem;
using tindral::Row;
using tindral::RowSet;
using tindral::SongRows;
using tindral::SongDocument;

RowSet RowsNamed(const std::string& first) {
  RowSet rows = SongDocument::RowsOf(SongRows{});
  rows[0].SetFileName(first);
  return rows;
}

TEST(SongDocument, RowsOfASongAndTheSongOfRows) {
  SongRows song;
  song.title = "小星星";
  song.unknown = "mood = \"calm\"\n";
  song.rows[2].file = "/m/b.txt";
  song.rows[2].instrument = 40;
  song.rows[2].volume = 3;
  song.rows[4].file = "/m/hymn.jly";
  song.rows[4].part = 2;
  song.rows[4].solo = true;
  song.rows[2].mute = true;
  const RowSet rows = SongDocument::RowsOf(song);
  EXPECT_TRUE(rows[4].Solo());
  EXPECT_FALSE(rows[4].Muted());
  EXPECT_TRUE(rows[2].Muted());
  EXPECT_FALSE(rows[2].Solo());
  EXPECT_EQ(rows[4].FileName(), "/m/hymn.jly");
  EXPECT_EQ(rows[4].Part(), 2u);
  EXPECT_EQ(rows[2].Part(), 0u);
  EXPECT_EQ(rows[2].Index(), 2);
  EXPECT_EQ(rows[2].FileName(), "/m/b.txt");
  EXPECT_EQ(rows[2].Instrument(), 40);
  EXPECT_EQ(rows[2].Volume(), 3);
  // A row the song leaves out has the settings the rows start with.
  EXPECT_EQ(rows[0].FileName(), "");
  EXPECT_EQ(rows[0].Instrument(), Row().Instrument());
  EXPECT_EQ(rows[0].Volume(), Row().Volume());

  SongDocument document;
  document.Opened("/nowhere/a.tindral", song);
  EXPECT_EQ(document.SongOf(rows), song);  // the title and unknown keys come with the rows
  document.MarkSaved(rows);
  EXPECT_FALSE(document.Changed(rows));
  RowSet changed = rows;
  changed[2].SetVolume(4);
  EXPECT_TRUE(document.Changed(changed));
  changed[2].SetVolume(3);
  EXPECT_FALSE(document.Changed(changed));  // back as saved
  changed[4].SetPart(1);
  EXPECT_TRUE(document.Changed(changed));
  changed[4].SetPart(2);
  EXPECT_FALSE(document.Changed(changed));
  changed[4].SetSolo(false);
  EXPECT_TRUE(document.Changed(changed));
  changed[4].SetSolo(true);
  changed[0].SetMute(true);
  EXPECT_TRUE(document.Changed(changed));
  document.Clear();
  EXPECT_EQ(document.File(), "");
  EXPECT_EQ(document.SongOf(rows).title, "");
}

// A save over a file that another program changed since it was read or written asks first.
TEST(SongDocument, ChangedOutsideOnlyForOtherBytes) {
  const fs::path dir = fs::temp_directory_path() / ("song-document-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "a.tindral").string();
  const auto write = [&](const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; };

  SongDocument document;
  EXPECT_FALSE(document.ChangedOutside());  // no file yet
  write("format = 1\n");
  document.Opened(file, SongRows{});
  EXPECT_FALSE(document.ChangedOutside());
  write("format = 1\n");  // written again, the same bytes
  EXPECT_FALSE(document.ChangedOutside());
  write("format = 1\ntitle = \"x\"\n");
  EXPECT_TRUE(document.ChangedOutside());

  const RowSet rows = RowsNamed((dir / "m.txt").string());
  const std::string text = document.Text(rows, file);
  write(text);
  document.Saved(file, text, rows);
  EXPECT_FALSE(document.ChangedOutside());
  EXPECT_FALSE(document.Changed(rows));
  EXPECT_NE(text.find("m.txt"), std::string::npos);
  fs::remove(file);
  EXPECT_FALSE(document.ChangedOutside());  // gone: nothing to lose
  fs::remove_all(dir);
}

TEST(SongDocument, RecentSongsNewestFirstOnceAtMostEight) {
  SongDocument document;
  document.SetRecent({"/s/b", "/s/a"});
  document.Remember("/s/a");  // again: to the top, once
  EXPECT_EQ(document.Recent(), (std::vector<std::string>{"/s/a", "/s/b"}));
  for (int i = 0; i < 10; ++i) document.Remember("/s/" + std::to_string(i));
  ASSERT_EQ(document.Recent().size(), SongDocument::kMostRecent);
  EXPECT_EQ(document.Recent().front(), "/s/9");
  EXPECT_EQ(document.Recent().back(), "/s/2");
  document.Forget("/s/5");
  EXPECT_EQ(document.Recent().size(), SongDocument::kMostRecent - 1);
  EXPECT_EQ(std::count(document.Recent().begin(), document.Recent().end(), "/s/5"), 0);
}

}  // namespace
