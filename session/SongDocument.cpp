/*
 * Carries settings between the rows and a song, and holds what is needed to tell whether either
 * the rows or the song's file have changed since. The rows are turned back into a song for each
 * comparison, and the file is read again for its bytes. Opened and Clear leave the saved rows
 * alone, so MarkSaved has to follow once the rows are in place; Saved calls it itself.
 */
#include "SongDocument.h"

#include <algorithm>

#include "ReadScoreFile.h"
#include "ScoreReadError.h"

namespace tindral {

namespace {

// What the regular file `name` holds now; none when it names none or cannot be read.
std::optional<std::string> FileBytes(const std::string& name) {
  std::string bytes;
  try {
    if (ReadScoreFile(name, bytes)) return bytes;
  } catch (const ScoreReadError&) {
  }
  return std::nullopt;
}

}  // namespace

SongFileReading SongDocument::Read(const std::string& file) { return ReadSong(file); }

RowSet SongDocument::RowsOf(const SongRows& song) {
  RowSet rows;
  for (int i = 0; i < kRowCount; ++i) {
    const SongRow& from = song.rows[i];
    rows[i] = Row(i);
    rows[i].SetFileName(from.file);
    rows[i].SetPart(from.part);
    rows[i].SetInstrument(from.instrument);
    rows[i].SetVolume(from.volume);
    rows[i].SetSolo(from.solo);
    rows[i].SetMute(from.mute);
  }
  return rows;
}

SongRows SongDocument::SongOf(const RowSet& rows) const {
  // Starts from the opened song, since the rows do not hold its title and unknown keys; from an
  // empty song a save would drop them.
  SongRows song = opened_;
  for (int i = 0; i < kRowCount; ++i) {
    song.rows[i].file = rows[i].FileName();
    song.rows[i].part = rows[i].Part();
    song.rows[i].instrument = rows[i].Instrument();
    song.rows[i].volume = rows[i].Volume();
    song.rows[i].solo = rows[i].Solo();
    song.rows[i].mute = rows[i].Muted();
  }
  return song;
}

bool SongDocument::ChangedOutside() const {
  if (file_.empty()) return false;
  const std::optional<std::string> now = FileBytes(file_);
  return now && now != bytes_;
}

void SongDocument::Opened(const std::string& file, const SongRows& song) {
  file_ = file;
  bytes_ = FileBytes(file);
  opened_ = song;
}

std::string SongDocument::Text(const RowSet& rows, const std::string& file) const {
  return SongText(SongOf(rows), file);
}

void SongDocument::Saved(const std::string& file, std::string text, const RowSet& rows) {
  file_ = file;
  bytes_ = std::move(text);
  MarkSaved(rows);
}

void SongDocument::Clear() {
  file_.clear();
  bytes_.reset();
  opened_ = {};
}

void SongDocument::Remember(const std::string& file) { KeepRecent(file, true); }

void SongDocument::Forget(const std::string& file) { KeepRecent(file, false); }

void SongDocument::KeepRecent(const std::string& file, bool first) {
  // Taken out before it is put in front, so no name stands twice: a, b, c with c remembered
  // becomes c, a, b.
  std::erase(recent_, file);
  if (first) recent_.insert(recent_.begin(), file);
  if (recent_.size() > kMostRecent) recent_.resize(kMostRecent);
}

}  // namespace tindral
