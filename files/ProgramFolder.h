#pragma once

#include <string>

namespace tindral {

// The folder of the running program's file (/proc/self/exe, links followed), with its final
// "/": where a program finds what is installed beside it. "" when the system does not say.
std::string ProgramFolder();

}  // namespace tindral
