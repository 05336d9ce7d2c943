/*
 * Turns the reader's reports into findings worded in English and Chinese, each tied to a place in
 * the score. The charset has to be told first, because later reports hand over raw bytes of the
 * file, which are decoded by it before they are quoted in UTF-8. The other reports overridden here
 * add one finding each as they come, so the list keeps the order told until SortFindings is run on
 * it.
 */
#include "ScoreFindings.h"

#include <algorithm>
#include <cstdio>

namespace tindral {

namespace {

std::string Quote(std::string_view text, bool chinese) {
  std::string quoted(chinese ? "“" : "\"");
  quoted.append(text);
  quoted.append(chinese ? "”" : "\"");
  return quoted;
}

}  // namespace

void FindingCollector::Add(TextPos where, FindingKind kind, std::string english,
                           std::string chinese) {
  findings.push_back({where, kind, std::move(english), std::move(chinese)});
}

// `c` is one character in the file's own bytes. White space and control characters are named,
// since they would show as nothing between quotes; ESC, for example, gives "the control character
// 0x1B".
std::string FindingCollector::Describe(std::string_view c, bool zh) const {
  if (c == "\n") return zh ? "换行" : "a line break";
  if (c == " ") return zh ? "空格" : "a space";
  if (c == "\t") return zh ? "制表符" : "a tab";
  if (c == "\r") return zh ? "回车符" : "a carriage return";
  // The cast matters where char is signed: a lone GBK byte 0x80 would be negative, pass as below
  // 32 and be called a control character.
  if (c.size() == 1 && (static_cast<unsigned char>(c[0]) < 32 || c[0] == 127)) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c[0]));
    return zh ? std::string("控制字符 ") + code : std::string("the control character ") + code;
  }
  return Quote(ToUtf8(c, charset), zh);
}

void FindingCollector::NoKey(TextPos where) {
  Add(where, FindingKind::NoKey,
      "the key line names no key (C D E F G A B); degree 1 is middle C (key 60)",
      "调号行没有写出调名（C D E F G A B），按 1=C（MIDI 音 60）处理");
}

void FindingCollector::TempoMissing(TextPos where) {
  Add(where, FindingKind::TempoMissing,
      "no tempo before the end of the file; beats of 500 ms are used",
      "文件结束前没有速度，每拍按 500 毫秒处理");
}

void FindingCollector::TempoNotNumber(TextPos where, std::string_view token) {
  // Decoded before quoting, since a GBK token's bytes put straight into the message would break
  // its UTF-8.
  const std::string utf8 = ToUtf8(token, charset);
  Add(where, FindingKind::TempoNotNumber,
      "the tempo " + Quote(utf8, false) + " is not a number; 120 beats per minute are used",
      "速度" + Quote(utf8, true) + "不是数字，按每分钟 120 拍处理");
}

void FindingCollector::ReadingEnded(TextPos where, std::string_view character) {
  Add(where, FindingKind::ReadingEnded,
      Describe(character, false) + " before the first note ends the reading: the score is empty",
      "第一个音符之前的" + Describe(character, true) + "使读谱在此结束：乐谱是空的");
}

void FindingCollector::SignInWord(TextPos where, char letter) {
  const bool octave = letter == 'v' || letter == 'V';
  // A view of the parameter itself, good until the return; the letter is ASCII, so it needs no
  // ToUtf8.
  const std::string_view sign(&letter, 1);
  Add(where, FindingKind::SignInWord,
      Quote(sign, false) + " inside a word lowers the note before it by " +
          (octave ? "an octave" : "a semitone"),
      "单词中的" + Quote(sign, true) + (octave ? "把前面的音降低了一个八度" : "把前面的音降低了半音"));
}

// `tune` is the key after all signs, already modulo 256. Key 5 lowered by an octave is -7, which
// arrives as 249 with `wrapped` set: the text tells of the wrap and adds that the note is silent.
// A key that wrapped but ended within 1 to 127 gets neither addition.
void FindingCollector::KeyOutOfRange(TextPos note, std::uint8_t tune, bool wrapped) {
  const std::string key = std::to_string(tune);
  std::string english = wrapped ? "the key went below 0 (or above 255) and wrapped around to " + key
                                : "key " + key + " is above 127";
  std::string chinese = wrapped ? "音高越过 0 以下（或 255 以上）后绕回到 " + key : "音高 " + key + " 超过 127";
  if (tune > 127) {
    english += ": the note is silent";
    chinese += "，这个音不会发声";
  }
  if (tune == 0) {
    english += ": the note has become a rest";
    chinese += "，这个音变成了休止符";
  }
  Add(note, FindingKind::KeyOutOfRange, std::move(english), std::move(chinese));
}

void FindingCollector::DurationNotPositive(TextPos note, std::int32_t dur) {
  const std::string ms = std::to_string(dur);
  if (dur == 0) {
    Add(note, FindingKind::DurationNotPositive, "this note or rest lasts 0 ms",
        "这个音（或休止符）的时值是 0 毫秒");
  } else {
    Add(note, FindingKind::DurationNotPositive,
        "this note or rest has a negative length (" + ms + " ms); it lasts 0 ms",
        "这个音（或休止符）的时值为负（" + ms + " 毫秒），按 0 毫秒演奏");
  }
}

// Findings at the same place compare equal, so a note that is both out of range and without length
// keeps its key finding ahead of its duration finding.
void SortFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.where.line != b.where.line ? a.where.line < b.where.line
                                        : a.where.column < b.where.column;
  });
}

}  // namespace tindral
