#include "TMusicBook.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "ReadScoreFile.h"
#include "ScoreText.h"
#include "Tempo.h"

// Notes on how this reader settles what the score format leaves open:
// - Character set: UTF-8 when the whole file is valid UTF-8, otherwise GBK (see ScoreText.h).
//   One character is one decoded unit everywhere, the key line included. A UTF-8 byte-order
//   mark is an ordinary character.
// - Tempo: a fraction becomes beat by rounding half to even; a negative tempo is kept and gives
//   negative durations (the player waits 0 for them); 1e400 does not convert (tempo 120);
//   durations and beatMs saturate at +-kMaxMs (Tempo.h).
// - A Ctrl-Z where the tempo is sought counts as the end of the file (tempo 0); reading goes on
//   after it by skipping the rest of its line, as after any tempo token.
// - Files that other programs hold open for writing are read all the same: Linux has no share
//   modes to refuse them with.
// - Only regular files are read (ReadScoreFile.h).

namespace tindral {
namespace {

constexpr unsigned char kCtrlZ = 26;
// Events between two reports to a ReadProgress: about a megabyte of text, some milliseconds.
constexpr std::size_t kProgressEvents = std::size_t{1} << 18;

unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool IsAsciiLetter(unsigned char c) { return Upper(c) >= 'A' && Upper(c) <= 'Z'; }

// A letter that changes the last event ("b", "v"), as opposed to one that only spells a word.
bool IsSignLetter(unsigned char c) { return Upper(c) == 'B' || Upper(c) == 'V'; }

// dur * 1.5 rounded to the nearest whole number, a half to the even one.
std::int32_t Dotted(std::int32_t dur) {
  const std::int64_t triple = std::int64_t{dur} * 3;
  const std::int64_t floor = triple >> 1;  // rounds toward minus infinity
  const bool half = (triple & 1) != 0;
  return tindral::SaturateMs(half && (floor & 1) != 0 ? floor + 1 : floor);
}

class Reader {
 public:
  Reader(TMusicBook& book, const ScoreText& text, ReadObserver* observer, tindral::ReadProgress* progress)
      : book_(book),
        text_(text),
        data_(reinterpret_cast<const unsigned char*>(text.bytes().data())),
        size_(text.bytes().size()),
        observer_(observer),
        progress_(progress) {}

  void Run() {
    if (observer_) observer_->CharsetChosen(text_.charset());
    ReadKeyLine();
    const std::optional<double> tempo = ReadTempo();
    book_.beatMs = tindral::BeatMs(tindral::SecondsPerBeat(tempo.value_or(120.0)));
    if (observer_) {
      progress_ ? ReadMelody<true, true>() : ReadMelody<true, false>();
    } else {
      progress_ ? ReadMelody<false, true>() : ReadMelody<false, false>();
    }
    book_.ptr = static_cast<std::int32_t>(book_.Melody.size());
    if (tempo) {
      if (const auto whole = tindral::WholeBeat(*tempo)) book_.beat = *whole;
    }
  }

 private:
  // The first line, up to a line feed or a Ctrl-Z; carriage returns dropped wherever they
  // stand. Its first two characters are dropped, the third may name the key, the rest are
  // signs. All key arithmetic wraps modulo 256.
  void ReadKeyLine() {
    std::uint8_t key = 60;
    bool named = false;
    std::size_t count = 0;  // characters seen, carriage returns left out
    std::size_t third = size_;
    char letterNamed = 0;
    while (i_ < size_) {
      const unsigned char c = data_[i_];
      if (c == '\n' || c == kCtrlZ) break;
      const std::size_t start = i_;
      const std::size_t len = text_.CharLength(i_);
      i_ += len;
      if (c == '\r') continue;
      ++count;
      const unsigned char upper = len == 1 ? Upper(c) : 0;  // a longer character means nothing
      if (count == 3) {
        third = start;
        for (const auto& letter : tindral::KeyLetters) {
          if (letter.letter == upper) {
            key = letter.key;
            named = true;
            letterNamed = letter.letter;
          }
        }
      } else if (count > 3) {
        switch (upper) {
          case '#': key = static_cast<std::uint8_t>(key + 1); break;
          case 'B': key = static_cast<std::uint8_t>(key - 1); break;
          case '^': key = static_cast<std::uint8_t>(key + 12); break;
          case 'V': key = static_cast<std::uint8_t>(key - 12); break;
          default: break;
        }
      }
    }
    if (observer_ && !named) observer_->NoKey(text_.Locate(third < size_ ? third : i_));
    if (observer_ && named) observer_->KeyNamed(text_.Locate(third), letterNamed);
    if (i_ < size_) ++i_;  // the line feed or Ctrl-Z
    book_.midTune = key;
  }

  // Returns the tempo when the token converts, 0 when there is none, nothing when it does not
  // convert (which counts as 120). Leaves i_ at the start of the melody.
  std::optional<double> ReadTempo() {
    while (i_ < size_ && data_[i_] <= ' ' && data_[i_] != kCtrlZ) ++i_;
    if (i_ == size_ || data_[i_] == kCtrlZ) {
      if (observer_) observer_->TempoMissing(text_.Locate(i_));
      if (i_ < size_) ++i_;
      SkipRestOfLine();
      return 0.0;
    }
    const std::size_t start = i_;
    while (i_ < size_ && data_[i_] > ' ') {
      const std::size_t len = text_.CharLength(i_);
      if (i_ + len - start > tindral::kTempoTokenMaxBytes) break;
      i_ += len;
    }
    const std::string_view token = text_.bytes().substr(start, i_ - start);
    const std::optional<double> tempo = tindral::ConvertTempo(token);
    if (observer_) observer_->TempoWritten(start, i_);
    if (!tempo && observer_) observer_->TempoNotNumber(text_.Locate(start), token);
    SkipRestOfLine();
    return tempo;
  }

  void SkipRestOfLine() {
    while (i_ < size_) {
      const unsigned char c = data_[i_];
      i_ += text_.CharLength(i_);
      if (c == '\n') return;
    }
  }

  // Room for every digit 0 to 7 up to the first Ctrl-Z: an upper bound on the events (GBK
  // second bytes and digits in comments count too), so the melody never reallocates.
  void Reserve() {
    const void* ctrlZ = std::memchr(data_ + i_, kCtrlZ, size_ - i_);
    const std::size_t end = ctrlZ ? static_cast<const unsigned char*>(ctrlZ) - data_ : size_;
    std::size_t digits = 0;
    for (std::size_t k = i_; k < end; ++k) digits += static_cast<unsigned char>(data_[k] - '0') < 8;
    auto& melody = book_.Melody;
    const std::size_t room = tindral::kMaxEvents - melody.size();
    melody.reserve(melody.size() + (digits < room ? digits : room));
  }

  // Every character from here to the end of the file (or a Ctrl-Z). With kObserved the walk
  // goes character by character and keeps line and column; without, it goes byte by byte, which
  // reads the same since no byte inside a longer UTF-8 character is ASCII, and only GBK lead
  // bytes need to take their second byte with them. With kReported, the progress is told at every
  // kProgressEvents-th event (a branch at each event; none at all without).
  template <bool kObserved, bool kReported>
  void ReadMelody() {
    auto& melody = book_.Melody;
    std::size_t i = i_;
    if (i >= size_) return;
    if (data_[i] < '0' || data_[i] > '7') {
      if (kObserved && data_[i] != kCtrlZ) {
        observer_->ReadingEnded(text_.Locate(i), text_.bytes().substr(i, text_.CharLength(i)));
      }
      return;
    }
    Reserve();
    const std::int32_t beatMs = book_.beatMs;
    const std::uint8_t midTune = book_.midTune;
    const bool gbk = text_.charset() == Charset::Gbk;
    TNote* last = nullptr;
    // Only used when observed:
    TextPos pos = kObserved ? text_.Locate(i) : TextPos{};
    bool wrapped = false;
    unsigned char previous = 0;  // the previous character when it was ASCII, else 0
    tindral::WrittenEvent written;  // the last event as written

    const auto changeTune = [&](int delta) {
      const int tune = last->tune + delta;
      if constexpr (kObserved) wrapped = wrapped || tune < 0 || tune > 255;
      last->tune = static_cast<std::uint8_t>(tune);
    };
    const auto finish = [&] {
      if (!kObserved || !last) return;
      observer_->EventWritten(melody.size() - 1, written);
      if (last->tune > 127 || wrapped) observer_->KeyOutOfRange(written.where, last->tune, wrapped);
      if (last->dur <= 0) observer_->DurationNotPositive(written.where, last->dur);
    };

    while (i < size_) {
      const unsigned char c = data_[i];
      std::size_t len = 1;
      if constexpr (kObserved) {
        len = text_.CharLength(i);
      } else if (gbk && c >= 0x81 && c <= 0xFE) {
        len = 2;
      }
      switch (c) {
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
          finish();
          if (melody.size() == tindral::kMaxEvents) {
            last = nullptr;
            i = size_;
            continue;
          }
          melody.push_back(TNote{
              c == '0' ? std::uint8_t{0}
                       : static_cast<std::uint8_t>(midTune + tindral::DegreeOffsets[c - '1']),
              beatMs});
          last = &melody.back();
          if constexpr (kReported) {
            if ((melody.size() & (kProgressEvents - 1)) == 0) progress_->TextRead(i);
          }
          wrapped = false;
          if constexpr (kObserved) written = tindral::StartWrittenEvent(static_cast<char>(c), i, pos);
          break;
        case '#': changeTune(1); break;
        case '^': changeTune(12); break;
        case 'b': case 'B': case 'v': case 'V':
          changeTune(Upper(c) == 'B' ? -1 : -12);
          if constexpr (kObserved) {
            const unsigned char next = i + 1 < size_ ? data_[i + 1] : 0;
            if ((IsAsciiLetter(previous) && !IsSignLetter(previous)) ||
                (IsAsciiLetter(next) && !IsSignLetter(next))) {
              observer_->SignInWord(pos, static_cast<char>(c));
            }
          }
          break;
        case '+': last->dur = tindral::SaturateMs(std::int64_t{last->dur} + beatMs); break;
        case '-': last->dur /= 2; break;  // truncates toward zero
        case '.': last->dur = Dotted(last->dur); break;
        case kCtrlZ: i = size_; continue;
        case '|':
          if constexpr (kObserved) observer_->BarLine({pos, i, melody.size()});
          break;
        default: break;
      }
      if constexpr (kObserved) {
        tindral::ApplySign(written, static_cast<char>(c), i);  // nothing for a digit or other text
        if (c == '\n') {
          ++pos.line;
          pos.column = 1;
        } else {
          ++pos.column;
        }
        previous = len == 1 ? c : 0;
      }
      i += len;
    }
    finish();
    if (melody.capacity() > melody.size()) melody.shrink_to_fit();
  }

  TMusicBook& book_;
  const ScoreText& text_;
  const unsigned char* data_;
  std::size_t size_;
  ReadObserver* observer_;
  tindral::ReadProgress* progress_;
  std::size_t i_ = 0;  // offset of the next character to read
};

}  // namespace
}  // namespace tindral

using tindral::ReadObserver;
using tindral::ScoreText;

bool TMusicBook::LoadMelody(const std::string& FileName, tindral::ReadObserver* observer) {
  std::string bytes;
  if (!tindral::ReadScoreFile(FileName, bytes)) return false;
  try {
    LoadText(bytes, observer);
  } catch (const std::bad_alloc&) {  // more events than memory holds
    throw tindral::ScoreReadError(FileName, ENOMEM);
  }
  return true;
}

void TMusicBook::LoadText(std::string_view bytes, tindral::ReadObserver* observer,
                          tindral::ReadProgress* progress) {
  LoadText(ScoreText(bytes), observer, progress);
}

void TMusicBook::LoadText(const ScoreText& text, ReadObserver* observer, tindral::ReadProgress* progress) {
  tindral::Reader(*this, text, observer, progress).Run();
}
