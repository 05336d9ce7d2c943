#pragma once

#include <memory>

#include "Subcommand.h"

namespace tindral {

// tindral-cli events FILE: how the player reads the score, one line per event.
std::unique_ptr<Subcommand> MakeEventsCommand();

}  // namespace tindral
