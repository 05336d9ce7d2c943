// The engraver a system at a time: what it lays out lazily, and how it lays out again after an
// edit of one part, is exactly what a layout of the whole score from scratch gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Engraving.h"
#include "SongRows.h"

namespace tindral {
namespace {

// Everything a layout puts on the page, as text: two layouts that print alike look alike.
// With `systems`, only the first ones (the size and the marks then left out).
std::string Print(const Engraving& e, std::optional<std::size_t> systems = std::nullopt) {
  std::ostringstream out;
  const auto box = [&](const QRectF& r) {
    out << r.x() << ',' << r.y() << ',' << r.width() << ',' << r.height() << ' ';
  };
  const bool whole = !systems;
  if (whole) out << e.size.width() << 'x' << e.size.height() << '\n';
  for (const Glyph& g : e.headerGlyphs) {
    out << g.text.toStdString() << ' ';
    box(g.box);
  }
  out << '\n';
  for (std::size_t k = 0; k < std::min(systems.value_or(SIZE_MAX), e.systems.size()); ++k) {
    const EngravedSystem& s = e.systems[k];
    box(s.box);
    out << '\n';
    for (const EngravedStaff& staff : s.staves) {
      out << " staff " << staff.part << ' ' << staff.top << ' ' << staff.baseline << ' ' << staff.bottom << '\n';
      for (const EngravedNote& n : staff.notes) {
        out << "  n" << n.event << '@' << n.where.line << ':' << n.where.column << ' ' << int{n.degree} << ' ';
        box(n.box);
        for (const double left : e.DashLefts(n, staff.part)) out << left << ' ';
        out << '\n';
      }
      for (const EngravedBarLine& b : staff.barLines) {
        out << "  |" << (b.where ? b.where->line : -1) << ':' << (b.where ? b.where->column : -1) << ' ';
        box(b.box);
        out << '\n';
      }
      for (const QRectF& u : staff.underlines) box(u);
      for (const Glyph& g : staff.texts) out << g.text.toStdString() << ' ';
      for (const Glyph& g : staff.songGlyphs) {
        out << int(g.kind) << g.text.toStdString() << ' ';
        box(g.box);
      }
      out << '\n';
    }
  }
  if (!whole) return out.str();
  for (const EngravedMark& m : e.marks) {
    out << "mark " << m.part << ' ' << m.english.toStdString() << ' ';
    box(m.box);
    out << '\n';
  }
  return out.str();
}

// Three parts of different tempos and rhythms, long enough for many systems at 400 px.
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {"1=C\n120\n", "1=G\n90\n", "1=F\n120\n"};
  static const char* const kBars[] = {"1 2 3 4 |", "5v 6v 7 1^- |", "3.-2v 1 0 |", "1+ 2 3 |", "4_ 5 6# 7 |"};
  for (int bar = 0; bar < 40; ++bar)
    for (std::size_t p = 0; p < texts.size(); ++p) texts[p] += std::string(kBars[(bar + p) % 5]) + (bar % 4 == 3 ? "\n" : " ");
  return texts;
}

using Scores = std::vector<std::shared_ptr<const WrittenScore>>;

Scores Read(const std::vector<std::string>& texts) {
  Scores scores;
  for (const std::string& t : texts) scores.push_back(std::make_shared<WrittenScore>(ReadWrittenScore(t)));
  return scores;
}

EngravingRow RowOf(const Scores& scores, std::size_t p) {
  return {scores[p].get(), static_cast<int>(p), QStringLiteral("钢琴"), QStringLiteral("row.txt")};
}

std::vector<EngravingRow> Rows(const Scores& scores) {
  std::vector<EngravingRow> rows;
  for (std::size_t p = 0; p < scores.size(); ++p) rows.push_back(RowOf(scores, p));
  return rows;
}

EngravingStyle Style() {
  EngravingStyle style;
  style.width = 400;
  return style;
}

TEST(EngraverTest, LaysOutOnlyWhatIsAskedForAndThenTheSameAsAtOnce) {
  const Scores scores = Read(Texts());
  const Engraving whole = Engrave(Rows(scores), Style());
  ASSERT_GT(whole.systems.size(), 10u);

  Engraver lazy(Rows(scores), Style());
  lazy.LayTo(whole.systems[2].box.bottom());
  EXPECT_EQ(lazy.Result().systems.size(), 3u);
  EXPECT_FALSE(lazy.Done());
  // A note not laid out yet has no place, until asked for.
  const std::size_t last = scores[1]->events.size() - 1;
  EXPECT_EQ(lazy.Result().FindNote(1, last), nullptr);
  EXPECT_NE(lazy.Result().FindNote(1, 0), nullptr);
  lazy.LayToEvent(1, last);
  ASSERT_NE(lazy.Result().FindNote(1, last), nullptr);
  EXPECT_EQ(lazy.Result().FindNote(1, last)->box, whole.FindNote(1, last)->box);
  EXPECT_EQ(Print(std::move(lazy).Finish()), Print(whole));
}

// A long score's view holds only the systems near what it shows: the others are dropped, their
// places kept, and laid out again when asked for (a paint of their place, or one of their
// notes) exactly as before; an edit and the whole layout afterwards are as if none had been.
TEST(EngraverTest, DroppedSystemsAreLaidOutAgainAsTheyWere) {
  const Scores scores = Read(Texts());
  const Engraving whole = Engrave(Rows(scores), Style());
  const std::size_t count = whole.systems.size();
  ASSERT_GT(count, 10u);
  Engraver engraver(Rows(scores), Style());
  engraver.LayTo(1e9);
  const auto& systems = engraver.Result().systems;
  // Only systems 4 and 5 stay.
  engraver.DropOutside(whole.systems[4].box.top(), whole.systems[5].box.bottom());
  EXPECT_EQ(engraver.HeldSystems(), 2u);
  ASSERT_EQ(systems.size(), count);
  for (std::size_t k = 0; k < count; ++k) {
    EXPECT_EQ(systems[k].box, whole.systems[k].box) << k;
    EXPECT_EQ(systems[k].staves.empty(), k != 4 && k != 5) << k;
  }
  EXPECT_EQ(engraver.Result().size, whole.size);
  const int part = 1;
  const std::size_t first = whole.systems[0].staves[part].notes.front().event;
  const std::size_t last = whole.systems[count - 1].staves.back().notes.back().event;
  EXPECT_EQ(engraver.Result().FindNote(part, first), nullptr);
  EXPECT_EQ(engraver.Result().NoteAt(whole.FindNote(part, first)->box.center()), nullptr);
  // A paint of the top, and a note of the last system.
  engraver.LayBetween(0, whole.systems[1].box.center().y());
  EXPECT_EQ(engraver.HeldSystems(), 4u);
  ASSERT_NE(engraver.Result().FindNote(part, first), nullptr);
  EXPECT_EQ(engraver.Result().FindNote(part, first)->box, whole.FindNote(part, first)->box);
  engraver.LayToEvent(whole.systems[count - 1].staves.back().part, last);
  EXPECT_EQ(engraver.HeldSystems(), 5u);
  EXPECT_EQ(Print(engraver.Result(), 2), Print(whole, 2));
  EXPECT_EQ(engraver.Result().marks.size(), whole.marks.size());
  // The first two dropped again; an edit below them lays out again from where it reaches.
  engraver.DropOutside(whole.systems[2].box.top(), 1e9);
  std::vector<std::string> texts = Texts();
  texts[2].insert(texts[2].size() / 2, "5 ");
  const Scores edited = {scores[0], scores[1], std::make_shared<WrittenScore>(ReadWrittenScore(texts[2]))};
  ASSERT_TRUE(engraver.Replace(2, RowOf(edited, 2)));
  EXPECT_EQ(Print(std::move(engraver).Finish()), Print(Engrave(Rows(edited), Style())));
}

// Three hundred edits of one part's text at a time, each a character inserted or deleted at a
// place chosen at random (the tempo now and then, which the caption or heading shows): after
// each, the engraver lays out again from where the edit reaches, and what it has laid out is
// what a fresh layout of the new texts begins with; at the end, the whole layouts are the same.
// With three parts and with one (whose key and tempo stand in the heading).
class EngraverEditTest : public testing::TestWithParam<std::size_t> {};

TEST_P(EngraverEditTest, AnEditLaysOutAgainAsAFreshLayoutWould) {
  std::vector<std::string> texts = Texts();
  texts.resize(GetParam());
  Scores scores = Read(texts);
  Engraver engraver(Rows(scores), Style());
  engraver.LayTo(600);

  std::mt19937 random(11);
  static const char* const kInserts[] = {"5", " ", "-", "|", "v", "^", "#", ".", "\n", "3 "};
  int tempos = 0;
  for (int round = 0; round < 300; ++round) {
    const std::size_t part = random() % texts.size();
    std::string& text = texts[part];
    const std::size_t at = 8 + random() % (text.size() - 8);
    if (round % 14 == 6) {
      text.insert(4, "1");  // a new tempo: 120 becomes 1120, 90 190
    } else if (round % 14 == 13) {
      text.erase(4, 1);
    } else if (random() % 3 == 0) {
      text.erase(at, 1);
    } else {
      text.insert(at, kInserts[random() % std::size(kInserts)]);
    }
    // The old score stays alive until the engraver has the new one, as in the view.
    const auto old = std::exchange(scores[part], std::make_shared<WrittenScore>(ReadWrittenScore(text)));
    tempos += old->book.beat != scores[part]->book.beat;
    ASSERT_TRUE(engraver.Replace(part, RowOf(scores, part)));
    engraver.LayTo(round % 2 ? 1e9 : 200.0 * (round % 5));  // the whole page, or some of it now
    const Engraving whole = Engrave(Rows(scores), Style());
    const std::size_t laid = engraver.Result().systems.size();
    ASSERT_LE(laid, whole.systems.size());
    ASSERT_EQ(Print(engraver.Result(), laid), Print(whole, laid)) << "round " << round;
  }
  const Engraving whole = Engrave(Rows(scores), Style());
  EXPECT_EQ(Print(std::move(engraver).Finish()), Print(whole));
  EXPECT_GT(tempos, 3);
}

INSTANTIATE_TEST_SUITE_P(Parts, EngraverEditTest, testing::Values(std::size_t{3}, std::size_t{1}));

// A song of two parts with words, ties, slurs, repeats, endings, tuplets, chords and dynamics:
// two hundred edits at random places of its music and of its words, each laid out again as a
// fresh layout of the new text would be.
TEST(EngraverSongEditTest, AnEditOfASongLaysOutItsMarksAgainAsAFreshLayoutWould) {
  std::string text = "1=C\n4/4\n";
  static const char* const kBars[] = {"1 2 3 ~ 3 |", "5 ( 6 5 ) 3 |", "3[ q1 q2 q3 ] 4 \\p 5 6 |", "135 - 2 \\< 1 \\! |",
                                      "R{ 1 2 3 4 } A{ 5 5 5 5 | 6 6 6 6 } ", "2 - - ~ 2 |"};
  for (int bar = 0; bar < 24; ++bar) text += std::string(kBars[bar % 6]) + (bar % 4 == 3 ? "\n" : " ");
  text += "L: 1. Hel- lo __ beau- ti- ful world of mine wan- der- ing through ev- 'ry val- ley and hill\n"
          "H: 2. 春天里来百花香，夏天里来荷花开，秋天里来稻花香\n"
          "NextPart\n1 2 3 4 | 5 - - - | 1 - 2 - | 3 ~ 3 3 3 |\nL: a b c d e f g h i\n";
  auto rows = std::make_shared<SongRows>(text);
  Engraver engraver(rows->rows, Style());
  engraver.LayTo(600);
  std::mt19937 random(5);
  static const char* const kInserts[] = {"5", " ", "-", "|", "~", "(", ")", "'", ",", "\n", "3 ", "la ", "-- ", "__ ", "字"};
  for (int round = 0; round < 200; ++round) {
    const std::size_t at = 9 + random() % (text.size() - 9);
    if (random() % 3 == 0) {
      // Whole characters only: UTF-8 continuation bytes go with the character.
      std::size_t end = at + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) text.erase(at, end - at);
    } else if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      text.insert(at, kInserts[random() % std::size(kInserts)]);
    }
    // The old song stays alive until the engraver has the new one, as in the view.
    auto fresh = std::make_shared<SongRows>(text);
    if (fresh->rows.size() != rows->rows.size()) continue;  // a part more or fewer: a new engraver
    bool replaced = true;
    for (std::size_t p = 0; p < fresh->rows.size(); ++p) replaced = replaced && engraver.Replace(p, fresh->rows[p]);
    ASSERT_TRUE(replaced);
    rows = fresh;
    engraver.LayTo(round % 2 ? 1e9 : 200.0 * (round % 5));
    const Engraving whole = Engrave(rows->rows, Style());
    const std::size_t laid = engraver.Result().systems.size();
    ASSERT_LE(laid, whole.systems.size());
    ASSERT_EQ(Print(engraver.Result(), laid), Print(whole, laid)) << "round " << round << "\n" << text;
  }
  EXPECT_EQ(Print(std::move(engraver).Finish()), Print(Engrave(rows->rows, Style())));
}

}  // namespace
}  // namespace tindral
