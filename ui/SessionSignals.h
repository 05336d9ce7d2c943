#pragma once

#include <QObject>

#include "SessionListener.h"

namespace tindral {

// Hears a PlaySession and says it again as Qt signals, for the widgets that show its rows: any
// number of them connect to it and hear the session themselves. Lives on the user-interface
// thread, where the session's methods run.
class SessionSignals : public QObject, public tindral::SessionListener {
  Q_OBJECT

 public:
  using QObject::QObject;

  void RowChanged(int row) override { emit rowChanged(row); }
  void RowsRead() override { emit rowsRead(); }
  void RowRead(int row) override { emit rowRead(row); }
  void StateChanged() override { emit stateChanged(); }
  void PracticeChanged() override { emit practiceChanged(); }
  void OutputChanged() override { emit outputChanged(); }

 signals:
  void rowChanged(int row);
  void rowsRead();
  void rowRead(int row);
  void stateChanged();
  void practiceChanged();
  void outputChanged();
};

}  // namespace tindral
