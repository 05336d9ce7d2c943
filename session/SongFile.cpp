/*
 * Turns the text of a song file into its rows and the rows back into text. Reading goes from the
 * file's bytes through a scan of how deep the text nests, then toml++, then the checks of format,
 * title and rows; what is wrong ends it with a SongError. Settings left at their defaults are not
 * written, and reading gives a missing key its default again. Unknown keys are kept as formatted
 * TOML text, which writing puts back where it belongs to the same table.
 */
#include "SongFile.h"

#include <sys/stat.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include "ReadScoreFile.h"
#include "ScoreReadError.h"

namespace tindral {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxProgram = 127;
constexpr auto kTomlFlags = toml::format_flags::allow_unicode_strings;

// Every byte outside a UTF-8 sequence, and every '%', as %XX.
std::string EscapeName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = Utf8SequenceAt(name, at);
    // '%' is escaped too, as %25, so that UnescapeName can take each '%' it meets as the start of
    // an escape.
    if (length == 0 || name[at] == '%') {
      // Unsigned, because a plain char may be negative from 0x80 up and would index before kHex.
      // Byte 0xE9 gives E, then 9.
      const auto b = static_cast<unsigned char>(name[at]);
      escaped += {'%', kHex[b >> 4], kHex[b & 0xF]};
      ++at;
    } else {
      escaped.append(name.substr(at, length));
      at += length;
    }
  }
  return escaped;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> UnescapeName(std::string_view escaped) {
  std::string name;
  for (std::size_t at = 0; at < escaped.size(); ++at) {
    if (escaped[at] != '%') {
      name += escaped[at];
      continue;
    }
    // Both digits must lie within the text: "%4" at the end gives none, while "%41" gives 4 * 16 +
    // 1 = 65, the letter A.
    if (at + 2 >= escaped.size()) return std::nullopt;
    const int high = HexDigit(escaped[at + 1]), low = HexDigit(escaped[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    at += 2;
  }
  return name;
}

std::string Quoted(std::string_view text) {
  std::ostringstream out;
  // The formatter picks the quotes and escapes, so a text with quotes or line breaks in it reads
  // back as the same string.
  out << toml::toml_formatter(toml::value<std::string>(std::string(text)), kTomlFlags);
  return out.str();
}

// The folder relative names are taken from and written against, as an absolute path.
fs::path AbsoluteFolder(const fs::path& songPath) {
  // Made absolute first, so that a bare file name has the current folder as its parent rather than
  // an empty path. The work is on the names alone: links are not followed here.
  return fs::absolute(songPath).lexically_normal().parent_path();
}

// A row's file as written: relative to the song's folder when it lies below it.
std::string StoredName(const std::string& file, const fs::path& folder) {
  const fs::path absolute = fs::absolute(fs::path(file)).lexically_normal();
  const fs::path relative = absolute.lexically_relative(folder);
  // From folder /m/songs, /m/songs/a/b.txt is stored as a/b.txt; /m/x.txt would be ../x.txt and so
  // stays absolute. An empty result means that no relative path exists, "." that the file is the
  // folder itself.
  if (!relative.empty() && *relative.begin() != ".." && relative != ".") return relative.string();
  return absolute.string();
}

void WriteRow(std::ostream& out, int index, const SongRow& row, const fs::path& folder) {
  // Rows count from 1 in the file and from 0 in memory; ReadRow takes the 1 off again. Parts are
  // treated likewise.
  out << "\n[[row]]\nrow = " << index + 1 << "\n";
  if (!row.file.empty()) {
    const std::string stored = StoredName(row.file, folder);
    // TOML text has to be UTF-8, but a file name may hold other bytes. Such a name goes under a
    // key of its own, so that a '%' in a plain file name is never taken for an escape.
    if (IsValidUtf8(stored))
      out << "file = " << Quoted(stored) << "\n";
    else
      out << "file_escaped = " << Quoted(EscapeName(stored)) << "\n";
  }
  if (row.part != SongRow().part) out << "part = " << row.part + 1 << "\n";
  if (row.instrument != SongRow().instrument) out << "instrument = " << row.instrument << "\n";
  if (row.volume != SongRow().volume) out << "volume = " << row.volume << "\n";
  if (row.solo) out << "solo = true\n";
  if (row.mute) out << "mute = true\n";
  // Whole lines, as ReadRow made them. They must come before the next [[row]] header to stay in
  // this row.
  out << row.unknown;
}

// toml++ reads nested tables, arrays and dotted keys by recursion, a call or more per level: a
// song nested some ten thousand levels deep overflows the stack. A song nests two or three
// levels, so its text is looked over first (strings and comments skipped) and one that goes
// deeper than this is refused where it does.
constexpr std::size_t kMaxSongDepth = 100;

struct TextPlace {
  std::size_t line = 1, column = 1;  // 1-based; columns in bytes
};

// Goes over a song's text as TOML nests it: strings and comments skipped, the depth of every
// key, table header, array and inline table counted. It need not be valid TOML: what is not,
// the parser says.
class DepthScan {
 public:
  explicit DepthScan(std::string_view text) : text_(text) {}

  // Where the text first nests deeper than kMaxSongDepth; none when it does not.
  std::optional<TextPlace> TooDeep() {
    while (at_ < text_.size()) {
      // A step that fails leaves at_ on the bracket or key part that went too deep, so this is its
      // place.
      if (!Step()) return TextPlace{line_, at_ - lineStart_ + 1};
    }
    return std::nullopt;
  }

 private:
  // One character or construct from at_; false when it goes too deep.
  bool Step() {
    const char c = text_[at_];
    if (c == '\n') {
      NewLine();
      ++at_;
      // A line end finishes an entry only outside brackets; an array may run over several lines,
      // and its next element is no key.
      if (open_.empty()) atKey_ = true;
    } else if (c == '#') {
      while (at_ < text_.size() && text_[at_] != '\n') ++at_;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++at_;
    } else if (atKey_ && open_.empty() && c == '[') {
      // At the start of an entry '[' opens a header; after a key it opens an array and goes to
      // Value.
      return TableHeader();
    } else if (atKey_) {
      // A key counts from the table it stands in: the last header's, or the innermost open
      // bracket's. In "a.b = {c = 1}" above any header, b is at 2 and c at 3.
      if (!Key(open_.empty() ? tableDepth_ : open_.back())) return false;
      // Cleared even when Key took nothing, as at the '}' of an empty table: the next step then
      // hands the character to Value, which moves past it. Otherwise the scan would stay there for
      // good.
      atKey_ = false;
      if (at_ < text_.size() && text_[at_] == '=') ++at_;
    } else {
      return Value(c);
    }
    return true;
  }

  bool TableHeader() {
    at_ += text_.substr(at_, 2) == "[[" ? 2 : 1;
    // A header names its table from the root, whatever header came before, so the count starts at
    // 0. After [[row]] the depth is 1, and a key in that row stands at 2.
    if (!Key(0)) return false;
    tableDepth_ = depth_;
    atKey_ = false;
    while (at_ < text_.size() && text_[at_] == ']') ++at_;
    return true;
  }

  // A character of a value: strings, the brackets and braces that open and close, commas.
  bool Value(char c) {
    if (c == '"' || c == '\'') {
      SkipString();
    } else if (c == '[' || c == '{') {
      // Keeps the depth outside the bracket, from which the keys of an inline table and the later
      // elements of an array are counted.
      open_.push_back(depth_);
      kinds_.push_back(c);
      // For a top-level key x, 99 nested brackets reach depth 100 and pass; the next one makes 101
      // and is refused.
      if (++depth_ > kMaxSongDepth) return false;
      atKey_ = c == '{';
      ++at_;
    } else if (c == ']' || c == '}') {
      // A closing bracket with nothing open is stepped over: whether the text is valid is for the
      // parser to say.
      if (!open_.empty()) {
        open_.pop_back();
        kinds_.pop_back();
      }
      ++at_;
    } else if (c == ',' && !open_.empty()) {
      // Closing a bracket does not lower depth_, so the comma sets it back for the next element.
      // Without this the inner arrays of [[1], [2], [3]] would each count one level deeper than
      // the last, and a long flat list would be refused.
      if (kinds_.back() == '{') atKey_ = true;
      else depth_ = open_.back() + 1;
      ++at_;
    } else {
      ++at_;
    }
    return true;
  }

  // To be called while at_ is still on the line break, since the new line starts one past it.
  void NewLine() {
    ++line_;
    lineStart_ = at_ + 1;
  }

  void SkipString() {
    const char quote = text_[at_];
    // Three quotes open a string that may span lines. An empty "" does not match: its second quote
    // closes it in the loop.
    const bool multi = text_.substr(at_, 3) == std::string(3, quote);
    at_ += multi ? 3 : 1;
    for (; at_ < text_.size(); ++at_) {
      // A backslash escapes in double quotes only; in single quotes it is a plain character, so
      // 'a\' ends at its second quote. Skipping the escaped character keeps \" from ending the
      // string.
      if (text_[at_] == '\\' && quote == '"') {
        ++at_;
        if (at_ < text_.size() && text_[at_] == '\n') NewLine();
        continue;
      }
      if (text_[at_] == '\n') {
        // An unclosed one-line string ends here with at_ left on the line break, so that Step
        // counts the line and looks for a key again.
        if (!multi) return;
        NewLine();
        continue;
      }
      if (text_[at_] == quote && (!multi || text_.substr(at_, 3) == std::string(3, quote))) {
        at_ += multi ? 3 : 1;
        return;
      }
    }
  }

  static bool IsBareKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

  // A key's parts from at_, each a level below `base`; false when one goes too deep.
  bool Key(std::size_t base) {
    std::size_t parts = 0;
    while (at_ < text_.size()) {
      while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
      if (at_ >= text_.size()) break;
      const char c = text_[at_];
      if (c == '"' || c == '\'') {
        // Checked before the part is passed, so that at_ still points at it when the scan fails.
        if (base + ++parts > kMaxSongDepth) return false;
        SkipString();
      } else if (IsBareKeyChar(c)) {
        if (base + ++parts > kMaxSongDepth) return false;
        while (at_ < text_.size() && IsBareKeyChar(text_[at_])) ++at_;
      } else if (c == '.') {
        ++at_;
      } else {
        break;
      }
    }
    // Dots add nothing: a.b.c from base 0 gives 3. With no part found, the depth falls back to the
    // base.
    depth_ = base + parts;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0, line_ = 1, lineStart_ = 0;
  std::vector<std::size_t> open_;  // the depth of each open array ('[') or inline table ('{')
  // The bracket that opened each entry of open_; the two are pushed and popped together.
  std::vector<char> kinds_;
  std::size_t tableDepth_ = 0;  // of the last table header
  std::size_t depth_ = 0;       // where the next value stands
  bool atKey_ = true;           // a key (or a header) comes next
};

std::optional<TextPlace> TooDeep(std::string_view text) { return DepthScan(text).TooDeep(); }

// Reads one song; every method throws SongError naming the place.
class SongParser {
 public:
  // The text is held as a view and has to outlive the parser.
  SongParser(std::string_view text, const fs::path& songPath)
      : text_(text), name_(songPath.string()), folder_(songPath.parent_path()) {}

  SongFileReading Parse();

 private:
  [[noreturn]] void Fail(const toml::source_region& at, const std::string& reason) const {
    throw SongError(Place(at) + reason);
  }
  // A position of 0 means that there is none, as when the format key is missing; it is shown as
  // 1:1.
  std::string Place(const toml::source_region& at) const {
    return name_ + ":" + std::to_string(std::max<toml::source_index>(at.begin.line, 1)) + ":" +
           std::to_string(std::max<toml::source_index>(at.begin.column, 1)) + ": ";
  }
  void ReadVersion(const toml::table& top);
  void ReadRow(const toml::node& node);
  bool Flag(const toml::table& row, const char* key) const;
  int Number(const toml::node& node, const char* what, int low, int high) const;
  std::string FileName(const toml::table& row) const;
  void Unknown(const toml::key& key, const char* where);

  std::string_view text_;
  std::string name_;
  fs::path folder_;
  SongFileReading reading_;
  // Which rows, from 0, have been given already.
  std::array<bool, kRowCount> seen_{};
};

int SongParser::Number(const toml::node& node, const char* what, int low, int high) const {
  // Takes a TOML integer only: 3.0 and "3" are refused. The range is checked in 64 bits, so the
  // cast to int loses nothing.
  const std::optional<std::int64_t> value = node.value_exact<std::int64_t>();
  if (!value || *value < low || *value > high)
    Fail(node.source(), std::string(what) + " must be a whole number from " + std::to_string(low) +
                            " to " + std::to_string(high));
  return static_cast<int>(*value);
}

bool SongParser::Flag(const toml::table& row, const char* key) const {
  const toml::node* node = row.get(key);
  if (!node) return false;
  const std::optional<bool> value = node->value_exact<bool>();
  if (!value) Fail(node->source(), std::string(key) + " must be true or false");
  return *value;
}

// Gives the warning alone; the caller keeps the key and its value.
void SongParser::Unknown(const toml::key& key, const char* where) {
  reading_.warnings.push_back(Place(key.source()) + "unknown key \"" + std::string(key.str()) +
                              "\"" + where + ", kept as it is");
}

void SongParser::ReadVersion(const toml::table& top) {
  const toml::node* format = top.get("format");
  if (!format) Fail({}, "not a Tindral song: no \"format = " + std::to_string(kSongFormatNoParts) + "\"");
  const std::optional<std::int64_t> version = format->value_exact<std::int64_t>();
  if (!version || *version < kSongFormatNoParts || *version > kSongFormat)
    Fail(format->source(), "a song of an unknown format (this Tindral reads formats " +
                               std::to_string(kSongFormatNoParts) + " to " + std::to_string(kSongFormat) + ")");
}

std::string SongParser::FileName(const toml::table& row) const {
  const toml::node* plain = row.get("file");
  const toml::node* escaped = row.get("file_escaped");
  if (plain && escaped) Fail(escaped->source(), "a row has either file or file_escaped, not both");
  const toml::node* given = plain ? plain : escaped;
  // No key gives an empty name, while an empty string in the file is refused below. An empty name
  // in a row therefore means that no file was given.
  if (!given) return {};
  const std::optional<std::string> text = given->value_exact<std::string>();
  if (!text) Fail(given->source(), "a file name must be a string");
  std::optional<std::string> name = text;
  if (escaped && !(name = UnescapeName(*text)))
    Fail(given->source(), "file_escaped: a % must be followed by two hexadecimal digits");
  // A zero byte can come from %00 or from a TOML escape, and would cut the name short wherever it
  // is passed on as a C string.
  if (name->empty() || name->find('\0') != std::string::npos)
    Fail(given->source(), "not a file name");
  fs::path path(*name);
  // A relative name is taken from the song's folder, not the current one: song songs/x with file
  // a.txt gives songs/a.txt. With no folder in the song's path the name stays as it is.
  if (path.is_relative() && !folder_.empty()) path = (folder_ / path).lexically_normal();
  return path.string();
}

void SongParser::ReadRow(const toml::node& node) {
  const toml::table* row = node.as_table();
  if (!row) Fail(node.source(), "each row must be a table ([[row]])");
  const toml::node* number = row->get("row");
  if (!number) Fail(row->source(), "a row without its number (row = 1-16)");
  // The number decides the place, so rows may stand in the file in whatever order.
  const int index = Number(*number, "row", 1, kRowCount) - 1;
  if (seen_[index]) Fail(number->source(), "row " + std::to_string(index + 1) + " is given twice");
  seen_[index] = true;

  SongRow& song = reading_.song.rows[index];
  song.file = FileName(*row);
  if (const toml::node* n = row->get("instrument"))
    song.instrument = Number(*n, "instrument", 0, kMaxProgram);
  // The instrument can differ from the default only if its key was there, so the lookup for the
  // error's place finds a node.
  if (index == kPercussionRow && song.instrument != SongRow().instrument)
    Fail(row->get("instrument")->source(),
         "row 10 is the percussion row; its instrument is always 0");
  if (const toml::node* n = row->get("volume")) song.volume = Number(*n, "volume", 0, kMaxVolume);
  if (const toml::node* n = row->get("part"))
    song.part = static_cast<std::size_t>(Number(*n, "part", 1, kMaxSongPart) - 1);
  song.solo = Flag(*row, "solo");
  song.mute = Flag(*row, "mute");

  for (auto&& [key, value] : *row) {
    static constexpr std::string_view kKnown[] = {"row", "file", "file_escaped", "part", "instrument",
                                                  "volume", "solo", "mute"};
    if (std::find(std::begin(kKnown), std::end(kKnown), key.str()) != std::end(kKnown)) continue;
    Unknown(key, (" in row " + std::to_string(index + 1)).c_str());
    // Inside [[row]] only "key = value" can stand: tables go inline.
    toml::table one;
    // A table holding a copy of this one entry, so that the formatter writes it as a line with its
    // key, and marking it inline leaves the parsed song as it was.
    one.insert(key, value);
    one.for_each([](auto&& child) {
      if constexpr (toml::is_table<decltype(child)>) child.is_inline(true);
    });
    if (toml::table* t = one.get_as<toml::table>(key)) t->is_inline(true);
    // Tables in an array would come out under [[key]] headers, which would end the row; marked
    // inline they stay in one value, as in key = [{a = 1}].
    if (toml::array* a = one.get_as<toml::array>(key))
      a->for_each([](auto&& element) {
        if constexpr (toml::is_table<decltype(element)>) element.is_inline(true);
      });
    std::ostringstream line;
    line << toml::toml_formatter(one, kTomlFlags) << "\n";
    song.unknown += line.str();
  }
}

SongFileReading SongParser::Parse() {
  // Has to come before toml::parse, whose recursion the limit keeps within bounds.
  if (const std::optional<TextPlace> deep = TooDeep(text_))
    throw SongError(name_ + ":" + std::to_string(deep->line) + ":" + std::to_string(deep->column) +
                    ": not a valid song file: nested more than " + std::to_string(kMaxSongDepth) +
                    " levels deep (tables, dotted keys, arrays)");
  toml::table top;
  try {
    top = toml::parse(text_, std::string_view(name_));
  } catch (const toml::parse_error& e) {
    throw SongError(Place(e.source()) + "not a valid song file: " + std::string(e.description()));
  }
  ReadVersion(top);
  if (const toml::node* title = top.get("title")) {
    const std::optional<std::string> text = title->value_exact<std::string>();
    if (!text) Fail(title->source(), "the title must be a string");
    reading_.song.title = *text;
  }
  if (const toml::node* rows = top.get("row")) {
    // A single [row] parses as a table, not an array, and is refused here. A song without rows is
    // accepted and leaves each at its defaults.
    const toml::array* list = rows->as_array();
    if (!list) Fail(rows->source(), "the rows must be tables ([[row]])");
    for (const toml::node& row : *list) ReadRow(row);
  }
  // Gathered and formatted as one table, so that unknown tables may keep headers of their own
  // here, unlike inside a row.
  toml::table unknown;
  for (auto&& [key, value] : top) {
    if (key == "format" || key == "title" || key == "row") continue;
    Unknown(key, "");
    unknown.insert(key, value);
  }
  if (!unknown.empty()) {
    std::ostringstream out;
    out << toml::toml_formatter(unknown, kTomlFlags) << "\n";
    reading_.song.unknown = out.str();
  }
  // Moves the result out, so a parser serves for one call.
  return std::move(reading_);
}

}  // namespace

bool IsSongFileName(std::string_view name) {
  // Something has to stand before the extension: the extension alone is not a song's name.
  if (name.size() <= kSongExtension.size()) return false;
  const std::string_view end = name.substr(name.size() - kSongExtension.size());
  return std::equal(end.begin(), end.end(), kSongExtension.begin(), [](char a, char b) {
    // Only the name's ASCII letters are lowered, whatever the locale; the extension is compared as
    // it stands.
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

bool SongRow::IsEmpty() const {
  // Unknown keys count as content: a row holding nothing else is still written, so they are not
  // lost.
  return file.empty() && part == SongRow().part && instrument == SongRow().instrument && volume == SongRow().volume &&
         !solo && !mute && unknown.empty();
}

std::string SongText(const SongRows& song, const fs::path& songPath) {
  std::ostringstream out;
  out << "# A Tindral song: its rows, each a score file with an instrument and a volume.\n";
  const bool parts = std::any_of(song.rows.begin(), song.rows.end(),
                                 [](const SongRow& row) { return row.part != SongRow().part; });
  // The higher format is written only when some row has a part other than the default, and so a
  // part key to write.
  out << "format = " << (parts ? kSongFormat : kSongFormatNoParts) << "\n";
  if (!song.title.empty()) out << "title = " << Quoted(song.title) << "\n";
  // Between title and rows: after a [[row]] header a plain key would fall into that row, and a
  // title after an unknown table would fall into that table.
  if (!song.unknown.empty()) out << song.unknown;
  const fs::path folder = AbsoluteFolder(songPath);
  for (int i = 0; i < kRowCount; ++i)
    if (!song.rows[i].IsEmpty()) WriteRow(out, i, song.rows[i], folder);
  return out.str();
}

SongFileReading ParseSong(std::string_view text, const fs::path& songPath) {
  return SongParser(text, songPath).Parse();
}

SongFileReading ReadSong(const fs::path& songPath) {
  const std::string name = songPath.string();
  std::string bytes;
  try {
    if (!ReadScoreFile(name, bytes)) {
      // ReadScoreFile's false does not say why, so stat is asked: nothing found, a directory, or
      // something else that is not a regular file. A file that is there but fails to read comes as
      // ScoreReadError instead.
      struct stat status {};
      if (stat(name.c_str(), &status) != 0) throw SongError(name + ": " + std::strerror(errno));
      if (S_ISDIR(status.st_mode)) throw SongError(name + ": " + std::strerror(EISDIR));
      throw SongError(name + ": not a regular file (a song is a text file)");
    }
  } catch (const ScoreReadError& e) {
    throw SongError(name + ": " + std::strerror(e.errorNumber()));
  }
  return ParseSong(bytes, songPath);
}

}  // namespace tindral
