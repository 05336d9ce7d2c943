#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileStamp.h"
#include "PlayRules.h"
#include "PlayStretch.h"
#include "RowReading.h"

namespace tindral {

// One of the sixteen rows: the score file named in it, its last reading, and the instrument and
// volume chosen for it. The session owns the rows and is the one place that changes them.
class Row {
 public:
  explicit Row(int index = 0) : index_(index) {}

  int Index() const { return index_; }  // 0-15, the MIDI channel

  // The file name as the file system takes it (bytes); "" for none.
  const std::string& FileName() const { return fileName_; }
  // The name without its folder, for captions and track names.
  std::string ShortName() const { return fileName_.substr(fileName_.rfind('/') + 1); }

  // The reading of the named file at the last Read; null before, or when it found no file.
  const std::shared_ptr<const RowReading>& Reading() const { return reading_; }
  // The file as the reading read it, while the reading may stand for the file as long as the
  // file keeps that stamp (FileStamp.h); none for a text that did not come from the file.
  const std::optional<FileStamp>& Stamp() const { return stamp_; }
  // Whether the next Read would read nothing: the row is in an editor, or its reading is of its
  // file as the file is now (its stamp the same). Looks at the file (a stat), reads nothing.
  bool Unchanged() const;

  // Which part of its file the row plays (from 0): of a jianpu-ly song of several parts, one;
  // a classic score has one part, 0.
  std::size_t Part() const { return part_; }
  // A new part drops the reading of the old one (an editor's text stays).
  void SetPart(std::size_t part);
  // How the row reads its text: its file's name and its part.
  ReadAs HowToRead() const { return {fileName_, part_}; }

  int Instrument() const { return instrument_; }  // as chosen: General MIDI program 0-127
  int Volume() const { return volume_; }          // the slider's position 0-kMaxVolume
  // Solo and mute as the user set them (kept in a song), and the share of its volume the row
  // sounds at because of them and the other rows' (MixPercent, which the session works out):
  // 100 until told otherwise.
  bool Solo() const { return solo_; }
  bool Muted() const { return muted_; }
  int MixPercent() const { return mixPercent_; }
  // The velocity its notes sound at: its volume at its share (MixedVelocity).
  std::uint8_t Velocity() const { return MixedVelocity(volume_, mixPercent_); }
  // The instrument's name as captions show it; the percussion row is "打击乐器". UTF-8.
  std::string InstrumentName() const;

  // A new name drops the reading of the old one, and an editor's hold on it.
  void SetFileName(std::string name);
  void SetInstrument(int program) { instrument_ = program; }
  void SetVolume(int position) { volume_ = position; }
  void SetSolo(bool on) { solo_ = on; }
  void SetMute(bool on) { muted_ = on; }
  void SetMixPercent(int percent) { mixPercent_ = percent; }

  // Reads the named file again (regular files only, as ReadScoreFile), unless it is Unchanged:
  // then the reading stays, the same object. False when the name names no regular file: the row
  // then has no reading. A row in an editor keeps the editor's text and returns true. Throws
  // ScoreReadError naming the file when it exists but cannot be read, or holds more events than
  // memory does; the last reading stays.
  bool Read();

  // Takes score text that did not come from the named file (a command's, a test's).
  void SetText(std::string text) {
    reading_ = std::make_shared<const RowReading>(std::move(text), nullptr, HowToRead());
    stamp_.reset();
  }
  // A reading of the named file made elsewhere (RowLoader) with the file's stamp then, or none
  // when it named no file.
  void SetReading(std::shared_ptr<const RowReading> reading, std::optional<FileStamp> stamp) {
    reading_ = std::move(reading);
    stamp_ = reading_ ? stamp : std::nullopt;
  }
  // The reading as it plays at `practice` (RowReading::Practised), for an export.
  void Practise(const Practice& practice) {
    if (reading_ && !practice.AsWritten()) SetReading(reading_->Practised(index_, practice), std::nullopt);
  }
  // The reading as it plays over `stretch` (RowReading::Stretched).
  void Stretch(const PlayStretch& stretch, int passes) {
    if (reading_) SetReading(reading_->Stretched(stretch, passes), std::nullopt);
  }

  // An editor holds the row's text (UTF-8, "\n" line ends), saved or not: the row reads that text
  // and not its file. ReleaseText gives the row back to its file, whose next Read reads it.
  void SetEditorText(std::string text) {
    SetText(std::move(text));
    edited_ = true;
  }
  void ReleaseText() { edited_ = false; }
  bool InEditor() const { return edited_; }

 private:
  int index_;
  std::string fileName_;
  std::size_t part_ = 0;
  std::shared_ptr<const RowReading> reading_;
  std::optional<FileStamp> stamp_;  // of the file as reading_ read it
  int instrument_ = 0;
  int volume_ = kMaxVolume;
  bool solo_ = false;
  bool muted_ = false;
  int mixPercent_ = 100;
  bool edited_ = false;
};

// The sixteen rows, in row order: index = row index.
using RowSet = std::array<Row, kRowCount>;

}  // namespace tindral
