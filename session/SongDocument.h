#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Row.h"
#include "SongFile.h"

namespace tindral {

// The song that the sixteen rows are, without widgets: the file it was read from or saved to
// (the file system's bytes; none until it has one), what that file held then, the song as opened
// (its title and the keys this program does not know, written back), the rows as they were last
// opened, saved or started, and the songs opened or saved last. The window's song menu and the
// command line's song reading go through it; it reads and writes no row itself.
class SongDocument {
 public:
  static constexpr std::size_t kMostRecent = 8;  // songs kept in Recent

  // Reads the song file `file` (regular files only). Throws SongError naming the file and the
  // reason (and the line and column of what is wrong in it).
  static SongFileReading Read(const std::string& file);
  // What a song sets in each row: its file name, part, instrument, volume, solo and mute (no
  // reading; the share of its volume is the session's to work out). A row the
  // song leaves out has the settings the rows start with.
  static RowSet RowsOf(const SongRows& song);

  // The song's file ("" for none), as the file system names it.
  const std::string& File() const { return file_; }
  // The song as `rows` hold it now: the opened song's title and unknown keys, the rows' files,
  // parts, instruments, volumes, solos and mutes.
  SongRows SongOf(const RowSet& rows) const;
  // Whether `rows` differ from the rows as last opened, saved or started.
  bool Changed(const RowSet& rows) const { return SongOf(rows) != saved_; }
  // Whether the song's file holds other bytes now than when it was last read or written (a save
  // over it would lose another program's changes); false while it cannot be read.
  bool ChangedOutside() const;

  // `song` was read from `file`: the document is that song now, and its file's bytes are as
  // they are now. Then the rows are given the song's (RowsOf) and MarkSaved.
  void Opened(const std::string& file, const SongRows& song);
  // The text to write for `rows` as the song file `file`.
  std::string Text(const RowSet& rows, const std::string& file) const;
  // `text` (Text) was written to `file` for `rows`: the song's file now, and its rows as saved.
  void Saved(const std::string& file, std::string text, const RowSet& rows);
  // No song file any more (新建曲目); then MarkSaved.
  void Clear();
  // The rows as they are now are no change (the rows a song, 新建曲目 or the start put in place,
  // or rows to be dropped without a second question).
  void MarkSaved(const RowSet& rows) { saved_ = SongOf(rows); }

  // The songs opened or saved last, newest first, as last set or remembered.
  const std::vector<std::string>& Recent() const { return recent_; }
  void SetRecent(std::vector<std::string> files) { recent_ = std::move(files); }
  // `file` first (once), at most kMostRecent; or `file` left out.
  void Remember(const std::string& file);
  void Forget(const std::string& file);

 private:
  void KeepRecent(const std::string& file, bool first);

  std::string file_;
  std::optional<std::string> bytes_;  // what file_ held when last read or written
  SongRows opened_;
  SongRows saved_;
  std::vector<std::string> recent_;
};

}  // namespace tindral
