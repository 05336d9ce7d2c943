#pragma once

#include <memory>
#include <string>

#include "TMusicBook.h"
#include "TPlayMIDI.h"

// The rules of the Play, tick and error actions that need no window.
namespace tindral {

// The score's real playing time in seconds: the sum of its events' durations, a negative
// duration counting as none.
double PlayingTime(const TMusicBook& book);

// The progress slider's position for `played` of `total` seconds (total > 0): the share played
// times the slider's span, rounded to the nearest whole number, a half to the even one.
int ProgressPosition(double played, double total, int minimum, int maximum);

// The error box's text: the message with a full stop added when its last character comes after
// "." in character order (UTF-8: every non-ASCII character does).
std::string ErrorBoxText(std::string message);

// Ends a row's player, if it has one: stop request, release from a pause, wait for its end,
// release. Returns at once when the player has ended; the stop cuts the wait under way short.
void EndPlayer(std::unique_ptr<TPlayMIDI>& player);

}  // namespace tindral
