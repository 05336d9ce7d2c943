#pragma once

#include <QWidget>

class QTextBrowser;

namespace tindral {

// 帮助 ▸ 使用手册: the guide to the whole program in Chinese, a page with pictures (the engraver's
// drawings of the examples, made at build time) and a section a topic, the contents at the top.
// The examples it shows are the resource files the pictures are drawn from. Made once for a
// main window (ShowManual), which owns it; hidden rather than closed. User-interface thread.
class ManualWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ManualWindow(QWidget* mainWindow);

  QTextBrowser* Browser;

  // The page's HTML: the manual with its examples put in.
  static QString PageHtml();
};

// Shows the manual of `mainWindow` (made at its first showing) in front; returns it.
ManualWindow* ShowManual(QWidget* mainWindow);

}  // namespace tindral
