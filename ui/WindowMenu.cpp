/*
 * Builds the menu bar once, in the constructor, and turns its entries into signals for the window
 * to act on. The song, export and print helpers add their own entries to the file menu, and the
 * play menu also shows actions made elsewhere. Only the language choice, the manual and the about
 * box are handled here.
 */
#include "WindowMenu.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "ExportActions.h"
#include "ManualWindow.h"
#include "PrintActions.h"
#include "SongActions.h"
#include "TindralVersion.h"
#include "UiLanguage.h"

namespace tindral {

WindowMenu::WindowMenu(QWidget* window, SongActions& songs, ExportActions& exports,
                       const std::vector<QAction*>& playKeys, PrintActions* prints)
    : QObject(window), window_(window) {
  bar_ = new QMenuBar(window);
  bar_->setObjectName(QStringLiteral("MenuBar"));
  bar_->setNativeMenuBar(false);

  QMenu* file = bar_->addMenu(QCoreApplication::translate("WindowMenu", "文件(&F)"));
  songs.AddTo(file);
  file->addSeparator();
  file->addAction(QCoreApplication::translate("WindowMenu", "新建乐谱"), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                  [this] { emit newScoreWanted(false); });
  // The lambdas state the argument themselves: connected directly, triggered(bool) would pass its
  // checked state, which is false for an entry that cannot be checked, and both entries would ask
  // for the same kind.
  file->addAction(QCoreApplication::translate("WindowMenu", "新建经典乐谱"), this, [this] { emit newScoreWanted(true); });
  file->addSeparator();
  exports.AddTo(file);
  // Without print actions the section's separator is left out too, so that no two stand together.
  if (prints) {
    file->addSeparator();
    prints->AddTo(file);
  }
  file->addSeparator();
  file->addAction(QCoreApplication::translate("WindowMenu", "设置(&S)…"), this, &WindowMenu::settingsWanted);
  file->addAction(QCoreApplication::translate("WindowMenu", "退出"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &WindowMenu::quitWanted);

  QMenu* play = bar_->addMenu(QCoreApplication::translate("WindowMenu", "播放(&P)"));
  play->addAction(QCoreApplication::translate("WindowMenu", "播放"), this, &WindowMenu::playWanted);
  play->addAction(QCoreApplication::translate("WindowMenu", "暂停/继续"), this, &WindowMenu::pauseWanted);
  play->addAction(QCoreApplication::translate("WindowMenu", "停止"), this, &WindowMenu::stopWanted);
  play->addSeparator();
  // Adding an existing action does not take ownership: the same object, with its shortcut and
  // enabled state, appears here, and whoever made it keeps it.
  for (QAction* action : playKeys) play->addAction(action);

  QMenu* view = bar_->addMenu(QCoreApplication::translate("WindowMenu", "查看(&V)"));
  view->addAction(QCoreApplication::translate("WindowMenu", "乐谱"), this, &WindowMenu::scoreWanted);

  // 语言: the window's language, each in its own name, kept for the next start (UiLanguage.h).
  QMenu* languages = bar_->addMenu(QCoreApplication::translate("WindowMenu", "语言(&L)"));
  languages->setObjectName(QStringLiteral("LanguageMenu"));
  // A QMenu shows no tool tips of its actions unless told to; the note on when the choice takes
  // effect depends on this.
  languages->setToolTipsVisible(true);
  // An action group is exclusive by default: checking one language unchecks the others.
  auto* languageGroup = new QActionGroup(languages);
  for (const UiLanguage language : kUiLanguages) {
    // KeepLanguage runs on triggered, which setChecked below does not emit, so building the menu
    // writes no setting.
    QAction* action = languages->addAction(LanguageName(language), this, [language] { KeepLanguage(language); });
    action->setObjectName(QStringLiteral("Language_") + LanguageCode(language));
    action->setCheckable(true);
    action->setChecked(language == ChosenLanguage());
    action->setToolTip(QCoreApplication::translate("WindowMenu", "下次启动 Tindral 时生效"));
    languageGroup->addAction(action);
  }

  QMenu* help = bar_->addMenu(QCoreApplication::translate("WindowMenu", "帮助(&H)"));
  help->addAction(QCoreApplication::translate("WindowMenu", "帮助"), this, &WindowMenu::helpWanted);
  help->addAction(QCoreApplication::translate("WindowMenu", "使用手册"), QKeySequence::HelpContents, this, [this] { ShowManual(window_); });
  help->addAction(QCoreApplication::translate("WindowMenu", "关于 Tindral"), this, &WindowMenu::ShowAbout);
}

// Blocks in the box's own event loop until it is closed. The version is put in after translation,
// so each translation must keep %1.
void WindowMenu::ShowAbout() {
  QMessageBox::about(window_, QCoreApplication::translate("WindowMenu", "关于 Tindral"),
                     QCoreApplication::translate("WindowMenu", "Tindral %1\n\n简谱播放器：把写在文本文件里的简谱用 MIDI "
                                    "播放出来，最多同时播放 16 个乐谱。")
                         .arg(QString::fromLatin1(tindral::kVersion)));
}

}  // namespace tindral
