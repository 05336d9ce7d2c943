#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "PlayRules.h"
#include "Row.h"

namespace tindral {

// A song is one file (NAME.tindral): the sixteen rows of the main window, UTF-8 TOML that a
// person can read and edit:
//
//   format = 2
//   title = "小星星"
//
//   [[row]]
//   row = 1                  # 1-16 as the window numbers them; 10 is the percussion row
//   file = "hymn.jly"        # relative to the song's folder when below it, else absolute
//   part = 2                 # which part of a jianpu-ly song the row plays, 1-999
//   instrument = 40          # General MIDI program 0-127 (row 10: always 0)
//   volume = 7               # the volume slider's position 0-10
//   solo = true              # 独奏: the other rows sound quietly under it
//   mute = true              # 静音: the row is silent
//
// Only what the user set is written: a row that has no file and the window's instrument and
// volume at start is left out, as are the keys of a row that hold those (part 1, no solo and no
// mute among them). A
// file name whose bytes are not valid UTF-8 is written as `file_escaped` instead of `file`: the
// name with every such byte, and every '%', as %XX (two hexadecimal digits). Keys this program
// does not know are kept and written back after the ones it knows.
//
// A song whose rows all play their files' first parts is written as format 1, byte for byte as
// before parts were kept, so that an older Tindral opens it; one with a row of another part is
// format 2, which an older Tindral refuses as a format it does not know rather than play every
// such row's first part. Both are read. Solo and mute change no format: an older Tindral keeps
// them as keys it does not know and plays every row.
inline constexpr int kSongFormat = 2;        // the newest format this program reads and writes
inline constexpr int kSongFormatNoParts = 1;  // the format of songs whose rows play first parts
inline constexpr int kMaxSongPart = 999;      // the highest `part`
inline constexpr std::string_view kSongExtension = ".tindral";

// Whether a file name names a song (by its extension) rather than a score.
bool IsSongFileName(std::string_view name);

struct SongRow {
  std::string file;  // the file system's bytes, "" for none: absolute, or as the song was named
  std::size_t part = 0;  // which part of the file the row plays, from 0 (the file says from 1)
  int instrument = Row().Instrument();  // General MIDI program 0-127
  int volume = Row().Volume();          // slider position 0-kMaxVolume
  bool solo = false;
  bool mute = false;
  // The keys of this row that the program does not know, as TOML lines "key = value" (tables
  // written inline), to be written back as they came.
  std::string unknown;

  // Nothing set: no file, the first part, the instrument and volume the window starts with, no
  // solo, no mute, no unknown key.
  bool IsEmpty() const;
  bool operator==(const SongRow&) const = default;
};

struct SongRows {
  std::string title;  // UTF-8; "" for none
  std::array<SongRow, kRowCount> rows;  // index = row index 0-15
  // The top-level keys and tables the program does not know, as TOML text written back as is.
  std::string unknown;

  bool operator==(const SongRows&) const = default;
};

// A song as read, and what was kept without being understood (unknown keys), one line each as
// FILE:LINE:COLUMN: message, for the user to hear once.
struct SongFileReading {
  SongRows song;
  std::vector<std::string> warnings;
};

// A song file that cannot be read, or holds what a song cannot: what() names the file and,
// where there is one, the line and column (FILE:LINE:COLUMN: reason).
class SongError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's text of `song`, to be written at `songPath` (which decides what is relative).
std::string SongText(const SongRows& song, const std::filesystem::path& songPath);

// Reads the text of the song file `songPath`; relative file names are taken from its folder.
// Throws SongError for damaged TOML, an unknown format, values out of range and a row given
// twice.
SongFileReading ParseSong(std::string_view text, const std::filesystem::path& songPath);

// Reads the song file (regular files only). Throws SongError naming the file and the reason.
SongFileReading ReadSong(const std::filesystem::path& songPath);

}  // namespace tindral
