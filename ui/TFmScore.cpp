/*
 * Wires the score window: a scrolled canvas beside a pane of text editors, with a row of buttons
 * and labels above them. Rows' readings go from the session through Reload to the layout, and the
 * layout answers by signals that resize and redraw the canvas. A timer calls UpdateHighlight,
 * which asks the session where each part is heard, lights those notes on the canvas and in the
 * editors, and scrolls to them while following. Mouse clicks come back from the canvas as a part
 * and an event, and end as a play request, a cursor move or a selection. A part is an index into
 * Parts(), not a row number, and it changes its meaning when the rows are reloaded.
 */
#include "TFmScore.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <string>

#include "FollowPolicy.h"
#include "LoopSelection.h"
#include "PlaySchedule.h"
#include "RowCaption.h"
#include "ScoreCanvas.h"
#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "SessionSignals.h"
#include "SungVerse.h"

using tindral::ScoreEditor;
using tindral::SessionSignals;

namespace {

// Sets both the timer's interval and how far ahead UpdateHighlight looks, which is half of it: 16
// / 2 = 8 ms.
constexpr int kHighlightMs = 16;  // one frame of a 60 Hz screen

}  // namespace

// The order of the helpers matters. AddScoreArea hands BtnFollow to the follow policy, so the
// buttons come first; ArrangeWidgets puts the scroll area and the editor pane into the splitter,
// so both must exist; ConnectLayout connects to the canvas and to LayingText, which ArrangeWidgets
// makes.
TFmScore::TFmScore(const tindral::PlaySession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
  setObjectName(QStringLiteral("FmScore"));
  setWindowTitle(QCoreApplication::translate("TFmScore", "乐谱"));
  resize(900, 600);
  AddButtons();
  AddScoreArea();
  AddEditorPane();
  ArrangeWidgets();
  AddShortcuts();
  // Made but not started: showEvent starts it and hideEvent stops it, so a hidden view costs no
  // ticks.
  HighlightTimer = new QTimer(this);
  HighlightTimer->setInterval(kHighlightMs);
  connect(HighlightTimer, &QTimer::timeout, this, &TFmScore::UpdateHighlight);
  ConnectLayout();
}

TFmScore::~TFmScore() = default;

void TFmScore::AddButtons() {
  BtnStop = new QPushButton(QCoreApplication::translate("TFmScore", "停止"), this);
  BtnStop->setObjectName(QStringLiteral("BtnStop"));
  connect(BtnStop, &QPushButton::clicked, this, &TFmScore::stopRequested);
  BtnEdit = new QPushButton(QCoreApplication::translate("TFmScore", "编辑"), this);
  BtnEdit->setObjectName(QStringLiteral("BtnEdit"));
  BtnEdit->setToolTip(QCoreApplication::translate("TFmScore", "显示或隐藏乐谱文本 (Ctrl+E)"));
  connect(BtnEdit, &QPushButton::clicked, this,
          [this] { EditorShown() ? HideEditor() : ShowEditor(); });
  BtnFollow = new QPushButton(QCoreApplication::translate("TFmScore", "跟随"), this);
  BtnFollow->setObjectName(QStringLiteral("BtnFollow"));
  BtnFollow->setCheckable(true);
  // Following is on from the start, before the follow policy is given the button in AddScoreArea.
  BtnFollow->setChecked(true);
  BtnFollow->setToolTip(QCoreApplication::translate("TFmScore", "播放时乐谱跟随当前的音符；播放中滚动乐谱就不再跟随，再次播放或点此恢复"));
  BtnPrint = new QPushButton(QCoreApplication::translate("TFmScore", "打印…"), this);
  BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
  BtnPrint->setToolTip(QCoreApplication::translate("TFmScore", "打印乐谱 (Ctrl+P)"));
  connect(BtnPrint, &QPushButton::clicked, this, &TFmScore::printRequested);
  BtnNew = new QPushButton(QCoreApplication::translate("TFmScore", "新建乐谱"), this);
  BtnNew->setObjectName(QStringLiteral("BtnNew"));
  BtnNew->setToolTip(QCoreApplication::translate("TFmScore", "在一个空行里新建 jianpu-ly 乐谱，或经典格式的乐谱"));
  // With a menu set, a click on the button opens the menu, so the requests come from its two
  // actions: false asks for a jianpu-ly score, true for a classic one.
  auto* newMenu = new QMenu(BtnNew);
  newMenu->addAction(QCoreApplication::translate("TFmScore", "新建乐谱"), this, [this] { emit newScoreRequested(false); });
  newMenu->addAction(QCoreApplication::translate("TFmScore", "新建经典乐谱"), this, [this] { emit newScoreRequested(true); });
  BtnNew->setMenu(newMenu);
  BtnConvert = new QPushButton(QCoreApplication::translate("TFmScore", "转换为 jianpu-ly 文本"), this);
  BtnConvert->setObjectName(QStringLiteral("BtnConvert"));
  BtnConvert->setToolTip(QCoreApplication::translate("TFmScore", "把编辑器里的经典格式乐谱改写成 jianpu-ly 文本，播放的音完全相同（可撤销）"));
  // The conversion rewrites the text in the current editor, so the editors are shown first and the
  // user sees what changed. Without a current editor nothing happens.
  connect(BtnConvert, &QPushButton::clicked, this, [this] {
    if (!EditorShown()) ShowEditor();
    if (const tindral::ScoreEditor* editor = EditorPane->CurrentEditor()) EditorPane->ConvertToJianpuLy(editor->Row());
  });
}

void TFmScore::AddScoreArea() {
  ScrollArea = new QScrollArea(this);
  ScrollArea->setObjectName(QStringLiteral("ScrollArea"));
  // The canvas gets its size from the layout (canvasSizeWanted); a resizable widget would be
  // stretched to the viewport by the scroll area instead.
  ScrollArea->setWidgetResizable(false);
  ScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QScrollBar* bar = ScrollArea->verticalScrollBar();
  // The layout pulls what it needs through three functions: the part of the canvas in sight, the
  // canvas's size and a row's caption. The visible area starts at x = 0 because the view does not
  // scroll sideways; scrolled down by 500 in a viewport of 900 x 600 it is (0, 500, 900, 600). The
  // second function reads canvas_, which is made further down, so it must not be called before
  // that.
  layout_ = std::make_unique<tindral::ScoreViewLayout>(
      [this, bar] { return QRect(QPoint(0, bar->value()), ScrollArea->viewport()->size()); },
      [this] { return canvas_->size(); }, [this](int row) { return RowFor(row); });
  // Both timers belong to the layout; the view just keeps pointers to them.
  LayoutTimer = layout_->IdleTimer;
  JobTimer = layout_->JobTimer;
  selection_ = new tindral::LoopSelection(layout_->Parts(), this);
  // The canvas gets functions, not a score, so that a paint asks for the layout as it is at that
  // moment. The second one draws the selected passage's band into the same painter.
  canvas_ = new tindral::ScoreCanvas([this]() -> const tindral::Engraving& { return Layout(); },
                                     [this](QPainter& painter, const QRectF& area) {
                                       selection_->Paint(painter, Layout(), area);
                                     });
  ScrollArea->setWidget(canvas_);
  // Resizes of the viewport and clicks below the canvas do not reach the canvas, so eventFilter
  // watches for them here.
  ScrollArea->viewport()->installEventFilter(this);
  follow_ = new tindral::FollowPolicy(*BtnFollow, *bar, [this] { return AnyRowPlaying(); }, this);
  connect(follow_, &tindral::FollowPolicy::turnedOn, this, &TFmScore::ShowLitNotes);

  using Canvas = tindral::ScoreCanvas;
  // Both objects live on this thread, so the call is direct: the layout has done its work before
  // the canvas goes on to paint.
  connect(canvas_, &Canvas::aboutToPaint, layout_.get(), &tindral::ScoreViewLayout::LayOutForPaint);
  connect(canvas_, &Canvas::noteClicked, this, &TFmScore::ClickNote);
  connect(canvas_, &Canvas::syllableClicked, this, &TFmScore::ClickSyllable);
  connect(canvas_, &Canvas::noteShiftClicked, this, &TFmScore::ShiftClickNote);
  connect(canvas_, &Canvas::noteDragged, this, &TFmScore::SelectNotes);
  connect(canvas_, &Canvas::clickedBesideNotes, this, &TFmScore::ClearSelection);
  // A double click opens the editors at the note.
  connect(canvas_, &Canvas::noteDoubleClicked, this, [this](int part, std::size_t event) {
    // Must come before ClickNote, which plays from the note while the editors are hidden and puts
    // the cursor on it once they are shown.
    ShowEditor();
    ClickNote(part, event);
  });
  // The band may cross several systems, so the whole canvas is drawn again, here and when the
  // passage is cleared.
  connect(selection_, &tindral::LoopSelection::selected, this, [this](qint64 fromMs, qint64 toMs) {
    canvas_->update();
    emit loopSelected(fromMs, toMs);
  });
  connect(selection_, &tindral::LoopSelection::cleared, this, [this] {
    canvas_->update();
    emit loopCleared();
  });
}

void TFmScore::AddEditorPane() {
  EditorPane = new tindral::ScoreEditorPane(session_, this);
  // An explicit hide keeps Qt from showing the pane along with the window, and it is the state
  // that EditorShown reads.
  EditorPane->hide();
  connect(EditorPane, &tindral::ScoreEditorPane::textEdited, this, &TFmScore::textEdited);
  connect(EditorPane, &tindral::ScoreEditorPane::fileChangedOutside, this, &TFmScore::fileChangedOutside);
  connect(EditorPane, &tindral::ScoreEditorPane::fileNamed, this, &TFmScore::fileNamed);
  connect(EditorPane, &tindral::ScoreEditorPane::cursorMoved, this, &TFmScore::OutlineCursorNote);
}

void TFmScore::ArrangeWidgets() {
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->addWidget(ScrollArea);
  Splitter->addWidget(EditorPane);
  // When the window is resized the score and the text share the change 3 to 2, the same shares
  // that ShowEditor gives them at first.
  Splitter->setStretchFactor(0, 3);
  Splitter->setStretchFactor(1, 2);

  LayingText = new QLabel(QCoreApplication::translate("TFmScore", "正在排版乐谱…"), this);
  LayingText->setObjectName(QStringLiteral("LayingText"));
  LayingText->hide();
  CutText = new QLabel(this);
  CutText->setObjectName(QStringLiteral("CutText"));
  CutText->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtnStop);
  buttons->addWidget(BtnEdit);
  buttons->addWidget(BtnFollow);
  buttons->addWidget(BtnPrint);
  buttons->addWidget(BtnNew);
  buttons->addWidget(BtnConvert);
  buttons->addWidget(LayingText);
  buttons->addWidget(CutText);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(Splitter, 1);
}

void TFmScore::ConnectLayout() {
  using Layout = tindral::ScoreViewLayout;
  connect(layout_.get(), &Layout::redrawWanted, canvas_, [this](const QRect& area) { canvas_->update(area); });
  connect(layout_.get(), &Layout::redrawAllWanted, canvas_, [this] { canvas_->update(); });
  connect(layout_.get(), &Layout::canvasSizeWanted, canvas_, [this](const QSize& size) { canvas_->resize(size); });
  // The text is set again each time, since ShowReading may have left its own words in the label.
  connect(layout_.get(), &Layout::layingStarted, this, [this] {
    LayingText->setText(QCoreApplication::translate("TFmScore", "正在排版乐谱…"));
    LayingText->show();
  });
  connect(layout_.get(), &Layout::layingEnded, LayingText, &QLabel::hide);
  // The lit places hold part indices, which mean nothing once the parts are gone.
  connect(layout_.get(), &Layout::partsDropped, this, [this] {
    canvas_->SetLit({});
    canvas_->SetLitSyllables({});
  });
  // The notes lit so far were lit in the old layout, or in none (a note far ahead, which this
  // one was laid out to): lit anew in this one and, while following, scrolled to at once, not
  // when the next note lights (a held note may stay lit for seconds).
  connect(layout_.get(), &Layout::layoutTaken, this, [this] {
    // Emptied first because UpdateHighlight returns early when the lit places have not changed,
    // and would then neither redraw nor scroll.
    canvas_->SetLit({});
    canvas_->SetLitSyllables({});
    UpdateHighlight();
  });
  connect(layout_.get(), &Layout::cutChanged, this, [this](bool cut) {
    if (cut) {
      // Bytes are divided by 2^20 and shown without decimals: 16777216 reads as 16.
      CutText->setText(QCoreApplication::translate("TFmScore", "乐谱太长：这里只显示开头约 %1 MB，播放不受影响。")
                           .arg(static_cast<double>(layout_->MostShownBytes()) / (1 << 20), 0, 'f', 0));
    }
    CutText->setVisible(cut);
  });
  // A long score laid out only ahead of the window goes on as the user scrolls.
  connect(ScrollArea->verticalScrollBar(), &QScrollBar::valueChanged, layout_.get(), &Layout::WindowScrolled);
}

// Builds everything anew from the session; `changedRow` matters to the editor pane alone. The
// selection is told first, before the parts it refers to are replaced.
void TFmScore::Reload(int changedRow) {
  selection_->PartsChanged();
  std::vector<std::shared_ptr<const tindral::RowReading>> readings;
  std::vector<tindral::EngravingRow> rows;
  // The two vectors run in parallel, one entry per row that has a reading. Rows without one are
  // skipped, which is why parts and rows differ: if rows 0 and 3 have readings, they become parts
  // 0 and 1.
  for (const tindral::Row& row : session_.Rows()) {
    if (const auto& reading = row.Reading()) {
      readings.push_back(reading);
      rows.push_back(RowFor(row.Index()));
    }
  }
  layout_->Show(std::move(readings), std::move(rows));
  UpdateHighlight();
  // A hidden pane is left alone here; ShowEditor reloads it when it opens.
  if (EditorShown()) EditorPane->Reload(changedRow);
  if (const tindral::ScoreEditor* editor = EditorPane->CurrentEditor()) OutlineCursorNote(editor->Row());
  // Once the view has scrolled to the lit note or the cursor's: what it shows now.
  layout_->LayOutWindow();
}

// Takes a row's number, not a part's. The instrument's name is the key of the translation, and
// comes back unchanged when there is none.
tindral::EngravingRow TFmScore::RowFor(int index) const {
  const tindral::Row& row = session_.GetRow(index);
  // A transposed row shows the key it sounds in; the percussion row is never moved.
  const int transpose = index == tindral::kPercussionRow ? 0 : session_.GetPractice().transpose;
  tindral::EngravingRow look;
  look.row = index;
  look.instrument = QCoreApplication::translate("InstrumentNames", row.InstrumentName().c_str());
  look.fileName = tindral::RowFileCaption(row);
  look.transpose = transpose;
  look.language = tindral::RowLanguageText(row);
  return look;
}

// A row without a player counts as not playing. The follow policy asks this through the function
// given to it in AddScoreArea.
bool TFmScore::AnyRowPlaying() const {
  for (const tindral::Row& row : session_.Rows())
    if (const TPlayMIDI* player = session_.Player(row.Index()); player && !player->Finished()) return true;
  return false;
}

void TFmScore::ShowReading(bool reading) {
  LayingText->setText(reading ? QCoreApplication::translate("TFmScore", "正在读取乐谱…") : QCoreApplication::translate("TFmScore", "正在排版乐谱…"));
  // The end of reading does not hide the label while a layout is still under way; it then stays
  // with the layout's text, set above.
  LayingText->setVisible(reading || layout_->Laying());
}

const std::vector<std::pair<int, std::size_t>>& TFmScore::Highlighted() const { return canvas_->Lit(); }

const std::optional<std::pair<int, std::size_t>>& TFmScore::Outlined() const { return canvas_->Outlined(); }

// Does nothing when the layout has no area for the note, as with one it has not reached yet.
void TFmScore::UpdateNote(int part, std::size_t event) {
  if (const std::optional<QRect> area = layout_->NoteArea(part, event)) canvas_->update(*area);
}

const std::vector<tindral::PaintOptions::Syllable>& TFmScore::LitSyllables() const {
  return canvas_->LitSyllables();
}

void TFmScore::UpdateSyllable(const tindral::PaintOptions::Syllable& syllable) {
  if (const tindral::Glyph* glyph = Layout().FindSyllable(syllable.part, syllable.event, syllable.verse))
    canvas_->update(glyph->box.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// `syllable.part` must be a valid index, as it is not checked here. The verse counts from 0 and is
// checked, because a part may have fewer verses than were asked for; a row that is no jianpu-ly
// song gives none.
std::optional<std::pair<std::size_t, std::size_t>> TFmScore::SyllableBytes(
    const tindral::PaintOptions::Syllable& syllable) const {
  const Part& shown = Parts()[syllable.part];
  const auto& song = shown.reading->JianpuLy();
  const std::size_t songPart = shown.reading->Part();
  if (!song || songPart >= song->song.parts.size() || syllable.verse < 0) return std::nullopt;
  const std::vector<tindral::SongVerse>& verses = song->song.parts[songPart].verses;
  if (static_cast<std::size_t>(syllable.verse) >= verses.size()) return std::nullopt;
  // A verse need not have a syllable on each note, so the list is searched by event, not indexed
  // by it.
  for (const tindral::SongSyllable& s : verses[static_cast<std::size_t>(syllable.verse)].syllables)
    if (s.event == syllable.event) return std::pair<std::size_t, std::size_t>(s.text.begin, s.text.end);
  return std::nullopt;
}

// The place's pass decides the verse, through SungVerse. The result is not checked for a syllable
// actually standing at that event; those who use it look it up and skip it when it is not found.
std::optional<tindral::PaintOptions::Syllable> TFmScore::SungSyllable(int part,
                                                                       const tindral::RowReading::Place& place) const {
  const auto& song = Parts()[part].reading->JianpuLy();
  const std::size_t songPart = Parts()[part].reading->Part();
  if (!song || songPart >= song->song.parts.size()) return std::nullopt;
  const auto verse = tindral::SungVerse(song->song.parts[songPart], static_cast<std::uint32_t>(place.event), place.pass);
  if (!verse) return std::nullopt;
  return tindral::PaintOptions::Syllable{part, place.event, static_cast<int>(*verse)};
}

// Collects the places heard now in all parts, passes them to the editors, then compares them with
// what the canvas has lit. A part that is not sounding gives no place, which puts out the light in
// its editor.
void TFmScore::UpdateHighlight() {
  std::vector<std::pair<int, std::size_t>> lit;
  std::vector<tindral::PaintOptions::Syllable> sung;
  const std::vector<Part>& parts = Parts();
  for (int part = 0; part < static_cast<int>(parts.size()); ++part) {
    // The timer ticks once a frame, so a note starts on average half a frame before the tick
    // that lights it: looking half a frame ahead lights it as often a little early as a little
    // late, rather than always late.
    const auto place = session_.HeardPlace(parts[part].row, kHighlightMs / 2);
    const auto event = place ? std::optional<std::size_t>(place->event) : std::nullopt;
    if (event) lit.emplace_back(part, *event);
    // Warns the layout that playing is nearing a place, so it can lay out more before the notes
    // get there.
    if (event) layout_->ShowMoreIfNear(part, *event);
    std::optional<tindral::PaintOptions::Syllable> syllable;
    if (place) syllable = SungSyllable(part, *place);
    if (syllable) sung.push_back(*syllable);
    if (tindral::ScoreEditor* editor = EditorPane->EditorOf(parts[part].row)) {
      editor->LightEvent(event);
      editor->LightSyllable(syllable ? SyllableBytes(*syllable) : std::nullopt);
    }
  }
  // The usual way out: a note held for 500 ms spans about 31 ticks, and the ones on which nothing
  // changed repaint and scroll nothing. The editors have been told already.
  if (lit == canvas_->Lit() && sung == canvas_->LitSyllables()) return;
  // The notes and syllables that were lit and those lit now are drawn again, where the layout
  // has them.
  for (const auto& [part, event] : canvas_->Lit()) UpdateNote(part, event);
  for (const auto& syllable : canvas_->LitSyllables()) UpdateSyllable(syllable);
  // Set after the old places were marked for redrawing, since the loops above read them from the
  // canvas, and before ShowLitNotes, which reads the new ones from there.
  canvas_->SetLit(std::move(lit));
  canvas_->SetLitSyllables(std::move(sung));
  // Comes before the new notes are redrawn: it may lay the score out as far as a lit note, and
  // UpdateNote can do nothing for a note without an area.
  if (Following()) ShowLitNotes();
  for (const auto& [part, event] : canvas_->Lit()) UpdateNote(part, event);
  for (const auto& syllable : canvas_->LitSyllables()) UpdateSyllable(syllable);
}

void TFmScore::SetFollowing(bool on) { follow_->SetOn(on); }

bool TFmScore::Following() const { return follow_->On(); }

// LayOutNote lays the score out as far as the note if need be, so a note far ahead can be scrolled
// to as well. With nothing lit there is nothing to aim at, and the view stays where it is.
void TFmScore::ShowLitNotes() {
  std::vector<QRectF> boxes;
  for (const auto& [part, event] : canvas_->Lit())
    if (const tindral::EngravedNote* note = layout_->LayOutNote(part, event)) boxes.push_back(note->box);
  // A note's syllable stands under it, laid out with it.
  for (const auto& syllable : canvas_->LitSyllables())
    if (const tindral::Glyph* glyph = Layout().FindSyllable(syllable.part, syllable.event, syllable.verse))
      boxes.push_back(glyph->box);
  const auto sight = tindral::FollowPolicy::SightOf(boxes, ScrollArea->viewport()->size(), Layout().Unit());
  if (!sight) return;
  // The scroll range follows from the canvas's size, so the canvas must grow first; otherwise the
  // scroll would stop at its old end.
  layout_->SizeCanvas();
  ScrollArea->ensureVisible(sight->centre.x(), sight->centre.y(), sight->xMargin, sight->yMargin);
}

void TFmScore::PlayFromNote(int part, std::size_t event) { PlayFromPlace(part, {event, 1}); }

// Falls back in steps: the start of the pass asked for, then of the first pass, then the event's
// start in the score's book. Asked for pass 3 of a note that sounds twice, it plays from pass 1. A
// part out of range is ignored.
void TFmScore::PlayFromPlace(int part, const tindral::RowReading::Place& place) {
  if (part < 0 || part >= static_cast<int>(Parts().size())) return;
  const tindral::RowReading& reading = *Parts()[part].reading;
  auto ms = reading.PlaceStartMs(place);
  if (!ms && place.pass != 1) ms = reading.PlaceStartMs({place.event, 1});
  emit playFromRequested(ms ? *ms : tindral::EventStartMs(Parts()[part].score.book, place.event));
}

// The selection hears of the click in both modes, as a later Shift+click selects from this note.
void TFmScore::ClickNote(int part, std::size_t event) {
  selection_->ClickOn(part, event);
  if (!EditorShown()) {
    PlayFromNote(part, event);
    return;
  }
  if (part < 0 || part >= static_cast<int>(Parts().size())) return;
  EditorPane->ShowRow(Parts()[part].row);
  if (tindral::ScoreEditor* editor = EditorPane->EditorOf(Parts()[part].row)) {
    editor->PutCursorOn(event);
    editor->setFocus();
  }
}

// With the editors shown, a syllable that has no text to go to falls back to its note. Otherwise
// the pass asked for is the verse plus one, as verses count from 0 and passes from 1: verse 2 asks
// for pass 3.
void TFmScore::ClickSyllable(int part, std::size_t event, int verse) {
  if (EditorShown()) {
    if (!PutCursorOnSyllable(part, event, verse)) ClickNote(part, event);
    return;
  }
  selection_->ClickOn(part, event);
  PlayFromPlace(part, {event, static_cast<std::uint32_t>(verse + 1)});
}

const std::optional<std::pair<qint64, qint64>>& TFmScore::Selection() const { return selection_->Passage(); }

void TFmScore::SelectNotes(int partA, std::size_t eventA, int partB, std::size_t eventB) {
  selection_->Select(partA, eventA, partB, eventB);
}

void TFmScore::ShiftClickNote(int part, std::size_t event) { selection_->ShiftClickOn(part, event); }

void TFmScore::ClearSelection() { selection_->Clear(); }

// Tests isHidden, not isVisible, so the answer stays true while the window itself is hidden or not
// yet shown.
bool TFmScore::EditorShown() const { return !EditorPane->isHidden(); }

// Sizes the window and splits it on opening only, so calling this with the editors already shown
// keeps the widths the user has set. A window 900 wide grows to 1350; a splitter 1000 wide is
// split into 600 and 400.
void TFmScore::ShowEditor(int row) {
  const bool wasShown = EditorShown();
  if (!wasShown) {
    // The text takes two fifths of the width, the score keeps the rest; a narrow window widens.
    if (isVisible() && width() < 1200) resize(width() + 450, height());
    EditorPane->show();
    const int total = Splitter->width();
    Splitter->setSizes({total * 3 / 5, total * 2 / 5});
    // Reload skips the pane while it is hidden, so it catches up with the rows here.
    EditorPane->Reload();
  }
  // The remembered row is used up by this: the next call without a row stays on the current tab,
  // wherever the user has gone since.
  if (row < 0) row = std::exchange(openedFrom_, -1);
  if (row >= 0) EditorPane->ShowRow(row);
  if (tindral::ScoreEditor* editor = EditorPane->CurrentEditor()) {
    editor->setFocus();
    // Needed even if the cursor has not moved, because HideEditor took the outline away.
    OutlineCursorNote(editor->Row());
  }
}

void TFmScore::HideEditor() {
  EditorPane->hide();
  canvas_->SetOutlined(std::nullopt);
  canvas_->update();
}

// The way back from a row to its part, by search. Callers must check for -1 before they index
// Parts() with it.
int TFmScore::PartOf(int row) const {
  for (int part = 0; part < static_cast<int>(Parts().size()); ++part)
    if (Parts()[part].row == row) return part;
  return -1;
}

// The note under the cursor of `row`'s editor is outlined and scrolled into sight.
void TFmScore::OutlineCursorNote(int row) {
  std::optional<std::pair<int, std::size_t>> outlined;
  const tindral::ScoreEditor* editor = EditorPane->EditorOf(row);
  const int part = PartOf(row);
  if (EditorShown() && editor && part >= 0) {
    if (const auto event = editor->EventAtCursor()) outlined.emplace(part, *event);
  }
  // While the cursor moves within the text of one note nothing is redrawn or scrolled, so the
  // user's own scrolling is kept.
  if (outlined == canvas_->Outlined()) return;
  // The old note is marked for redrawing while the canvas still knows it, so that its outline is
  // wiped.
  if (const auto was = canvas_->Outlined()) UpdateNote(was->first, was->second);
  canvas_->SetOutlined(outlined);
  if (!outlined) return;
  // Laid out first, because a note further on has no area to redraw or scroll to until then. The
  // margin below and above its centre is half its height plus three units: 20 + 30 = 50 for a
  // height of 40 and a unit of 10.
  if (const tindral::EngravedNote* note = layout_->LayOutNote(part, outlined->second)) {
    UpdateNote(part, outlined->second);
    layout_->SizeCanvas();
    ScrollArea->ensureVisible(static_cast<int>(note->box.center().x()),
                              static_cast<int>(note->box.center().y()), 20,
                              static_cast<int>(note->box.height() / 2 + 3 * Layout().Unit()));
  }
}

// Ctrl+E shows or hides the editors; F5 plays every row from the note at the cursor, Shift+F5
// from the start; Ctrl+S saves the current tab, Ctrl+Shift+S every tab with changes; Esc stops;
// L plays the passage selected over and over (an editor keeps its L).
void TFmScore::AddShortcuts() {
  const auto add = [this](QKeySequence keys, auto action) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { EditorShown() ? HideEditor() : ShowEditor(); });
  add(QKeySequence(Qt::Key_F5), [this] {
    // The cursor of a hidden editor is not used: F5 then plays from the start, as it does when the
    // cursor is on no note or its row is not shown.
    const tindral::ScoreEditor* editor = EditorShown() ? EditorPane->CurrentEditor() : nullptr;
    const int part = editor ? PartOf(editor->Row()) : -1;
    const auto event = editor ? editor->EventAtCursor() : std::nullopt;
    if (part >= 0 && event) {
      PlayFromNote(part, *event);
    } else {
      emit playFromRequested(0);
    }
  });
  add(QKeySequence(Qt::SHIFT | Qt::Key_F5), [this] { emit playFromRequested(0); });
  add(QKeySequence(Qt::Key_Escape), [this] { emit stopRequested(); });
  add(QKeySequence::Print, [this] { emit printRequested(); });
  add(QKeySequence(Qt::Key_L), [this] { emit loopPlayRequested(); });
  add(QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
    if (const tindral::ScoreEditor* editor = EditorShown() ? EditorPane->CurrentEditor() : nullptr)
      EditorPane->Save(editor->Row());
  });
  // Unlike Ctrl+S this does not ask whether the editors are shown, so changes left in a hidden
  // pane are saved too.
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { EditorPane->SaveAll(); });
}

void TFmScore::closeEvent(QCloseEvent* event) {
  // Asked before anything is given up: when the user cancels, the window stays open with its
  // selection.
  if (!EditorPane->MayClose()) {
    event->ignore();
    return;
  }
  ClearSelection();  // a passage no longer in sight loops no more
  QWidget::closeEvent(event);
}

// The syllable is looked up before the tab changes, so when it has no text the editors stay as
// they were and ClickSyllable can try the note. `part` must be valid.
bool TFmScore::PutCursorOnSyllable(int part, std::size_t event, int verse) {
  const auto bytes = SyllableBytes({part, event, verse});
  if (!bytes) return false;
  const int row = Parts()[part].row;
  EditorPane->ShowRow(row);
  tindral::ScoreEditor* editor = EditorPane->EditorOf(row);
  if (!editor) return false;
  editor->PutCursorAtByte(bytes->first);
  editor->setFocus();
  return true;
}

bool TFmScore::eventFilter(QObject* watched, QEvent* event) {
  // A click below the score (the canvas ends with it) clears the selection too.
  if (watched == ScrollArea->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    ClearSelection();
  // This also comes when the splitter is dragged or the editors open or close, since they change
  // the viewport's width. The event is passed on, not consumed.
  if (watched == ScrollArea->viewport() && event->type() == QEvent::Resize) layout_->WindowResized();
  return QWidget::eventFilter(watched, event);
}

// Starts the lighting but lays nothing out: readings that came while the view was hidden were
// skipped in ListenTo and are taken by the next Reload.
void TFmScore::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  HighlightTimer->start();
}

void TFmScore::hideEvent(QHideEvent* event) {
  HighlightTimer->stop();
  QWidget::hideEvent(event);
}

void TFmScore::ListenTo(const SessionSignals& events) {
  connect(&events, &SessionSignals::rowsRead, this, [this] {
    if (isVisible()) Reload();
  });
  connect(&events, &SessionSignals::rowRead, this, [this](int row) {
    if (isVisible()) Reload(row);
  });
  connect(&events, &SessionSignals::practiceChanged, this,
          [this, transpose = session_.GetPractice().transpose]() mutable {
            // The signal also comes for a change of speed, which alters nothing drawn. The lambda
            // keeps the last transposition it saw, starting with the one at the time of ListenTo:
            // going from 0 to 2 lays out again, a new speed at 2 does not.
            if (session_.GetPractice().transpose == transpose) return;  // the speed: as laid out
            transpose = session_.GetPractice().transpose;
            Reload();
          });
}

void TFmScore::EditLine(int row, int line) {
  ShowEditor(row);
  // A line of text is one block of the document, however it is wrapped on screen, so the line's
  // number serves as the block's.
  if (ScoreEditor* editor = EditorPane->EditorOf(row))
    editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(line)));
}

bool TFmScore::MayCloseEditors() { return EditorPane->MayClose(); }
