#include "WrittenScore.h"

namespace tindral {

namespace {

class Listener : public FindingCollector {
 public:
  explicit Listener(WrittenScore& score) : score_(score) {}

  void KeyNamed(TextPos, char letter) override { score_.keyLetter = letter; }

  void EventWritten(std::size_t index, TextPos note, char digit,
                    std::string_view signs) override {
    // Events come in index order, once each.
    if (score_.events.size() <= index) score_.events.resize(index + 1);
    score_.events[index] = {note, digit, std::string(signs)};
  }

  void BarLine(TextPos where, std::size_t eventsBefore) override {
    score_.barLines.push_back({where, eventsBefore});
  }

 private:
  WrittenScore& score_;
};

}  // namespace

WrittenScore ReadWrittenScore(std::string_view bytes) {
  WrittenScore score;
  Listener listener(score);
  score.book.LoadText(bytes, &listener);
  score.events.resize(score.book.Melody.size());
  score.charset = listener.charset;
  SortFindings(listener.findings);
  score.findings = std::move(listener.findings);
  return score;
}

}  // namespace tindral
