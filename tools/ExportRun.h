#pragma once

#include <new>
#include <ostream>
#include <string>

#include "ExportError.h"
#include "ExportOptions.h"
#include "Subcommand.h"

// What the export commands (ExportCommands.cpp, AudioCommands.cpp) share in running.
namespace tindral {

// A song's warnings (unknown keys) go to `err`, once, named by the command.
inline void WarnOn(ExportOptions& options, const char* name, std::ostream& err) {
  options.warn = [name, &err](const std::string& warning) {
    err << "tindral-cli " << name << ": " << warning << "\n";
  };
}

// Runs `work` for command `name` writing `output`: its errors on `err`, and the exit status.
template <typename Work>
int RunExport(const char* name, const std::string& output, std::ostream& err, Work&& work) {
  try {
    work();
  } catch (const ExportError& e) {
    err << "tindral-cli " << name << ": " << e.what() << "\n";
    return kExitFailed;
  } catch (const std::bad_alloc&) {  // the scores were read, but their export does not fit
    err << "tindral-cli " << name << ": " << output
        << ": not enough memory to export these scores\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace tindral
