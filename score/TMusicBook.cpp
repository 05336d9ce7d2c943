// Placeholder until the reader lands.
#include "TMusicBook.h"
bool TMusicBook::LoadMelody(const std::string&) { return false; }
void TMusicBook::LoadText(std::string_view) {}
