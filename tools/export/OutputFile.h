#pragma once

#include <string>
#include <string_view>

#include "ExportError.h"

namespace tindral {

// The file an export writes, named on the command line.
//
// A regular file, or a name where nothing is yet, is written in full or not at all: the bytes
// go to a temporary file in the same folder (without a name where the file system allows it),
// which Commit puts in the target's place; an existing file keeps its owner and permissions,
// and one with several hard links keeps them all. A symbolic link is followed: the file it
// names is replaced and the link stays. Anything else (a device such as /dev/null, a FIFO, a
// socket, or "-" for standard output) is written directly, as it goes.
//
// Destroying it uncommitted, or the process ending by SIGINT, SIGTERM or SIGHUP once
// RemoveTemporaryFilesOnSignals has been called, leaves the target as it was and no temporary
// file behind. Named temporary files start with ".tindral-" and the target's hash; those of
// processes that no longer run (killed outright) are removed when the next export to the same
// target starts. Errors throw ExportError naming the target.
class OutputFile {
 public:
  // How temporary files are made; kNamed is what file systems without unnamed ones get.
  enum class Temporary { kUnnamedIfPossible, kNamed };

  explicit OutputFile(std::string target, Temporary temporary = Temporary::kUnnamedIfPossible);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

  // Whether the bytes go through a temporary file (false: straight to a device or pipe).
  bool Replaces() const { return replaces_; }

 private:
  [[noreturn]] void Fail() const;
  void OpenTemporary(Temporary temporary);
  void RemoveStaleTemporaries() const;
  std::string TemporaryPattern() const;  // the named temporary file's name, XXXXXX to fill in
  void LinkUnnamed();                    // gives the unnamed temporary file its name or temp_
  void CopyIntoTarget();

  std::string target_;    // as the user gave it, for messages
  std::string resolved_;  // the path the bytes end up at, links followed
  std::string folder_;    // resolved_'s folder
  std::string temp_;      // the temporary file's name; empty while it has none
  int slot_ = -1;         // its place in the list that the signal handlers clean up
  int fd_ = -1;
  bool replaces_ = false;
  bool exists_ = false;   // the target is an existing regular file
  bool inPlace_ = false;  // an existing file with several hard links: copied into at Commit
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of unfinished outputs before the
// process ends as the signal says. Call once, early in main, before threads start.
void RemoveTemporaryFilesOnSignals();

}  // namespace tindral
