// libFuzzer target for the score reader: any bytes at all must read without a crash, a hang or
// undefined behaviour; ptr must equal the number of events; and reading with an observer must
// give exactly what reading without one gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "TMusicBook.h"

namespace {

// Checks what it is told against the text it was read from.
class CheckingObserver : public tindral::ReadObserver {
 public:
  CheckingObserver(std::string_view text, std::size_t lines)
      : text_(text), size_(text.size()), lines_(lines) {}
  void NoKey(tindral::TextPos where) override { Check(where); }
  void TempoMissing(tindral::TextPos where) override { Check(where); }
  void TempoNotNumber(tindral::TextPos where, std::string_view token) override {
    Check(where);
    if (token.empty() || token.size() > 64) std::abort();
  }
  void ReadingEnded(tindral::TextPos where, std::string_view character) override {
    Check(where);
    if (character.empty() || character.size() > 4) std::abort();
  }
  void SignInWord(tindral::TextPos where, char) override { Check(where); }
  void KeyOutOfRange(tindral::TextPos where, std::uint8_t, bool) override { Check(where); }
  void DurationNotPositive(tindral::TextPos where, std::int32_t dur) override {
    Check(where);
    if (dur > 0) std::abort();
  }
  void KeyNamed(tindral::TextPos where, char letter) override {
    Check(where);
    if (letter < 'A' || letter > 'G') std::abort();
  }
  // Every event is told once, in order, with its digit and a span of the text that starts at
  // the digit; bar lines come in file order and never run ahead of the events.
  void EventWritten(std::size_t index, const tindral::WrittenEvent& event) override {
    Check(event.where);
    if (index != events || event.digit < '0' || event.digit > '7') std::abort();
    if (event.begin >= event.end || event.end > size_ || text_[event.begin] != event.digit) std::abort();
    if (event.halvings < 0 || event.dots < 0 || event.addedBeats < 0) std::abort();
    if (event.exact && (event.beatsShift > tindral::kMaxBeatsShift || event.beatsNum < 1)) std::abort();
    ++events;
  }
  void BarLine(const tindral::WrittenBarLine& bar) override {
    Check(bar.where);
    if (bar.offset >= size_ || text_[bar.offset] != '|') std::abort();
    if (bar.eventsBefore == 0 || bar.eventsBefore < barEvents || bar.eventsBefore > events + 1) std::abort();
    barEvents = bar.eventsBefore;
  }

  // After the reading: no bar line counts more events than there are.
  void CheckEnd(std::size_t total) const {
    if (barEvents > total) std::abort();
  }
  std::size_t events = 0;

 private:
  std::size_t barEvents = 0;
  void Check(tindral::TextPos where) const {
    if (where.line < 1 || where.line > lines_ || where.column < 1) std::abort();
  }
  std::string_view text_;
  std::size_t size_;
  std::size_t lines_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';

  TMusicBook plain;
  plain.LoadText(text);
  if (plain.ptr < 0 || static_cast<std::size_t>(plain.ptr) != plain.Melody.size()) std::abort();

  CheckingObserver observer(text, lines);
  TMusicBook observed;
  observed.LoadText(text, &observer);
  observer.CheckEnd(observed.Melody.size());
  if (observed.ptr != plain.ptr || observed.beat != plain.beat ||
      observed.midTune != plain.midTune || observed.beatMs != plain.beatMs) {
    std::abort();
  }
  if (observer.events != plain.Melody.size()) std::abort();
  for (std::size_t i = 0; i < plain.Melody.size(); ++i) {
    if (plain.Melody[i].tune != observed.Melody[i].tune ||
        plain.Melody[i].dur != observed.Melody[i].dur) {
      std::abort();
    }
  }
  return 0;
}
