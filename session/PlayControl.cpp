#include "PlayControl.h"

#include <cmath>

#include "PlaySchedule.h"

namespace tindral {

double PlayingTime(const TMusicBook& book) {
  return static_cast<double>(PlayLengthMs(book)) / 1000.0;
}

int ProgressPosition(double played, double total, int minimum, int maximum) {
  // nearbyint rounds in the default mode, to nearest with halves to even.
  return static_cast<int>(std::nearbyint(played / total * (maximum - minimum)));
}

std::string ErrorBoxText(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace tindral
