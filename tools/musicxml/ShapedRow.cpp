#include "ShapedRow.h"

#include "ReadObserver.h"
#include "ScoreFile.h"

namespace tindral {

namespace {

constexpr int kMaxShift = 40;
constexpr std::int64_t kMaxNum = std::int64_t{1} << 40;

class ShapeObserver : public ReadObserver {
 public:
  explicit ShapeObserver(ShapedRow& row) : row_(row) {}

  void KeyNamed(TextPos, char letter) override { row_.keyLetter = letter; }
  void BarLine(TextPos, std::size_t events) override { row_.barLines.push_back(events); }
  void EventWritten(std::size_t event, TextPos, char, std::string_view signs) override {
    if (row_.shapes.size() <= event) row_.shapes.resize(event + 1);
    for (const char sign : signs) Sign(sign, row_.shapes[event]);
  }

 private:
  // What one sign does to the event as written.
  static void Sign(char sign, EventShape& s) {
    switch (sign) {
      case '#': ++s.semitones; break;
      case 'b': case 'B': --s.semitones; break;
      case '^': ++s.octaves; break;
      case 'v': case 'V': --s.octaves; break;
      case '-': ++s.beatsShift; break;
      case '+': s.beatsNum += std::int64_t{1} << s.beatsShift; break;
      case '.':
        s.beatsNum *= 3;
        ++s.beatsShift;
        break;
      default: break;
    }
    while (s.beatsShift > 0 && s.beatsNum % 2 == 0) {
      s.beatsNum /= 2;
      --s.beatsShift;
    }
    if (s.beatsShift > kMaxShift || s.beatsNum > kMaxNum) {
      s.exact = false;
      s.beatsNum = 1;
      s.beatsShift = 0;
    }
  }

  ShapedRow& row_;
};

}  // namespace

std::vector<ShapedRow> LoadShapedRows(const ExportOptions& options) {
  std::vector<ShapedRow> rows;
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    const std::string& file = options.files[i];
    if (file.empty()) continue;
    ShapedRow& row = rows.emplace_back();
    row.row = static_cast<int>(i);
    row.name = file.substr(file.rfind('/') + 1);
    const std::string bytes = ReadScoreBytes(file);
    ShapeObserver observer(row);
    row.book.LoadText(bytes, &observer);
    row.shapes.resize(row.book.Melody.size());
  }
  return rows;
}

}  // namespace tindral
