#pragma once

#include <stdexcept>

namespace tindral {

// A failure that the user must see: the message names the file and the reason.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tindral
