#pragma once

#include <stdexcept>

namespace tindral {

// Options that do not fit what they name (an option setting a row that has no score file, an
// output that is one of the inputs): the command line prints the message with the command's
// usage and exits with kExitUsage (ExitStatus.h).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tindral
