#pragma once

#include <stdexcept>

namespace tindral {

// tindral-cli's exit statuses, the same for every command.
inline constexpr int kExitOk = 0;     // done (check: nothing found)
inline constexpr int kExitFailed = 1; // a file could not be used (check: also something found)
inline constexpr int kExitUsage = 2;  // wrong usage

// A command line that does not follow the usage: its message is printed with the command's
// usage, and the exit status is kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tindral
