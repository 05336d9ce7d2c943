#pragma once

#include <string>

#include "TMusicBook.h"

// The rules of the window's progress display and error box that need no window.
namespace tindral {

// The score's real playing time in seconds: the sum of its events' lengths (PlayRules.h).
double PlayingTime(const TMusicBook& book);

// The progress slider's position for `played` of `total` seconds (total > 0): the share played
// times the slider's span, rounded to the nearest whole number, a half to the even one.
int ProgressPosition(double played, double total, int minimum, int maximum);

// The error box's text: the message with a full stop added when its last character comes after
// "." in character order (UTF-8: every non-ASCII character does).
std::string ErrorBoxText(std::string message);

// The error box's text for a score file that cannot be read (UTF-8): the file's name and the
// reason, in Chinese for the common ones (no such file, no permission, a folder, an
// input/output error, out of memory), in the system's words (strerror) for any other, with
// the error box's full stop. `errorNumber` is the errno of the failed call.
std::string ReadErrorBoxText(const std::string& fileName, int errorNumber);

}  // namespace tindral
