#include "ScoreCheck.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "ExportError.h"
#include "ReadObserver.h"
#include "ScoreFile.h"
#include "TMusicBook.h"

namespace tindral {

namespace {

struct Finding {
  TextPos where;
  std::string message;
};

// Collects what the reader reports, worded for the file's writer.
class Checker : public ReadObserver {
 public:
  explicit Checker(CheckLanguage language) : zh_(language == CheckLanguage::Chinese) {}

  Charset charset = Charset::Utf8;
  std::vector<Finding> findings;

  void CharsetChosen(Charset c) override { charset = c; }

  void NoKey(TextPos where) override {
    Add(where, zh_ ? "调号行没有写出调名（C D E F G A B），按 1=C（MIDI 音 60）处理"
                   : "the key line names no key (C D E F G A B); degree 1 is middle C (key 60)");
  }

  void TempoMissing(TextPos where) override {
    Add(where, zh_ ? "文件结束前没有速度，每拍按 500 毫秒处理"
                   : "no tempo before the end of the file; beats of 500 ms are used");
  }

  void TempoNotNumber(TextPos where, std::string_view token) override {
    const std::string text = Quote(ToUtf8(token, charset));
    Add(where, zh_ ? "速度" + text + "不是数字，按每分钟 120 拍处理"
                   : "the tempo " + text + " is not a number; 120 beats per minute are used");
  }

  void ReadingEnded(TextPos where, std::string_view character) override {
    Add(where, zh_ ? "第一个音符之前的" + Describe(character) + "使读谱在此结束：乐谱是空的"
                   : Describe(character) +
                         " before the first note ends the reading: the score is empty");
  }

  void SignInWord(TextPos where, char letter) override {
    const bool octave = letter == 'v' || letter == 'V';
    const std::string quoted = Quote(std::string_view(&letter, 1));
    if (zh_) {
      Add(where, "单词中的" + quoted + (octave ? "把前面的音降低了一个八度" : "把前面的音降低了半音"));
    } else {
      Add(where, quoted + " inside a word lowers the note before it by " +
                     (octave ? "an octave" : "a semitone"));
    }
  }

  void KeyOutOfRange(TextPos note, std::uint8_t tune, bool wrapped) override {
    const std::string key = std::to_string(tune);
    std::string message;
    if (zh_) {
      message = wrapped ? "音高越过 0 以下（或 255 以上）后绕回到 " + key : "音高 " + key + " 超过 127";
      if (tune > 127) message += "，这个音不会发声";
      if (tune == 0) message += "，这个音变成了休止符";
    } else {
      message = wrapped ? "the key went below 0 (or above 255) and wrapped around to " + key
                        : "key " + key + " is above 127";
      if (tune > 127) message += ": the note is silent";
      if (tune == 0) message += ": the note has become a rest";
    }
    Add(note, message);
  }

  void DurationNotPositive(TextPos note, std::int32_t dur) override {
    const std::string ms = std::to_string(dur);
    if (dur == 0) {
      Add(note, zh_ ? "这个音（或休止符）的时值是 0 毫秒" : "this note or rest lasts 0 ms");
    } else {
      Add(note, zh_ ? "这个音（或休止符）的时值为负（" + ms + " 毫秒），按 0 毫秒演奏"
                    : "this note or rest has a negative length (" + ms + " ms); it lasts 0 ms");
    }
  }

 private:
  void Add(TextPos where, std::string message) {
    findings.push_back({where, std::move(message)});
  }

  std::string Quote(std::string_view text) const {
    std::string quoted(zh_ ? "“" : "\"");
    quoted.append(text);
    quoted.append(zh_ ? "”" : "\"");
    return quoted;
  }

  std::string Describe(std::string_view c) const {
    if (c == "\n") return zh_ ? "换行" : "a line break";
    if (c == " ") return zh_ ? "空格" : "a space";
    if (c == "\t") return zh_ ? "制表符" : "a tab";
    if (c == "\r") return zh_ ? "回车符" : "a carriage return";
    if (c.size() == 1 && (static_cast<unsigned char>(c[0]) < 32 || c[0] == 127)) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c[0]));
      return zh_ ? std::string("控制字符 ") + code : std::string("the control character ") + code;
    }
    return Quote(ToUtf8(c, charset));
  }

  bool zh_;
};

}  // namespace

std::string ToTerminalEncoding(const std::string& utf8, const char* codeset) {
  const std::string_view name(codeset ? codeset : "");
  // The C locale's ASCII is taken for UTF-8, as terminals are today, so names stay whole.
  if (name.empty() || name == "UTF-8" || name == "ANSI_X3.4-1968" || name == "ASCII")
    return utf8;
  const iconv_t convert = iconv_open((std::string(name) + "//TRANSLIT").c_str(), "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* at = out.data();
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  while (inLeft > 0 && iconv(convert, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1)) {
    if (errno != EILSEQ || outLeft == 0) break;
    *at++ = '?';  // a character the terminal cannot show
    --outLeft;
    ++in;
    --inLeft;
  }
  iconv_close(convert);
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

CheckLanguage CheckLanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return std::string_view(value).starts_with("zh") ? CheckLanguage::Chinese
                                                       : CheckLanguage::English;
  }
  return CheckLanguage::English;
}

std::vector<std::string> CheckScoreFile(const std::string& path, CheckLanguage language) {
  const std::string bytes = ReadScoreBytes(path);
  Checker checker(language);
  TMusicBook book;
  try {
    book.LoadText(bytes, &checker);
  } catch (const std::bad_alloc&) {
    throw ExportError(path + ": " + std::strerror(ENOMEM));
  }

  // The reader reports a note's key and length once the signs after it are read; put every
  // finding back in file order.
  std::stable_sort(checker.findings.begin(), checker.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return a.where.line != b.where.line ? a.where.line < b.where.line
                                                         : a.where.column < b.where.column;
                   });
  std::vector<std::string> lines;
  const std::string charset = CharsetName(checker.charset);
  lines.push_back(path + ": " +
                  (language == CheckLanguage::Chinese ? "按 " + charset + " 字符集读取"
                                                      : "read as " + charset));
  for (const Finding& f : checker.findings)
    lines.push_back(path + ":" + std::to_string(f.where.line) + ":" +
                    std::to_string(f.where.column) + ": " + f.message);
  return lines;
}

}  // namespace tindral
