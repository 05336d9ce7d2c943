#pragma once

#include <stdexcept>

namespace tindral {

// An output that cannot open; the text says why, for the line on standard error.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tindral
