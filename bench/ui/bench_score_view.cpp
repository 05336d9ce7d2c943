// The score view with sixteen rows of 1,000 bars each (offscreen): the time to open it (read
// sixteen files, lay them out, paint the first screen; the very first open also pays for the
// memory the process touches for the first time), to lay it out anew at a new width, to take
// one highlight step (find the sounding notes, repaint), and to scroll one screen; and how
// long after a note is heard its highlight comes (the view's own timer running, the moment
// read off the players' clock); and, with the editors shown, a keystroke in one row's text to
// the score read, laid out and painted again (500 keystrokes at the cursor put at random places
// of random rows, 500 more where the score shows another place), and the rest of the score then
// laid out while idle, in steps short enough not to hold up a key. A keystroke is timed to the
// score as shown and the shown text drawn again in full (500 + 500 keystrokes), then, typing
// on, to the paint the event loop sends for it: what the keystroke marked to be drawn again
// (500 + 500 more). Where the score shows a place far below the edit, that place is drawn
// anew once the layout down to it is done in steps while idle: timed too, from the keystroke.
// Prints medians (and the keystroke's 99th percentile); targets: within one 60 Hz frame (16 ms).
//
// Then the same for a song in jianpu-ly text of sixteen parts of 1,000 bars with two verses of
// Chinese words (H: lines under every line of music), ties, slurs and repeats with endings: one
// file of fifteen parts in rows 1-9 and 11-16 (a part after the first of a file passes over
// row 10, the drums' row) and a file of one part in row 10. Its keystrokes put a note to a chord (a digit after a note), or
// a character into a line of words, measured apart; and the engraver alone tells how much of the
// score a character typed into the words lays out again, against the system that shows them.
//
//   bench_score_view [runs] [--classic | --song]   (default 20, both scores one after the other)
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QFile>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Engraving.h"
#include "JlyReader.h"
#include "PlaySchedule.h"
#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "SongWritten.h"
#include "TFmScore.h"
#include "UntMain.h"
#include "WrittenScore.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the song took to fill its rows (each row reads its part of the text).
double songRead = 0;

// Keystrokes of each kind in the song (those in the classic score: 1,000).
constexpr int kSongKeystrokes = 200;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double share) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(share * v.size()))];
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

// 1,000 bars of 2/4 in eighths and quarters, with octave signs and a dotted note now and then.
QByteArray LongRow(int row) {
  std::mt19937 random(row);
  QByteArray text = "1=D\n132\n";
  for (int bar = 0; bar < 1000; ++bar) {
    if (random() % 3 == 0) {
      text += QByteArray::number(1 + random() % 7) + "-" + QByteArray::number(1 + random() % 7) + "^- ";
      text += QByteArray::number(1 + random() % 7) + ".-" + QByteArray::number(1 + random() % 7) + "--";
    } else {
      text += QByteArray::number(1 + random() % 7) + " " + QByteArray::number(1 + random() % 7) + "v";
    }
    text += bar % 4 == 3 ? " |\n" : " | ";
  }
  return text;
}

// A song of `parts` parts of 1,000 bars of 4/4 (NextPart between them): a line of music of
// four bars (a repeat with two endings counts three), then its two verses, one Chinese
// character a note that takes a syllable (a tied-over note and the notes of a slur after its
// first take none), a comma at each line's end.
std::string SongText(int parts) {
  struct Bar {
    const char* music;
    int bars, syllables;
  };
  static const Bar kBars[] = {{"1 2 3 ~ 3 |", 1, 3},
                              {"5 ( 6 5 ) 3 |", 1, 3},
                              {"R{ 1 2 3 4 } A{ 5 5 5 5 | 6 6 6 6 }", 3, 12},
                              {"2 - 3 ~ 3 |", 1, 2},
                              {"q1 q2 q3 q4 5 6 |", 1, 6},
                              {"6, 7, 1 q2 q3 |", 1, 5}};
  static const char* const kWords[2] = {"春天里来百花香暖和的太阳在天空照", "秋风吹过稻田黄月亮升起照山岗"};
  std::string text = "title=春天里\ncomposer=佚名\npoet=佚名\n1=D\n4/4\n4=120\n";
  std::size_t word[2] = {0, 0};
  for (int part = 0; part < parts; ++part) {
    if (part > 0) text += "NextPart\n";
    text += "instrument=Choir Aahs\n";
    int bars = 0, k = part;
    while (bars < 1000) {
      std::string line;
      int syllables = 0, inLine = 0;
      while (inLine < 4 && bars < 1000) {
        const Bar& bar = kBars[k++ % std::size(kBars)];
        if (bars + bar.bars > 1000) continue;
        line += bar.music;
        line += ' ';
        bars += bar.bars;
        inLine += bar.bars;
        syllables += bar.syllables;
      }
      text += line + "\n";
      for (int verse = 0; verse < 2; ++verse) {
        text += verse == 0 ? "H: 1. " : "H: 2. ";
        const std::size_t chars = std::strlen(kWords[verse]) / 3;
        for (int s = 0; s < syllables; ++s, ++word[verse])
          text.append(kWords[verse] + 3 * (word[verse] % chars), 3);
        text += "，\n";
      }
    }
  }
  return text;
}

// How much of the score a character typed into a line of words lays out again, the engraver
// alone at the view's width: for `edits` random lines of words of the song, the system whose
// words changed and the first system laid out again, and how many systems after the edit's own.
struct Relaid {
  std::size_t systems = 0, edits = 0;
  std::size_t above = 0;         // edits laid out again from a system above their own
  std::vector<double> relaid;    // per edit: the systems laid out again
};
Relaid RelaidByWords(const std::string& song, double width, int edits) {
  struct Rows {
    explicit Rows(std::string t) : text(std::move(t)), reading(tindral::ReadJianpuLy(text)) {
      for (std::size_t p = 0; p < reading.song.parts.size(); ++p)
        scores.push_back(tindral::SongPartWritten(reading.song, p, text, reading.findings));
      for (std::size_t p = 0; p < scores.size(); ++p) {
        tindral::EngravingRow row;
        row.score = &scores[p];
        row.row = static_cast<int>(p);
        tindral::SetSong(row, &reading, p);
        rows.push_back(row);
      }
    }
    std::string text;
    tindral::SongReading reading;
    std::vector<tindral::WrittenScore> scores;
    std::vector<tindral::EngravingRow> rows;
  };
  Relaid result;
  std::mt19937 random(11);
  tindral::EngravingStyle style;
  style.width = width;
  std::vector<std::size_t> lines;
  for (std::size_t at = song.find("\nH: "); at != std::string::npos; at = song.find("\nH: ", at + 1))
    lines.push_back(at + 1);
  const Rows before(song);
  for (int edit = 0; edit < edits; ++edit) {
    tindral::Engraver engraver(before.rows, style);
    engraver.LayTo(1e12);
    result.systems = engraver.Result().systems.size();
    // A character typed after the third of a line of words chosen at random; the edit's system
    // holds the note of that third character.
    const std::size_t at = lines[random() % lines.size()] + 6 + 3 * 3;
    std::size_t system = SIZE_MAX;
    for (std::size_t p = 0; p < before.reading.song.parts.size() && system == SIZE_MAX; ++p)
      for (const tindral::SongVerse& verse : before.reading.song.parts[p].verses)
        for (const tindral::SongSyllable& s : verse.syllables)
          if (s.text.end == at && s.event != tindral::kNoEvent)
            if (const tindral::EngravedNote* note = engraver.Result().FindNote(static_cast<int>(p), s.event))
              system = engraver.Result().SystemsBetween(note->box.center().y(), note->box.center().y() + 1).first;
    if (system == SIZE_MAX) continue;
    std::string text = song;
    text.insert(at, "花");
    const Rows after(std::move(text));
    for (std::size_t p = 0; p < after.rows.size(); ++p) engraver.Replace(p, after.rows[p]);
    const std::size_t kept = engraver.Result().systems.size();  // the systems above what is laid again
    ++result.edits;
    result.above += kept < system;
    result.relaid.push_back(double(result.systems - kept));
  }
  return result;
}

class SilentOutput : public tindral::MidiOutput {
 public:
  void Send(std::uint32_t) override {}
  std::string Name() const override { return "none"; }
};

// Where a keystroke goes in a row's text: anywhere after its first lines (a classic score), or
// in a song after a note of a line of music (the digit makes it a chord), or into a line of
// words after its verse number.
enum class Place { Anywhere, AfterNote, InWords };

int PositionFor(const QTextDocument& document, Place place, std::mt19937& random) {
  if (place == Place::Anywhere) return 8 + static_cast<int>(random() % (document.characterCount() - 9));
  for (;;) {
    const QTextBlock block = document.findBlockByNumber(static_cast<int>(random() % document.blockCount()));
    const QString line = block.text();
    if (place == Place::InWords) {
      if (line.startsWith(QLatin1String("H: ")) && line.size() > 7)
        return block.position() + 6 + static_cast<int>(random() % (line.size() - 6));
      continue;
    }
    if (line.isEmpty() || line.contains(QLatin1Char('=')) || line.contains(QLatin1Char(':')) ||
        line.startsWith(QLatin1String("NextPart")))
      continue;
    std::vector<int> notes;  // after a digit that ends a note: "3 ", "q2 "
    for (int k = 0; k + 1 < line.size(); ++k)
      if (line[k] >= QLatin1Char('1') && line[k] <= QLatin1Char('7') && line[k + 1] == QLatin1Char(' ') &&
          (k == 0 || line[k - 1] == QLatin1Char(' ') || line[k - 1] == QLatin1Char('q')))
        notes.push_back(k + 1);
    if (!notes.empty()) return block.position() + notes[random() % notes.size()];
  }
}

// Opens the score view of `window`'s rows and measures it; `song` names the song's figures.
void Measure(TFmMain& window, int runs, bool song) {
  window.show();

  // A long score is laid out on a thread of its own (first, and at every new width; a long file
  // changed since it was read is read on the loader's thread too): the view shows it once that
  // is done. Those are timed until then, to the paint of the score.
  const auto shown = [&] {
    if (!song) return;
    while (window.FmScore->Parts().size() < tindral::kRowCount || window.FmScore->Laying() ||
           (window.Reading && window.Reading->Running()))
      QApplication::processEvents(QEventLoop::AllEvents, 1);
    window.FmScore->repaint();
  };
  double firstShown = 0;
  if (song) {
    const auto t = Clock::now();
    window.ShowScore();
    shown();
    firstShown = Ms(Clock::now() - t);
  }
  std::vector<double> open, step, scroll, lag;
  for (int run = 0; run < runs; ++run) {
    auto t = Clock::now();
    window.ShowScore();
    window.FmScore->repaint();
    open.push_back(Ms(Clock::now() - t));
  }
  TFmScore& view = *window.FmScore;
  for (int i = 0; i < 10; ++i) QApplication::processEvents();  // shown and exposed
  // A new width lays the score out anew.
  std::vector<double> resize;
  for (int run = 0; run < runs; ++run) {
    const auto t = Clock::now();
    view.resize(view.width() + (run % 2 ? 40 : -40), view.height());
    QApplication::sendPostedEvents();
    view.repaint();
    shown();
    resize.push_back(Ms(Clock::now() - t));
  }
  window.BtnPlayClick();
  QScrollBar* bar = view.ScrollArea->verticalScrollBar();
  for (int run = 0; run < 100; ++run) {
    auto t = Clock::now();
    view.UpdateHighlight();
    view.ScrollArea->widget()->repaint();
    step.push_back(Ms(Clock::now() - t));
    t = Clock::now();
    bar->setValue((bar->value() + view.ScrollArea->viewport()->height()) % (bar->maximum() + 1));
    view.ScrollArea->widget()->repaint();
    scroll.push_back(Ms(Clock::now() - t));
  }
  // The highlight as the window runs it: each time row 1's lit note changes, how far the music
  // already is into that note.
  std::size_t litEvent = view.Highlighted().empty() ? 0 : view.Highlighted().front().second;
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until) {
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (view.Highlighted().empty() || view.Highlighted().front().first != 0) continue;
    const std::size_t event = view.Highlighted().front().second;
    if (event == litEvent) continue;
    litEvent = event;
    lag.push_back(double(window.Session().Player(0)->PositionMs() -
                         tindral::EventStartMs(view.Parts()[0].score.book, event)));
  }
  window.StopAll();

  // A keystroke in the editors: a digit typed at a random place of a random row's melody, to
  // the score painted anew. As a user types: the cursor put there first (the score scrolls to
  // its note, and is laid out to the end while nothing is typed); and, for the worst case, a
  // digit put in the text at a place the score does not show, so that everything from the
  // edit down to what the score shows is laid out again at once.
  view.ShowEditor();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  std::vector<double> laidOut, layoutStep, caughtUp;
  const auto settle = [&] {
    const auto idle = Clock::now();
    while (!view.LaidOut()) {
      const auto step = Clock::now();
      QApplication::processEvents();
      layoutStep.push_back(Ms(Clock::now() - step));
    }
    // The last step's paint (the canvas took its final height), before the next key.
    QApplication::sendPostedEvents();
    laidOut.push_back(Ms(Clock::now() - idle));
  };
  // `painted` gets the score to the screen after the keystroke: as the event loop does it (the
  // posted update requests: what the keystroke marked to be drawn again), or besides that the
  // score as shown and the shown text drawn again in full (as every keystroke once did).
  const auto type = [&](unsigned seed, int count, Place place, const QString& key,
                        const std::function<void()>& painted, std::vector<double>& keystroke,
                        std::vector<double>& elsewhere) {
    std::mt19937 random(seed);
    for (int run = 0; run < count; ++run) {
      const int row = static_cast<int>(random() % tindral::kRowCount);
      tindral::ScoreEditor* editor = view.EditorPane->EditorOf(row);
      QTextCursor cursor = editor->textCursor();
      cursor.setPosition(PositionFor(*editor->document(), place, random));
      const bool atCursor = run % 2 == 0;
      if (atCursor) {
        view.EditorPane->ShowRow(row);
        editor->setTextCursor(cursor);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        settle();
      }
      const auto t = Clock::now();
      cursor.insertText(key);
      painted();
      (atCursor ? keystroke : elsewhere).push_back(Ms(Clock::now() - t));
      // Far from the edit, the place shown is drawn anew once the layout down to it is done,
      // in steps while idle.
      if (!atCursor) {
        while (!view.ShowsLatest()) QApplication::processEvents();
        painted();
        caughtUp.push_back(Ms(Clock::now() - t));
      }
      // The rest of the score is laid out while the user does not type: a key pressed meanwhile
      // waits for one step of it at most.
      settle();
    }
  };
  const auto inFull = [&] {
    QApplication::sendPostedEvents();
    view.ScrollArea->widget()->repaint();  // what the view shows of the score, in full
    view.EditorPane->CurrentEditor()->viewport()->repaint();
  };
  const auto asked = [] { QApplication::sendPostedEvents(); };
  const int count = song ? kSongKeystrokes : 1000;
  const Place notePlace = song ? Place::AfterNote : Place::Anywhere;
  std::vector<double> keystroke, elsewhere, fullKeystroke, fullElsewhere;
  type(7, count, notePlace, QStringLiteral("5"), inFull, fullKeystroke, fullElsewhere);
  type(8, count, notePlace, QStringLiteral("5"), asked, keystroke, elsewhere);
  const std::vector<double> noteCaughtUp = std::move(caughtUp);
  caughtUp.clear();
  std::vector<double> words, wordsElsewhere, fullWords, fullWordsElsewhere;
  if (song) {
    type(9, count, Place::InWords, QStringLiteral("花"), inFull, fullWords, fullWordsElsewhere);
    type(10, count, Place::InWords, QStringLiteral("花"), asked, words, wordsElsewhere);
  }

  std::size_t events = 0;
  for (const auto& part : view.Parts()) events += part.score.book.Melody.size();
  if (song)
    std::printf("score view, a song of 16 parts x 1000 bars, two verses (%zu events):\n", events);
  else
    std::printf("score view, 16 rows x 1000 bars (%zu events):\n",
                view.Parts().size() * view.Parts()[0].score.book.Melody.size());
  std::printf("  open (read, lay out, paint)  median %.1f ms  max %.1f ms  (the first, in a fresh process: %.1f ms)\n",
              Median(open), *std::max_element(open.begin(), open.end()), open.front());
  if (song)
    std::printf("  the song read into its rows %.1f ms; then the first open, to the score painted: %.1f ms\n",
                songRead, firstShown);
  std::printf("  resize (lay out anew, paint) median %.1f ms  max %.1f ms\n", Median(resize),
              *std::max_element(resize.begin(), resize.end()));
  std::printf("  highlight step + repaint     median %.2f ms  max %.2f ms\n", Median(step),
              *std::max_element(step.begin(), step.end()));
  std::printf("  scroll one screen + repaint  median %.2f ms  max %.2f ms\n", Median(scroll),
              *std::max_element(scroll.begin(), scroll.end()));
  std::printf("  highlight after the note is heard: median %.1f ms  min %.1f ms  max %.1f ms (%zu notes)\n",
              Median(lag), lag.empty() ? 0.0 : *std::min_element(lag.begin(), lag.end()),
              lag.empty() ? 0.0 : *std::max_element(lag.begin(), lag.end()), lag.size());
  const auto keys = [](const char* what, const std::vector<double>& v) {
    if (v.empty()) return;
    std::printf("  %s p50 %.1f ms  p99 %.1f ms  max %.1f ms (%zu keystrokes)\n", what, Median(v),
                Percentile(v, 0.99), *std::max_element(v.begin(), v.end()), v.size());
  };
  if (song) std::printf("  a note made a chord:\n");
  keys("keystroke to score and text drawn in full, cursor: ", fullKeystroke);
  keys("  where the score shows another place:             ", fullElsewhere);
  keys("keystroke to the paint it asks for, at the cursor: ", keystroke);
  keys("  where the score shows another place:             ", elsewhere);
  keys("    until that place is drawn anew:                 ", noteCaughtUp);
  if (song) {
    std::printf("  a character typed into a line of words:\n");
    keys("keystroke to score and text drawn in full, cursor: ", fullWords);
    keys("  where the score shows another place:             ", fullWordsElsewhere);
    keys("keystroke to the paint it asks for, at the cursor: ", words);
    keys("  where the score shows another place:             ", wordsElsewhere);
    keys("    until that place is drawn anew:                 ", caughtUp);
  }
  std::printf("  then laid out to the end while idle: p50 %.1f ms  p99 %.1f ms, in steps of at most %.1f ms\n",
              Median(laidOut), Percentile(laidOut, 0.99),
              layoutStep.empty() ? 0.0 : *std::max_element(layoutStep.begin(), layoutStep.end()));
  if (!song) {
    std::printf("score_view open_ms=%.1f step_ms=%.2f scroll_ms=%.2f keystroke_p99_ms=%.1f "
                "keystroke_paint_p99_ms=%.1f\n",
                Median(open), Median(step), Median(scroll), Percentile(fullKeystroke, 0.99),
                Percentile(keystroke, 0.99));
    return;
  }
  const Relaid relaid = RelaidByWords(SongText(15), view.ScrollArea->viewport()->width(), 20);
  std::printf("  a character typed into the words lays out again: median %.0f of %zu systems "
              "(its own and all below: the verse's later words move on a note), "
              "from a system above its own in %zu of %zu edits\n",
              Median(relaid.relaid), relaid.systems, relaid.above, relaid.edits);
  std::printf("score_view_song rows_read_ms=%.1f first_open_ms=%.1f open_ms=%.1f step_ms=%.2f scroll_ms=%.2f keystroke_p99_ms=%.1f "
              "keystroke_paint_p99_ms=%.1f words_keystroke_p50_ms=%.1f words_keystroke_p99_ms=%.1f "
              "words_keystroke_paint_p50_ms=%.1f words_keystroke_paint_p99_ms=%.1f "
              "words_relaid_systems=%.0f systems=%zu words_relaid_from_above=%zu/%zu\n",
              songRead, firstShown, Median(open), Median(step), Median(scroll), Percentile(fullKeystroke, 0.99),
              Percentile(keystroke, 0.99), Median(fullWords), Percentile(fullWords, 0.99), Median(words),
              Percentile(words, 0.99), Median(relaid.relaid), relaid.systems, relaid.above, relaid.edits);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 20;
  bool classic = true, song = true;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--classic") == 0) song = false;
    else if (std::strcmp(argv[k], "--song") == 0) classic = false;
    else runs = std::max(1, std::atoi(argv[k]));
  }

  if (classic) {
    QTemporaryDir dir;
    TFmMain window([] { return std::make_unique<SilentOutput>(); }, tindral::SteadyClock());
    for (int row = 0; row < tindral::kRowCount; ++row) {
      const QString path = dir.filePath(QStringLiteral("row%1.txt").arg(row));
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly)) return 1;
      file.write(LongRow(row));
      file.close();
      window.Edits[row]->setText(path);
    }
    Measure(window, runs, false);
  }
  if (song) {
    QTemporaryDir dir;
    TFmMain window([] { return std::make_unique<SilentOutput>(); }, tindral::SteadyClock());
    QString paths[2];
    for (int k = 0; k < 2; ++k) {
      paths[k] = dir.filePath(k == 0 ? QStringLiteral("song.jly") : QStringLiteral("row10.jly"));
      QFile file(paths[k]);
      if (!file.open(QIODevice::WriteOnly)) return 1;
      file.write(QByteArray::fromStdString(SongText(k == 0 ? 15 : 1)));
      file.close();
    }
    // A file changed within the last tenth of a second may change again unseen: its reading is
    // not trusted until then (kSettleNs). Files as a user opens them have settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The fifteen parts fill rows 1-9 and 11-16; the song of one part row 10.
    const auto t = Clock::now();
    if (window.OpenFiles(QStringList{paths[0]}) != 0) return 1;
    window.Edits[tindral::kPercussionRow]->setText(paths[1]);
    songRead = Ms(Clock::now() - t);
    Measure(window, runs, true);
  }
  return 0;
}
