/*
 * Fits milliseconds to length signs, and a tempo to a tempo line, by loading trial texts into
 * TMusicBook and reading what it makes of them. The LengthSigns constructor measures strings of
 * signs once at the given tempo; For then has Nearest choose among these values, with whole beats
 * added. A LengthSigns therefore holds only for the tempo line it was built with.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MusicXmlImportSteps.h"

namespace tindral::xmlimport {

std::string Format(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

LengthSigns::LengthSigns(const std::string& tempoLine) {
  std::vector<std::string> strings = {""};
  // The loop appends to the list it walks, so it goes by index; it ends because strings of kDepth
  // signs are not extended.
  for (std::size_t from = 0; from < strings.size(); ++from) {
    if (strings[from].size() == kDepth) continue;
    for (char sign : {'-', '.', '+'}) strings.push_back(strings[from] + sign);
  }
  std::string text = "1=C\n" + tempoLine + "\n";
  // One note for each string, in the same order, so that Melody[i] measures strings[i].
  for (const std::string& s : strings) text += "1" + s + " ";
  TMusicBook book;
  book.LoadText(text);
  beatMs_ = book.beatMs;
  for (std::size_t i = 0; i < strings.size() && i < book.Melody.size(); ++i)
    if (book.Melody[i].dur > 0) bases_.push_back({strings[i], book.Melody[i].dur});
}

std::pair<std::string, std::int64_t> LengthSigns::Nearest(double ms, double closeMs) const {
  bool found = false;
  std::string best;
  std::int64_t bestMs = 0;
  double bestError = 0;
  std::size_t bestSize = 0;
  for (const auto& [signs, value] : bases_) {
    std::int64_t beats = 0;
    // With a value of 500, beats of 500 and ms = 1600, (1600 - 500) / 500 = 2.2 gives 2 added
    // beats, 1500 in all. The cap comes before the rounding, so a huge length cannot overflow it.
    if (beatMs_ > 0 && ms > value)
      beats = std::llround(std::min((ms - value) / beatMs_, static_cast<double>(kMaxAddedBeats)));
    const std::int64_t length = value + beats * beatMs_;
    // Errors below closeMs count as equal, which leaves the choice to the shorter writing.
    const double error = std::max(std::abs(static_cast<double>(length) - ms), closeMs);
    // Plain writing first: halvings, then dots, then added beats ("--." "-.+").
    const std::size_t plain = signs.find_first_not_of('-');
    const bool canonical =
        signs.find_first_not_of('.', plain == std::string::npos ? signs.size() : plain) ==
            std::string::npos ||
        signs.find_first_not_of("-.") == std::string::npos;
    // A '+' among the measured signs costs kIrregularCost more, while one added as a beat costs 1,
    // so "" with one beat wins over the measured "+" at equal error.
    const std::size_t size =
        signs.size() + static_cast<std::size_t>(beats) + (canonical ? 0 : kIrregularCost);
    if (!found || error < bestError - 1e-9 || (error < bestError + 1e-9 && size < bestSize)) {
      found = true;
      best = signs + std::string(static_cast<std::size_t>(beats), '+');
      bestMs = length;
      bestError = error;
      bestSize = size;
    }
  }
  return {best, bestMs};
}

// The note's own length is kept while the row stays within kDriftMs of the score. Otherwise the
// length is chosen to end on time: for a note from 1000 to 1500 in a row already at 1040, 460 is
// sought instead of 500.
std::pair<std::string, std::int64_t> LengthSigns::For(double startMs, double endMs,
                                                      double rowMs) const {
  auto own = Nearest(endMs - startMs, kRoundingMs);
  if (std::abs(rowMs + static_cast<double>(own.second) - endMs) <= kDriftMs) return own;
  return Nearest(endMs - rowMs, kRoundingMs);
}

std::string TempoLine(double bpm) {
  const double quarterMs = 60000.0 / bpm;
  const std::int64_t target = std::max<std::int64_t>(1, std::llround(quarterMs));
  auto beatOf = [](const std::string& line) {
    TMusicBook book;
    book.LoadText("1=C\n" + line + "\n1");
    return book.beatMs;
  };
  const std::string whole = std::to_string(std::llround(bpm));
  if (beatOf(whole) == target) return whole;
  for (int decimals = 0; decimals <= 6; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    // For a target of 462, 60000 / 462 = 129.87: 129 and 128 are tried, then 129.8 and 129.7, and
    // so on with more decimals.
    const double high = std::floor(60000.0 / static_cast<double>(target) * scale) / scale;
    for (double t : {high, high - 1 / scale}) {
      if (t <= 0) continue;
      const std::string line = Format(t, decimals);
      if (beatOf(line) == target) return line;
    }
  }
  return Format(bpm, 6);
}

}  // namespace tindral::xmlimport
