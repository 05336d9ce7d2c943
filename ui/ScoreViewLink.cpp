#include "ScoreViewLink.h"

#include <QByteArray>

#include "TFmScore.h"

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
    emit viewMade(view_);
  }
  view_->SetOpenedFrom(row);
  view_->show();
  ReadForView();  // the view, being visible, lays out what is read
  if (view_->EditorShown()) view_->ShowEditor();
  view_->raise();
  view_->activateWindow();
}

void ScoreViewLink::NewScore(int row) {
  session_.SetText(row, "1=C\n120\n\n");
  Show(row);
  view_->EditLine(row, 2);  // the melody's line, the third
}

void ScoreViewLink::ShowNewRows() {
  if (!view_ || !view_->isVisible()) return;
  view_->ClearSelection();  // moments of the rows that went
  ReadForView();
}

void ScoreViewLink::ReadForView() {
  if (reader_.Running()) {  // its end says the rows were read
    view_->ShowReading(true);
    return;
  }
  reader_.ReadThen({});
}

}  // namespace tindral
