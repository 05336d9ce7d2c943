#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QTextEdit;
class QPushButton;

// The help window: the score format explained, and an example score beside its printed
// notation. Made once, hidden, when it is first asked for (HelpWindow), and only ever hidden
// again, so it keeps its place, size and what the user typed into the example. It belongs to
// the main window (stays in front of it, no taskbar button of its own) and keeps the main
// window disabled while it is active.
class TFmAbout : public QWidget {
  Q_OBJECT

 public:
  explicit TFmAbout(QWidget* mainWindow);

  QPushButton* BtnClose;  // "我知道了": close, and show the usage text next time
  QPushButton* Button1;   // "查看示例": show the example
  QFrame* Panel1;         // the usage text
  QLabel* Label1;
  QLabel* Label2;
  QLabel* LabelVersion;   // "Tindral 0.1.0": the program's version
  QTextEdit* Memo1;
  QFrame* Panel2;         // the example, over Panel1; hidden at first
  QLabel* Image1;         // the example printed in numbered notation, 211 x 322
  QLabel* Label3;
  QTextEdit* Memo2;  // the example score; editable, never read

  void FormActivate();
  void FormClose();
  void Button1Click();
  void BtnCloseClick();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QWidget* mainWindow_;
};

// The one help window; null until HelpWindow makes it, and again once the main window that owns
// it is gone.
extern QPointer<TFmAbout> FmAbout;

// FmAbout, made hidden for `mainWindow` (which owns it) the first time it is asked for: the
// window starts without it, and its first showing builds it.
TFmAbout* HelpWindow(QWidget* mainWindow);
