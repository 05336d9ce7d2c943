/*
 * Runs TMusicBook::LoadText once with a Listener attached, so the played notes and their written
 * form come from the same pass. Key, tempo, events and bar lines go straight into the score;
 * findings and charset are taken from the Listener afterwards.
 */
#include "WrittenScore.h"

#include <utility>

namespace tindral {

namespace {

class Listener : public FindingCollector {
 public:
  explicit Listener(WrittenScore& score) : score_(score) {}

  void KeyNamed(TextPos, char letter) override { score_.keyLetter = letter; }
  void TempoWritten(std::size_t begin, std::size_t end) override {
    score_.tempoBegin = begin;
    score_.tempoEnd = end;
  }

  // Events come in index order, once each.
  void EventWritten(std::size_t, const WrittenEvent& event) override {
    score_.events.push_back(event);
  }

  void BarLine(const WrittenBarLine& bar) override { score_.barLines.push_back(bar); }

 private:
  WrittenScore& score_;
};

}  // namespace

WrittenScore ReadWrittenScore(std::string_view bytes) { return ReadWrittenScore(ScoreText(bytes)); }

WrittenScore ReadWrittenScore(const ScoreText& text) {
  WrittenScore score;
  Listener listener(score);
  score.book.LoadText(text, &listener);
  // Cuts or pads with default events so that every index into Melody is also valid here.
  score.events.resize(score.book.Melody.size());
  SortFindings(listener.findings);
  score.findings = std::move(listener.findings);
  score.charset = listener.charset;
  return score;
}

}  // namespace tindral
