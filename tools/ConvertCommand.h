#pragma once

#include <memory>

#include "Subcommand.h"

namespace tindral {

// tindral-cli convert -o OUT.jly FILE: a classic score as jianpu-ly text that plays the same.
std::unique_ptr<Subcommand> MakeConvertCommand();

}  // namespace tindral
