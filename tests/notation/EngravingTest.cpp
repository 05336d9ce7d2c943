// The engraver's layout, read back from where its glyphs stand relative to each other: signs,
// dots, underlines and bar lines per note, the heading, lines that wrap, parts stacked, the
// marks of likely mistakes, and finding a note by event, by point and by text.

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Engraving.h"
#include "WrittenScore.h"

namespace tindral {
namespace {

constexpr double kWide = 100000;  // a page wide enough for any score here on one line

Engraving EngraveOne(const WrittenScore& score, double width = kWide, int transpose = 0) {
  EngravingStyle style;
  style.width = width;
  const EngravingRow part{&score, -1, {}, {}, transpose};
  return Engrave({&part, 1}, style);
}

std::string Name(const std::string& text) {
  std::string out;
  for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// One staff spelled from its glyphs' places: per note its flats or sharps ("b", "#") when they
// stand before the digit and raised, the digit, "'" per dot centred above it, "," per dot
// below it and below its underlines, "_" per underline under it, "." per dot after it at its
// middle height, "-" per dash after it; "|", "||" and "|]" for bar lines. Anything elsewhere
// spells "?".
std::string Spell(const Engraving& e, const EngravedStaff& staff) {
  const std::vector<Glyph> glyphs = e.Glyphs(QRectF(0, staff.top, e.size.width(), staff.bottom - staff.top));
  std::vector<std::pair<double, std::string>> items;
  for (const EngravedBarLine& bar : staff.barLines)
    items.push_back({bar.box.left(), bar.kind == GlyphKind::BarLine        ? "|"
                                     : bar.kind == GlyphKind::DoubleBarLine ? "||"
                                                                            : "|]"});
  for (const EngravedNote& note : staff.notes) {
    const QRectF d = note.digit;
    std::string acc, digit, above, below, under, dots, dashes;
    double lowestUnderline = d.bottom();
    for (const QRectF& u : staff.underlines) {
      if (u.left() <= d.center().x() && u.right() >= d.center().x() && u.top() >= d.bottom()) {
        under += '_';
        lowestUnderline = std::max(lowestUnderline, u.bottom());
      }
    }
    for (const Glyph& g : glyphs) {
      if (g.event != note.event || g.part != staff.part) continue;
      const QRectF& b = g.box;
      const bool centred = std::abs(b.center().x() - d.center().x()) < 0.5;
      switch (g.kind) {
        case GlyphKind::Digit: digit += b == d ? g.text.toStdString() : "?"; break;
        case GlyphKind::Sharp:
        case GlyphKind::Flat:
          acc += b.right() <= d.left() + 1e-6 && b.center().y() < d.center().y()
                     ? (g.kind == GlyphKind::Sharp ? "#" : "b")
                     : "?";
          break;
        case GlyphKind::OctaveDotAbove: above += centred && b.bottom() <= d.top() ? "'" : "?"; break;
        case GlyphKind::OctaveDotBelow: below += centred && b.top() >= lowestUnderline ? "," : "?"; break;
        case GlyphKind::AugmentationDot:
          dots += b.left() >= d.right() && b.top() > d.top() && b.bottom() < d.bottom() ? "." : "?";
          break;
        case GlyphKind::Dash: dashes += b.left() >= d.right() ? "-" : "?"; break;
        default: break;
      }
    }
    items.push_back({note.box.left(), acc + digit + above + below + under + dots + dashes});
  }
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [x, s] : items) out += (out.empty() ? "" : " ") + s;
  return out;
}

struct SpellCase {
  std::string melody;  // after "1=C\n120\n"
  std::string spelled;
};

class SpellingTest : public testing::TestWithParam<SpellCase> {};

TEST_P(SpellingTest, DrawsEachSignWhereItBelongs) {
  const WrittenScore score = ReadWrittenScore("1=C\n120\n" + GetParam().melody);
  const Engraving e = EngraveOne(score);
  ASSERT_EQ(e.systems.size(), 1u);
  EXPECT_EQ(Spell(e, e.systems[0].staves[0]), GetParam().spelled);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, SpellingTest,
    testing::Values(
        SpellCase{"1 2 3 4 5 6 7 0", "1 2 3 4 5 6 7 0 |]"},
        SpellCase{"1^#-+ 0. 5vvb-- |", "#1'_- 0. b5,,__ |]"},
        SpellCase{"5^^^ 3vvv--- 2VV", "5''' 3,,,___ 2,, |]"},
        SpellCase{"4## 6bB", "##4 bb6 |]"},
        SpellCase{"1.. 2+++", "1.. 2--- |]"},
        // Sign letters inside words change the note before them, and are drawn so.
        SpellCase{"5 love", "5, |]"},
        SpellCase{"1 2 | 3 4 || 5 |", "1 2 | 3 4 || 5 |]"},
        // At most sixteen marks of a kind are drawn.
        SpellCase{"1" + std::string(20, '^') + " 2" + std::string(17, '#'),
                  "1" + std::string(16, '\'') + " " + std::string(16, '#') + "2 |]"},
        // The help window's example, its Chinese text and its "|" in the text ignored.
        SpellCase{"6v-7v-1-2-|  4-3-  3 | 3-6-6-3-|\n3.-2--2 | 2-4-3-2- | 2.-1--1 |\n"
                  "除了要识别的字符之外的文字，这行字以及上面的“|”都被忽略掉了。",
                  "6,_ 7,_ 1_ 2_ | 4_ 3_ 3 | 3_ 6_ 6_ 3_ | 3_. 2__ 2 | 2_ 4_ 3_ 2_ | 2_. 1__ 1 |]"}),
    [](const auto& info) { return Name(info.param.melody).substr(0, 40) + "_" + std::to_string(info.index); });

// Underlines run on through the notes of one beat; each run is listed by the events under it,
// level by level.
struct UnderlineCase {
  std::string melody;
  std::vector<std::string> runs;  // "0 1": one line under events 0 and 1
};

class UnderlineTest : public testing::TestWithParam<UnderlineCase> {};

TEST_P(UnderlineTest, JoinsTheNotesOfABeat) {
  const WrittenScore score = ReadWrittenScore("1=C\n120\n" + GetParam().melody);
  const Engraving e = EngraveOne(score);
  const EngravedStaff& staff = e.systems.at(0).staves.at(0);
  std::vector<std::pair<double, std::string>> runs;  // by level (top), then left
  for (const QRectF& u : staff.underlines) {
    std::string events;
    for (const EngravedNote& n : staff.notes)
      if (u.left() <= n.digit.center().x() && n.digit.center().x() <= u.right())
        events += (events.empty() ? "" : " ") + std::to_string(n.event);
    runs.push_back({u.top() * 1e6 + u.left(), events});
  }
  std::sort(runs.begin(), runs.end());
  std::vector<std::string> got;
  for (const auto& r : runs) got.push_back(r.second);
  EXPECT_EQ(got, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Beats, UnderlineTest,
    testing::Values(UnderlineCase{"1-2-3-4-", {"0 1", "2 3"}},
                    UnderlineCase{"1-2--3--4-", {"0 1 2", "3", "1 2"}},
                    UnderlineCase{"1-|2-", {"0", "1"}},
                    UnderlineCase{"1 2-3-", {"1 2"}},
                    UnderlineCase{"3.-2-- 1--1--1--1--", {"0 1", "2 3 4 5", "1", "2 3 4 5"}},
                    // A note of a whole beat between halves parts them.
                    UnderlineCase{"1-2 3-", {"0", "2"}}),
    [](const auto& info) { return Name(info.param.melody).substr(0, 40) + "_" + std::to_string(info.index); });

struct TimeCase {
  std::string melody;
  int beatsPerBar;
};

class TimeSignatureTest : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeSignatureTest, ComesFromTheBarsWhenTheyAgree) {
  const WrittenScore score = ReadWrittenScore("1=C\n120\n" + GetParam().melody);
  const Engraving e = EngraveOne(score);
  EXPECT_EQ(e.beatsPerBar.at(0), GetParam().beatsPerBar);
  bool shown = false;
  for (const Glyph& g : e.headerGlyphs) shown = shown || g.text.endsWith(QStringLiteral("/4"));
  EXPECT_EQ(shown, GetParam().beatsPerBar > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, TimeSignatureTest,
    testing::Values(TimeCase{"6v-7v-1-2-| 4-3- 3 | 3-6-6-3-|", 2},
                    TimeCase{"1 2 3 | 4+ 5 | 6. 7- |", 3},   // a short last bar
                    TimeCase{"5 | 1 2 3 4 | 5+++ |", 4},      // a pickup
                    TimeCase{"1 2 3", 0},                     // no bar lines
                    TimeCase{"1 2 | 1 2 3 | 1 2 |", 0},       // the bars disagree
                    TimeCase{"1- 1 | 1- 1 |", 0},             // not whole beats
                    TimeCase{"1 1 |", 2},
                    // No time signature of 1003/4 for one bar with a long note in it, nor one
                    // for bars longer than any time signature.
                    TimeCase{"1 2 1" + std::string(1000, '+') + " |", 0},
                    TimeCase{"1" + std::string(17, '+') + " | 2" + std::string(17, '+') + " |", 0},
                    TimeCase{"1" + std::string(15, '+') + " | 2" + std::string(15, '+') + " |", 16}),
    [](const auto& info) { return Name(info.param.melody).substr(0, 40) + "_" + std::to_string(info.index); });

// A note longer than sixteen dashes draws three and then its length written out, as wide as
// a few beats whatever its length, so that the line it stands in fits the page; up to sixteen
// added beats, every dash is drawn.
TEST(LongNoteTest, WritesItsLengthOutAfterAFewDashes) {
  struct Case {
    int pluses;
    int dashes;
    const char* written;  // "" for none
  };
  const Case cases[] = {{16, 16, ""}, {17, 3, "(18拍)"}, {1000, 3, "(1001拍)"}, {1000000, 3, "(1000001拍)"}};
  for (const Case& c : cases) {
    const WrittenScore score = ReadWrittenScore("1=C\n120\n2 1" + std::string(c.pluses, '+') + " 3 |");
    const Engraving e = EngraveOne(score, 400);
    const EngravedNote* note = e.FindNote(0, 1);
    ASSERT_TRUE(note) << c.pluses;
    EXPECT_EQ(note->dashes, c.dashes) << c.pluses;
    EXPECT_DOUBLE_EQ(note->beats, c.pluses + 1.0);
    std::vector<Glyph> texts;
    for (const Glyph& g : e.Glyphs(note->box))
      if (g.kind == GlyphKind::Text && g.event == std::size_t{1}) texts.push_back(g);
    if (*c.written == 0) {
      EXPECT_TRUE(texts.empty()) << c.pluses;
      continue;
    }
    ASSERT_EQ(texts.size(), 1u) << c.pluses;
    EXPECT_EQ(texts[0].text, QString::fromUtf8(c.written));
    const double lastDash = e.DashLefts(*note, 0).back();
    EXPECT_GT(texts[0].box.left(), lastDash) << "after the dashes";
    EXPECT_LE(texts[0].box.right(), note->box.right() + 1e-6) << "within the note";
    EXPECT_GE(texts[0].box.width(), 0.7 * 18 * 0.75 * texts[0].text.size()) << "room for its text";
    // The whole tune on one line of the page, the note no wider than a few beats' dashes.
    EXPECT_EQ(e.systems.size(), 1u) << c.pluses;
    EXPECT_LE(note->box.right() - note->digit.right(), 16 * 18.0) << c.pluses;
    EXPECT_LE(e.FindNote(0, 2)->box.right(), 400 - 12 + 1e-6) << c.pluses;
  }
}

// A caption or title names the file whole, a line break in its name shown as ⏎.
TEST(CaptionTest, AFileNamedWithALineBreakIsShownOnOneLine) {
  const WrittenScore a = ReadWrittenScore("1=C\n120\n1 2 |"), b = ReadWrittenScore("1=G\n120\n3 4 |");
  const EngravingRow parts[] = {{&a, 0, QStringLiteral("大钢琴"), QStringLiteral("first\nsecond.txt")},
                                 {&b, 1, QStringLiteral("长笛"), QStringLiteral("tab\there.txt")}};
  EngravingStyle style;
  const Engraving several = Engrave(parts, style);
  EXPECT_EQ(several.systems.at(0).staves.at(0).texts.front().text.left(24),
            QStringLiteral("1  大钢琴  first⏎second.txt"));
  EXPECT_TRUE(several.systems.at(0).staves.at(1).texts.front().text.contains(QStringLiteral("tab here.txt")));
  style.title = QStringLiteral("1  大钢琴  first\nsecond.txt");
  const Engraving one = Engrave({parts, 1}, style);
  ASSERT_FALSE(one.headerGlyphs.empty());
  EXPECT_EQ(one.headerGlyphs.front().text, QStringLiteral("1  大钢琴  first⏎second.txt"));
}

struct HeaderCase {
  std::string text;
  std::string spelled;  // header glyphs left to right: texts, "#" and "b"
  int transpose = 0;    // the key it sounds in is shown, by its usual name
};

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, ShowsKeyTimeAndTempo) {
  const WrittenScore score = ReadWrittenScore(GetParam().text);
  const Engraving e = EngraveOne(score, kWide, GetParam().transpose);
  std::vector<Glyph> glyphs = e.headerGlyphs;
  // Line by line (the tempo stands under the key and time; a flat a little higher than the
  // letter is on its line), left to right.
  const auto line = [&](const Glyph& g) { return std::floor((g.box.center().y() - e.style.margin) / e.Unit()); };
  std::stable_sort(glyphs.begin(), glyphs.end(), [&](const Glyph& a, const Glyph& b) {
    return line(a) != line(b) ? line(a) < line(b) : a.box.left() < b.box.left();
  });
  std::string spelled;
  double right = 0, lastLine = -1;
  for (const Glyph& g : glyphs) {
    if (line(g) != lastLine) right = 0;
    lastLine = line(g);
    EXPECT_GE(g.box.left(), right - 1e-6) << "overlaps the glyph before it";
    right = g.box.right();
    spelled += (spelled.empty() ? "" : " ") +
               (g.kind == GlyphKind::Sharp  ? std::string("#")
                : g.kind == GlyphKind::Flat ? std::string("b")
                                            : g.text.toStdString());
  }
  EXPECT_EQ(spelled, GetParam().spelled);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HeaderTest,
    testing::Values(HeaderCase{"1=Eb\n120\n1 2 | 3 4 |", "1= b E 2/4 ♩=120"},
                    HeaderCase{"1=F#\n90\n1", "1= # F ♩=90"},
                    HeaderCase{"1=bb\n60.4\n1", "1= b B ♩=60"},
                    HeaderCase{"1=C^\n120\n1", "1= C ♩=120"},   // the octave is not printed
                    HeaderCase{"1=H\nfast\n1", "1= C ♩=120"},  // as it plays
                    HeaderCase{"1=C\n120\n1", "1= D ♩=120", 2},
                    HeaderCase{"1=C\n120\n1", "1= b B ♩=120", -2},
                    HeaderCase{"1=Eb\n120\n1", "1= # F ♩=120", 3},
                    HeaderCase{"1=G\n120\n1", "1= G ♩=120", 12},
                    HeaderCase{"1=F#\n90\n1", "1= b D ♩=90", -5}),
    [](const auto& info) { return Name(info.param.text).substr(0, 40) + "_" + std::to_string(info.index); });

struct MarkCase {
  std::string text;
  FindingKind kind;
  int event;  // -1: marked in the heading or at the staff's start
  const char* chinese;  // part of the tooltip
};

class MarkTest : public testing::TestWithParam<MarkCase> {};

TEST_P(MarkTest, MarksTheFindingsOfCheckWhereTheyAre) {
  const MarkCase& c = GetParam();
  const WrittenScore score = ReadWrittenScore(c.text);
  const Engraving e = EngraveOne(score);
  ASSERT_EQ(e.marks.size(), 1u);
  const EngravedMark& mark = e.marks[0];
  EXPECT_EQ(mark.kind, c.kind);
  EXPECT_TRUE(mark.chinese.contains(QString::fromUtf8(c.chinese))) << mark.chinese.toStdString();
  EXPECT_EQ(mark.chinese.toStdString(), score.findings.at(0).chinese);
  EXPECT_EQ(e.MarkAt(mark.box.center()), &mark);
  if (c.event >= 0) {
    ASSERT_TRUE(mark.event.has_value());
    EXPECT_EQ(*mark.event, static_cast<std::size_t>(c.event));
    EXPECT_TRUE(mark.box.contains(e.FindNote(0, c.event)->box));
  } else {
    EXPECT_FALSE(mark.event.has_value());
  }
  if (c.kind == FindingKind::NoKey || c.kind == FindingKind::TempoNotNumber) {
    EXPECT_TRUE(e.header.contains(mark.box));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Findings, MarkTest,
    testing::Values(MarkCase{"1=H\n120\n1", FindingKind::NoKey, -1, "调号行没有写出调名"},
                    MarkCase{"1=C\nfast\n1", FindingKind::TempoNotNumber, -1, "不是数字"},
                    MarkCase{"1=C\n120\n| 1 2", FindingKind::ReadingEnded, -1, "乐谱是空的"},
                    MarkCase{"1=C\n120\n1 2 bar 3", FindingKind::SignInWord, 1, "降低了半音"},
                    MarkCase{"1=C\n120\n1 7^^^^^ 2", FindingKind::KeyOutOfRange, 1, "超过 127"},
                    MarkCase{"1=C\n120\n1 2" + std::string(12, '-'), FindingKind::DurationNotPositive,
                             1, "时值是 0"}),
    [](const auto& info) { return Name(info.param.text).substr(0, 40) + "_" + std::to_string(info.index); });

// Every finding of check gets its mark, in the part it belongs to, even among several parts.
TEST(MarkTest, EveryFindingOfEveryRowIsMarkedOnce) {
  const WrittenScore first = ReadWrittenScore("1=H\nfast\n1 2 bar 7^^^^^ | 3" + std::string(12, '-'));
  const WrittenScore second = ReadWrittenScore("1=C\n120\n| 5");
  ASSERT_EQ(first.findings.size(), 5u);
  ASSERT_EQ(second.findings.size(), 1u);
  const EngravingRow parts[] = {{&first, 0, {}, {}}, {&second, 1, {}, {}}};
  EngravingStyle style;
  style.width = 200;
  const Engraving e = Engrave(parts, style);
  ASSERT_EQ(e.marks.size(), 6u);
  for (std::size_t i = 0; i < e.marks.size(); ++i) {
    const bool ofFirst = i < first.findings.size();
    const Finding& f = ofFirst ? first.findings[i] : second.findings[0];
    EXPECT_EQ(e.marks[i].part, ofFirst ? 0 : 1);
    EXPECT_EQ(e.marks[i].where, f.where);
    EXPECT_EQ(e.marks[i].english.toStdString(), f.english);
    EXPECT_FALSE(e.marks[i].box.isEmpty());
    EXPECT_TRUE(QRectF(QPointF(0, 0), e.size).contains(e.marks[i].box));
  }
}

// A long score on narrower and narrower pages: every note once, in order, inside the page,
// systems one under another, and lines that end at bar lines while bars fit.
class WrapTest : public testing::TestWithParam<double> {};

TEST_P(WrapTest, WrapsAtBarLinesToTheWidth) {
  std::string melody;
  for (int bar = 0; bar < 40; ++bar) melody += bar % 3 ? "1-2-3 4 | " : "5#.6-7^ 1v | ";
  const WrittenScore score = ReadWrittenScore("1=C\n120\n" + melody);
  const double width = GetParam();
  const Engraving e = EngraveOne(score, width);
  ASSERT_GT(e.systems.size(), 1u);
  std::size_t expected = 0;
  double previousBottom = e.header.bottom();
  for (std::size_t s = 0; s < e.systems.size(); ++s) {
    const EngravedStaff& staff = e.systems[s].staves.at(0);
    EXPECT_GE(staff.top, previousBottom);
    previousBottom = staff.bottom;
    ASSERT_FALSE(staff.notes.empty());
    for (const EngravedNote& n : staff.notes) {
      EXPECT_EQ(n.event, expected++);
      EXPECT_GE(n.box.left(), e.style.margin);
      EXPECT_LE(n.box.right(), width - e.style.margin + 1);
    }
    ASSERT_FALSE(staff.barLines.empty());
    EXPECT_GT(staff.barLines.back().box.left(), staff.notes.back().box.right());  // ends at a bar
    EXPECT_LE(staff.barLines.back().box.right(), width - e.style.margin + 1);
  }
  EXPECT_EQ(expected, score.book.Melody.size());
  EXPECT_EQ(e.systems.back().staves[0].barLines.back().kind, GlyphKind::FinalBarLine);
}

INSTANTIATE_TEST_SUITE_P(Widths, WrapTest, testing::Values(800.0, 400.0, 211.0));

TEST(WrapTest, BreaksABarWiderThanThePageAtItsBeats) {
  const WrittenScore score = ReadWrittenScore("1=C\n120\n1 2 3 4 5 6 7 1^ 2^ 3^ 4^ 5^ |");
  const Engraving e = EngraveOne(score, 150);
  ASSERT_GT(e.systems.size(), 1u);
  std::size_t count = 0;
  for (const EngravedSystem& s : e.systems) {
    count += s.staves[0].notes.size();
    EXPECT_LE(s.staves[0].notes.back().box.right(), 150 - e.style.margin + 1);
  }
  EXPECT_EQ(count, 12u);
}

TEST(SeveralRowsTest, StacksRowsOverTheSameStretchOfTime) {
  const WrittenScore melody = ReadWrittenScore("1=C\n120\n" + [] {
                                                 std::string m;
                                                 for (int i = 0; i < 30; ++i) m += "1 2 3 4 | ";
                                                 return m;
                                               }());
  const WrittenScore bass = ReadWrittenScore("1=F\n120\n" + [] {
    std::string m;
    for (int i = 0; i < 30; ++i) m += "1v+ 5v- 5v- 5v | ";
    return m;
  }());
  const EngravingRow parts[] = {{&melody, 0, QStringLiteral("大钢琴"), QStringLiteral("melody.txt")},
                                 {&bass, 9, QStringLiteral("打击乐器"), QStringLiteral("bass.txt")}};
  EngravingStyle style;
  style.width = 400;
  const Engraving e = Engrave(parts, style);
  ASSERT_GT(e.systems.size(), 1u);
  for (std::size_t s = 0; s < e.systems.size(); ++s) {
    const EngravedSystem& system = e.systems[s];
    ASSERT_EQ(system.staves.size(), 2u);
    EXPECT_EQ(system.staves[0].part, 0);
    EXPECT_EQ(system.staves[1].part, 1);
    EXPECT_GT(system.staves[1].top, system.staves[0].bottom);
    // Both staves begin at the same moment of the piece.
    EXPECT_DOUBLE_EQ(system.staves[0].notes.front().start, system.staves[1].notes.front().start);
    // The row number at the left of every staff.
    EXPECT_EQ(system.staves[1].texts.back().text, QStringLiteral("10"));
  }
  const QString caption = e.systems[0].staves[1].texts.front().text;
  EXPECT_TRUE(caption.contains(QStringLiteral("打击乐器")) && caption.contains(QStringLiteral("bass.txt")) &&
              caption.contains(QStringLiteral("1=F")))
      << caption.toStdString();
  EXPECT_TRUE(e.headerGlyphs.empty());  // no title given: each part is named in its caption
}

TEST(SeveralRowsTest, ARowThatHasEndedLeavesTheLaterSystems) {
  std::string tune = "1=C\n120\n";
  for (int i = 0; i < 40; ++i) tune += "1 2 3 4 | ";
  const WrittenScore longer = ReadWrittenScore(tune);
  const WrittenScore shorter = ReadWrittenScore("1=C\n120\n5 5 5 5 |");
  const WrittenScore empty = ReadWrittenScore("1=C\n120\n");
  const EngravingRow parts[] = {{&shorter, 0, {}, {}}, {&longer, 1, {}, {}}, {&empty, 2, {}, {}}};
  EngravingStyle style;
  style.width = 300;
  const Engraving e = Engrave(parts, style);
  ASSERT_GT(e.systems.size(), 2u);
  EXPECT_EQ(e.systems[0].staves.size(), 3u);  // every part is named once
  for (std::size_t s = 1; s < e.systems.size(); ++s) {
    ASSERT_EQ(e.systems[s].staves.size(), 1u);
    EXPECT_EQ(e.systems[s].staves[0].part, 1);
  }
  std::size_t count = 0;
  for (const EngravedSystem& s : e.systems)
    for (const EngravedStaff& staff : s.staves)
      for (const EngravedNote& n : staff.notes) {
        EXPECT_EQ(e.FindNote(staff.part, n.event), &n);
        ++count;
      }
  EXPECT_EQ(count, 4u + 160u);
}

// Two parts' staves in one system, read as columns: everything whose centre stands at one x
// (digits, with their accidentals; dashes "-"; bar lines "|", "||", "|]"), staff 0's item then
// staff 1's, "." where a staff has nothing there.
std::string Columns(const Engraving& e, const EngravedSystem& system) {
  std::vector<std::tuple<double, int, std::string>> items;
  for (int s = 0; s < 2; ++s) {
    const EngravedStaff& staff = system.staves.at(s);
    for (const EngravedBarLine& bar : staff.barLines)
      items.push_back({bar.box.center().x(), s, bar.kind == GlyphKind::BarLine        ? "|"
                                                : bar.kind == GlyphKind::DoubleBarLine ? "||"
                                                                                       : "|]"});
    for (const EngravedNote& note : staff.notes)
      for (const Glyph& g : e.NoteGlyphs(note, staff.part)) {
        if (g.kind == GlyphKind::Digit)
          items.push_back({g.box.center().x(), s,
                           std::string(std::max(0, int{note.accidental}), '#') +
                               std::string(std::max(0, -int{note.accidental}), 'b') + g.text.toStdString()});
        if (g.kind == GlyphKind::Dash) items.push_back({g.box.center().x(), s, "-"});
      }
  }
  std::sort(items.begin(), items.end());
  std::string out;
  for (std::size_t i = 0; i < items.size();) {
    std::string cell[2] = {".", "."};
    std::size_t j = i;
    for (; j < items.size() && std::get<0>(items[j]) - std::get<0>(items[i]) < 0.5; ++j) {
      std::string& c = cell[std::get<1>(items[j])];
      c = c == "." ? std::get<2>(items[j]) : c + "+" + std::get<2>(items[j]);  // "+": two at one x
    }
    out += (out.empty() ? "" : " ") + cell[0] + "/" + cell[1];
    i = j;
  }
  return out;
}

struct AlignCase {
  std::string upper, lower;  // whole scores
  std::string columns;
};

class AlignTest : public testing::TestWithParam<AlignCase> {};

TEST_P(AlignTest, WhatSoundsTogetherStandsTogether) {
  const WrittenScore upper = ReadWrittenScore(GetParam().upper);
  const WrittenScore lower = ReadWrittenScore(GetParam().lower);
  const EngravingRow parts[] = {{&upper, 0, {}, {}}, {&lower, 1, {}, {}}};
  EngravingStyle style;
  style.width = kWide;
  const Engraving e = Engrave(parts, style);
  ASSERT_EQ(e.systems.size(), 1u);
  EXPECT_EQ(Columns(e, e.systems[0]), GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, AlignTest,
    testing::Values(
        // Dashes stand on the beats they add.
        AlignCase{"1=C\n120\n1 2 3 4 |", "1=C\n120\n5+++ |", "1/5 2/- 3/- 4/- |]/|]"},
        AlignCase{"1=C\n120\n1-2-3-4- |", "1=C\n120\n5 6 |", "1/5 2/. 3/6 4/. |]/|]"},
        AlignCase{"1=C\n120\n1 2 | 3 4 |", "1=C\n120\n1- 2- 3 | 4+ |", "1/1 ./2 2/3 |/| 3/4 4/- |]/|]"},
        // Digits line up; a sharp or flat stands out to the left of its digit.
        AlignCase{"1=C\n120\n1# 2 3bb", "1=C\n120\n1 2# 3", "#1/1 2/#2 bb3/3 |]/|]"},
        // By the moment it is heard: each part's tempo counts.
        AlignCase{"1=C\n120\n1 2 3 4 |", "1=C\n60\n5 6 |", "1/5 2/. 3/6 4/. |]/|]"},
        AlignCase{"1=C\n90\n1 2. 3- |", "1=C\n180\n5 6 7 1^ 2^ 3^ |", "1/5 ./6 2/7 ./1 ./2 3/3 |]/|]"},
        // A part that ends first (its bar line before the note that goes on); a dotted note.
        AlignCase{"1=C\n120\n1 2", "1=C\n120\n3.-4-- 5 6 7", "1/3 ./4 2/5 |]/. ./6 ./7 ./|]"}),
    [](const auto& info) { return std::to_string(info.index); });

// A long piece of two parts on a narrow page: every system starts at one moment in both parts,
// notes that start together share their x there too, and everything stays on the page.
TEST(AlignTest, EverySystemKeepsThePartsInStep) {
  std::string upper = "1=C\n120\n", lower = "1=G\n120\n";
  for (int bar = 0; bar < 24; ++bar) {
    upper += bar % 2 ? "1-2-3-4-5 6 | " : "4#. 5- 6+ | ";
    lower += bar % 3 ? "1v+++ | " : "5v 0 5v-5v- 1 | ";
  }
  const WrittenScore a = ReadWrittenScore(upper), b = ReadWrittenScore(lower);
  const EngravingRow parts[] = {{&a, 0, {}, {}}, {&b, 1, {}, {}}};
  EngravingStyle style;
  style.width = 320;
  const Engraving e = Engrave(parts, style);
  ASSERT_GT(e.systems.size(), 3u);
  std::size_t shared = 0;
  for (const EngravedSystem& system : e.systems) {
    ASSERT_EQ(system.staves.size(), 2u);
    const auto& top = system.staves[0].notes;
    const auto& bottom = system.staves[1].notes;
    EXPECT_DOUBLE_EQ(top.front().start, bottom.front().start);
    for (const EngravedNote& n : top)
      for (const EngravedNote& m : bottom)
        if (n.start == m.start) {
          EXPECT_NEAR(n.digit.left(), m.digit.left(), 0.5) << "at beat " << n.start;
          ++shared;
        }
    for (const EngravedStaff& staff : system.staves)
      for (const EngravedNote& n : staff.notes) EXPECT_LE(n.box.right(), style.width - style.margin + 1);
  }
  EXPECT_GT(shared, 24u);
}

// Random scores of one to five parts (rhythms of every sign, bar lines anywhere, two tempos)
// on pages from narrow to wide: every event is drawn once, where FindNote says; each staff runs
// left to right without overlap; notes of different parts that start at one moment share an
// x; and nothing but a lone note wider than the page runs past it.
TEST(AlignTest, RandomScoresKeepEveryNoteOnceInOrderAndInStep) {
  std::mt19937 random(20261215);
  const char* const kNotes[] = {"1", "2-", "3--", "4.", "5+", "6.-", "7+++", "0", "1^#", "2vb-", "3-.", "4+-"};
  for (int round = 0; round < 300; ++round) {
    const int partCount = 1 + static_cast<int>(random() % 5);
    std::vector<WrittenScore> scores;
    for (int p = 0; p < partCount; ++p) {
      std::string text = std::string("1=C\n") + (random() % 4 == 0 ? "60" : "120") + "\n";
      const int events = static_cast<int>(random() % 60);
      for (int i = 0; i < events; ++i) {
        text += kNotes[random() % std::size(kNotes)];
        text += random() % 5 == 0 ? " | " : random() % 9 == 0 ? " || " : " ";
      }
      scores.push_back(ReadWrittenScore(text));
    }
    std::vector<EngravingRow> parts;
    for (int p = 0; p < partCount; ++p) parts.push_back({&scores[p], p, {}, {}});
    EngravingStyle style;
    style.width = 150 + static_cast<double>(random() % 900);
    const Engraving e = Engrave(parts, style);
    SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(style.width));
    std::vector<std::size_t> seen(partCount, 0);
    for (const EngravedSystem& system : e.systems) {
      std::map<double, double> digitAt;  // moment in ms -> x, across the system's parts
      for (const EngravedStaff& staff : system.staves) {
        double right = -1;
        for (const EngravedNote& n : staff.notes) {
          EXPECT_EQ(n.event, seen[staff.part]++);
          EXPECT_EQ(e.FindNote(staff.part, n.event), &n);
          EXPECT_GE(n.box.left(), right - 0.5) << "overlaps the note before it";
          right = n.box.right();
          if (staff.notes.size() > 1) {
            EXPECT_LE(n.box.right(), style.width - style.margin + 1);
          }
          const double ms = n.start * scores[staff.part].book.beatMs;
          const auto [it, fresh] = digitAt.emplace(ms, n.digit.left());
          if (!fresh) {
            EXPECT_NEAR(it->second, n.digit.left(), 0.5) << "at " << ms << " ms";
          }
        }
      }
    }
    for (int p = 0; p < partCount; ++p) EXPECT_EQ(seen[p], scores[p].book.Melody.size());
  }
}

// Every note is found by its event, by a point on its digit and by its place in the text.
TEST(FindTest, FindsEachNoteByEventPointAndText) {
  std::string melody;
  for (int i = 0; i < 25; ++i) melody += "1-2-3 4^ |\n5. 6- 0 |\n";
  const WrittenScore score = ReadWrittenScore("1=D\n100\n" + melody);
  const Engraving e = EngraveOne(score, 300);
  ASSERT_GT(e.systems.size(), 2u);
  for (std::size_t i = 0; i < score.book.Melody.size(); ++i) {
    const EngravedNote* note = e.FindNote(0, i);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->event, i);
    EXPECT_EQ(note->where, score.events[i].where);
    int part = -1;
    EXPECT_EQ(e.NoteAt(note->digit.center(), &part), note) << "event " << i;
    EXPECT_EQ(part, 0);
    EXPECT_EQ(e.NoteAtText(0, note->where), note);
    // A sign after the digit belongs to the same note.
    EXPECT_EQ(e.NoteAtText(0, TextPos{note->where.line, note->where.column + 1}), note);
  }
  EXPECT_EQ(e.FindNote(0, score.book.Melody.size()), nullptr);
  EXPECT_EQ(e.FindNote(1, 0), nullptr);
  EXPECT_EQ(e.NoteAtText(0, TextPos{2, 1}), nullptr);  // the tempo line holds no note
  // Between two systems there is no note.
  const double gap = (e.systems[0].box.bottom() + e.systems[1].box.top()) / 2;
  EXPECT_EQ(e.NoteAt(QPointF(e.systems[0].staves[0].notes[0].digit.center().x(), gap)), nullptr);
  EXPECT_EQ(e.NoteAt(QPointF(-50, e.systems[0].staves[0].baseline - 2)), nullptr);
}

}  // namespace
}  // namespace tindral
