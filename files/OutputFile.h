#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "ExportError.h"

namespace tindral {

struct TemporarySlot;  // a temporary file's name that the signal handlers remove

// An output refused before anything is written, for what stands at its name. what() says it
// in English, Chinese() in the window's words.
class OutputRefused : public ExportError {
 public:
  enum class Reason {
    kFifo,          // a named pipe: writing waits for a reader
    kDevice,        // a character or block device
    kSocket,
    kNotWritable,   // a file that its permissions keep the user from writing
    kIsInput,       // one of the export's own scores (RequireNoInputWritten)
  };
  OutputRefused(std::string target, Reason reason, std::string input = {});
  const std::string& Target() const { return target_; }
  Reason Why() const { return reason_; }
  // "“NAME”是一个命名管道，不能保存到那里", in UTF-8.
  std::string Chinese() const;

 private:
  std::string target_;
  Reason reason_;
  std::string input_;  // kIsInput: the score it is
};

// The one rule of what an export must never write: none of `outputs` (every file it writes,
// each page of a picture in pages included) may be one of `inputs` (its scores, its song), the
// same file by device and inode, whatever names and links lead to it. Standard output ("-")
// and names where nothing is are no input. Throws OutputRefused (Reason::kIsInput).
void RequireNoInputWritten(std::span<const std::string> outputs,
                           std::span<const std::string> inputs);

// The file an export writes, named on the command line.
//
// A regular file, or a name where nothing is yet, is written in full or not at all: the bytes
// go to a temporary file in the same folder (without a name where the file system allows it),
// which Commit puts in the target's place; an existing file keeps its owner and permissions,
// and one with several hard links keeps them all: it is rewritten where it is, once the new
// bytes are complete and the room for them is reserved, so that a full disk leaves it as it
// was. A symbolic link is followed: the file it names is replaced and the link stays. A file
// that the user may not write is refused (OutputRefused), as a shell's > refuses it; root, whom
// the system lets write anything, is refused a file that no one may write (no write permission
// at all), which can only mean "keep this as it is". With Accepts::kAnything, anything else (a
// device such as /dev/null, a FIFO, a socket, or "-" for standard output) is written directly,
// as it goes; with Accepts::kFileOnly it is refused (OutputRefused) rather than waited on.
//
// Destroying it uncommitted, or the process ending by SIGINT, SIGTERM or SIGHUP once
// RemoveTemporaryFilesOnSignals has been called, leaves the target as it was and no temporary
// file behind. Named temporary files start with ".tindral-" and the target's hash; those of
// processes that no longer run (killed outright) are removed when the next export to the same
// target starts. Errors throw ExportError naming the target.
class OutputFile {
 public:
  // What the target may be: kAnything for the command line's -o, as a shell's > takes it;
  // kFileOnly for saves that must never wait on a reader or write into a device (the window's).
  enum class Accepts { kAnything, kFileOnly };
  // How temporary files are made; kNamed is what file systems without unnamed ones get.
  enum class Temporary { kUnnamedIfPossible, kNamed };

  explicit OutputFile(std::string target, Accepts accepts = Accepts::kAnything,
                      Temporary temporary = Temporary::kUnnamedIfPossible);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

  // Commit, keeping what stood at the target until this object goes (then it is dropped), so
  // that Undo can put it back: for files committed together (CommitTogether). A device or pipe
  // written as it goes cannot be taken back.
  void CommitUndoably();
  // Puts back what CommitUndoably replaced, or removes the file it made. Throws ExportError.
  void Undo();

  // Whether the bytes go through a temporary file (false: straight to a device or pipe).
  bool Replaces() const { return replaces_; }

 private:
  [[noreturn]] void Fail() const;
  void OpenTemporary(Temporary temporary);
  void RemoveStaleTemporaries() const;
  std::string TemporaryPattern() const;  // the named temporary file's name, XXXXXX to fill in
  // A name of ours that no one uses yet, in `slot` for the signal handlers.
  std::string NewTemporaryName(TemporarySlot*& slot) const;
  void LinkUnnamed();                    // gives the unnamed temporary file its name or temp_
  void KeepOld();                        // what stands at resolved_ kept aside for Undo
  void CopyIntoTarget(int from);

  std::string target_;    // as the user gave it, for messages
  std::string resolved_;  // the path the bytes end up at, links followed
  std::string folder_;    // resolved_'s folder
  std::string temp_;      // the temporary file's name; empty while it has none
  TemporarySlot* slot_ = nullptr;  // temp_'s place in the list that the signal handlers clean up
  int fd_ = -1;
  bool replaces_ = false;
  bool exists_ = false;   // the target is an existing regular file
  bool inPlace_ = false;  // an existing file with several hard links: copied into at Commit
  // After CommitUndoably: what Undo needs. The old file by a name of its own (renamed back),
  // or its bytes in a temporary file (copied back in place); for a new file, its identity.
  bool committedUndoably_ = false;
  std::string oldName_;
  TemporarySlot* oldSlot_ = nullptr;
  int oldFd_ = -1;
  dev_t madeDevice_ = 0;
  ino_t madeInode_ = 0;
};

// Commits `files` as one: when one fails, those committed before it are undone (OutputFile::
// Undo: a replaced file gets back what it held, a new one is removed) and the error is thrown.
void CommitTogether(std::span<const std::unique_ptr<OutputFile>> files);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of unfinished outputs before the
// process ends as the signal says. Call once, early in main, before threads start.
void RemoveTemporaryFilesOnSignals();

}  // namespace tindral
