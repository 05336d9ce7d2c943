/*
 * Makes the score view on the first Show, keeps it for later ones, and turns its signals into
 * calls on the session. NewScore and Convert both go through Show, so the view exists before they
 * touch its editors. Whatever opens or refreshes the view ends in ReadForView, which starts a read
 * unless one is running. When a WindowMemory is set, Remember ties the made view to it once both
 * are there, and eventFilter then keeps the window's place and gives the editors their width back.
 */
#include "ScoreViewLink.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QSplitter>
#include <QTimer>

#include "ScoreEditor.h"
#include "ScoreEditorPane.h"
#include "TFmScore.h"
#include "WindowMemory.h"

namespace tindral {

ScoreViewLink::ScoreViewLink(PlaySession& session, const SessionSignals& events, RowsReader& reader,
                             QWidget* window)
    : QObject(window), session_(session), events_(events), reader_(reader), window_(window) {}

void ScoreViewLink::Show(int row) {
  if (!view_) {
    view_ = new TFmScore(session_, window_);
    view_->ListenTo(events_);
    connect(view_, &TFmScore::loopSelected, this,
            [this](qint64 fromMs, qint64 toMs) { session_.SetLoop(fromMs, toMs); });
    connect(view_, &TFmScore::loopCleared, this, [this] { session_.ClearLoop(); });
    connect(view_, &TFmScore::textEdited, this, [this](int r, const QByteArray& utf8) {
      session_.SetText(r, utf8.toStdString());
    });
    connect(view_, &TFmScore::fileChangedOutside, this, [this](int r) {
      session_.ReleaseText(r);
      session_.Read();
    });
    // Done before show() below, so the window first appears at its remembered place.
    if (memory_) Remember();
    emit viewMade(view_);
  }
  view_->SetOpenedFrom(row);
  view_->show();
  ReadForView();  // the view, being visible, lays out what is read
  if (view_->EditorShown()) view_->ShowEditor();
  view_->raise();
  view_->activateWindow();
}

const char* const ScoreViewLink::kNewSongText = "title=\n1=C\n4/4\n4=96\n0 0 0 0 |\nH:\n";

// The text goes into the session before Show, which has the rows read. The classic text splits
// into "1=C", "120" and an empty line, so index 2 is the empty one.
void ScoreViewLink::NewScore(int row, bool classic) {
  session_.SetText(row, classic ? "1=C\n120\n\n" : kNewSongText);
  Show(row);
  view_->EditLine(row, classic ? 2 : 0);  // the melody's line, the third; or the title's
  if (classic) return;
  if (ScoreEditor* editor = view_->EditorPane->EditorOf(row)) editor->moveCursor(QTextCursor::EndOfBlock);
}

void ScoreViewLink::Convert(int row) {
  Show(row);
  view_->ShowEditor(row);
  view_->EditorPane->ConvertToJianpuLy(row);
}

// A hidden view is left alone: the next Show reads the rows again anyway.
void ScoreViewLink::ShowNewRows() {
  if (!view_ || !view_->isVisible()) return;
  view_->ClearSelection();  // moments of the rows that went
  ReadForView();
}

// The memory may come before or after the view is made; whichever is second calls Remember.
void ScoreViewLink::SetMemory(WindowMemory* memory) {
  memory_ = memory;
  if (view_) Remember();
}

namespace {

const QString kViewKey = QStringLiteral("scoreView");
const QString kNewScoreDialog = QStringLiteral("newScore");

}  // namespace

void ScoreViewLink::Remember() {
  if (const std::optional<QRect> place = memory_->Place(kViewKey)) PutAt(*view_, *place);
  view_->installEventFilter(this);
  view_->EditorPane->installEventFilter(this);
  connect(view_->Splitter, &QSplitter::splitterMoved, this, [this] {
    const QList<int> sizes = view_->Splitter->sizes();
    // Kept as a fraction, so that it fits another window width: sizes of 600 and 200 give 0.25. A
    // total of 0 would divide by zero.
    if (sizes.size() == 2 && sizes[0] + sizes[1] > 0)
      memory_->KeepEditorShare(double(sizes[1]) / (sizes[0] + sizes[1]));
  });
  view_->EditorPane->SetNameChooser([this](const QString& suffix) -> std::optional<QString> {
    const QString name = QFileDialog::getSaveFileName(view_, QCoreApplication::translate("ScoreViewLink", "保存乐谱"),
                                                      memory_->LastFolder(kNewScoreDialog),
                                                      ScoreEditorPane::NewFileFilter(suffix));
    // An empty name is a cancelled dialog; the folder kept from the last choice then stays.
    if (name.isEmpty()) return std::nullopt;
    memory_->KeepChoice(kNewScoreDialog, name);
    return name;
  });
}

bool ScoreViewLink::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Hide) memory_->KeepPlace(kViewKey, PlaceOf(*view_));
  // The view shares the width out as it always did when the editors show; the user's share
  // then takes its place, once the view has done so.
  if (view_ && watched == view_->EditorPane && event->type() == QEvent::Show) {
    // Runs from the event loop, after the Show event has been handled, so everything is looked up
    // afresh: the editors may be hidden again by then. The share is rounded to whole pixels and
    // the score gets the remainder: 1001 at 0.3 gives 300 and 701. setSizes emits no
    // splitterMoved, so this does not write the share back.
    QTimer::singleShot(0, this, [this] {
      const std::optional<double> share = memory_->EditorShare();
      const QList<int> sizes = view_->Splitter->sizes();
      if (!share || sizes.size() != 2 || view_->EditorPane->isHidden()) return;
      const int total = sizes[0] + sizes[1];
      const int editors = static_cast<int>(total * *share + 0.5);
      view_->Splitter->setSizes({total - editors, editors});
    });
  }
  // The events are only watched, never swallowed.
  return QObject::eventFilter(watched, event);
}

void ScoreViewLink::ReadForView() {
  if (reader_.Running()) {  // its end says the rows were read
    view_->ShowReading(true);
    return;
  }
  reader_.ReadThen({});
}

}  // namespace tindral
