/*
 * Helpers around playback: a melody's length in seconds, the progress position, error text and
 * stopping the player thread.
 */
#include "PlayControl.h"

#include <cmath>

namespace tindral {

double PlayingTime(const TMusicBook& book) {
  double milliseconds = 0;
  for (const TNote& note : book.Melody) {
    if (note.dur > 0) milliseconds += note.dur;
  }
  return milliseconds / 1000.0;
}

int ProgressPosition(double played, double total, int minimum, int maximum) {
  // nearbyint rounds in the default mode, to nearest with halves to even.
  return static_cast<int>(std::nearbyint(played / total * (maximum - minimum)));
}

std::string ErrorBoxText(std::string message) {
  // Unsigned, so that the last byte of a UTF-8 letter compares above '.'.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

void EndPlayer(std::unique_ptr<TPlayMIDI>& player) {
  if (!player) return;
  player->Terminate();
  // A suspended thread cannot act on Terminate, and WaitFor would then never return.
  if (player->Suspended()) player->Resume();
  player->WaitFor();
  player.reset();
}

}  // namespace tindral
