// The window's languages: a window in English or Traditional Chinese shows no text left in
// Simplified Chinese and no label cut short, and the language chosen in 语言 is the next
// start's. Offscreen, on a manual clock, with settings of the test's own (a temporary config
// folder).
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>
#include <functional>

#include "LanguageChecks.h"
#include "ManualWindow.h"
#include "SoundDialog.h"
#include "TFmScore.h"
#include "UiLanguage.h"
#include "UiTestSupport.h"
#include "UntAbout.h"

using tindral::UiLanguage;

namespace {


// Every text the widgets under `top` (their menus, lists and tabs too) show or tell a screen
// reader, each with where it was found.
QList<std::pair<QString, QString>> ShownTexts(const QList<QWidget*>& tops) {
  QList<std::pair<QString, QString>> texts;
  const auto add = [&](QObject* from, const QString& what, const QString& text) {
    if (!text.isEmpty())
      texts.push_back({QStringLiteral("%1 (%2) %3").arg(from->objectName(), from->metaObject()->className(), what), text});
  };
  std::function<void(QAction*)> addAction = [&](QAction* action) {
    if (action->parent() && action->parent()->objectName() == QStringLiteral("LanguageMenu")) return;  // 简体中文 …: in their own names
    add(action, QStringLiteral("text"), action->text());
    add(action, QStringLiteral("tooltip"), action->toolTip());
    if (QMenu* menu = action->menu()) {
      add(menu, QStringLiteral("title"), menu->title());
      for (QAction* inner : menu->actions()) addAction(inner);
    }
  };
  QList<QWidget*> widgets;
  for (QWidget* top : tops) widgets << top << top->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    add(w, QStringLiteral("title"), w->windowTitle());
    add(w, QStringLiteral("tooltip"), w->toolTip());
    add(w, QStringLiteral("accessible name"), w->accessibleName());
    add(w, QStringLiteral("accessible description"), w->accessibleDescription());
    if (auto* label = qobject_cast<QLabel*>(w)) add(w, QStringLiteral("text"), label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) add(w, QStringLiteral("text"), button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) add(w, QStringLiteral("placeholder"), edit->placeholderText());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) add(w, QStringLiteral("text"), edit->toPlainText());
    if (auto* edit = qobject_cast<QTextEdit*>(w); edit && w->objectName() != QStringLiteral("ManualBrowser"))
      add(w, QStringLiteral("text"), edit->toPlainText());
    if (auto* group = qobject_cast<QGroupBox*>(w)) add(w, QStringLiteral("title"), group->title());
    if (auto* box = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < box->count(); ++i) add(w, QStringLiteral("item %1").arg(i), box->itemText(i));
    if (auto* tabs = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < tabs->count(); ++i) add(w, QStringLiteral("tab %1").arg(i), tabs->tabText(i));
    if (auto* bar = qobject_cast<QMenuBar*>(w))
      for (QAction* action : bar->actions()) addAction(action);
    if (auto* menu = qobject_cast<QMenu*>(w))
      for (QAction* action : menu->actions()) addAction(action);
  }
  return texts;
}

// The manual's page but what it quotes of files (<tt>, <pre>: the example song's lyrics are
// Chinese in every language, and so are the characters that H: lyrics take).
QString ManualProse() {
  QString html = tindral::ManualWindow::PageHtml();
  html.remove(QRegularExpression(QStringLiteral("<(tt|pre)>.*?</\\1>"), QRegularExpression::DotMatchesEverythingOption));
  return html;
}

// The texts of the main window, its score view (with an editor open), its help window with
// the example shown, its manual (ManualProse) and the 设置 dialog, in the language installed now.
QList<std::pair<QString, QString>> WindowTexts(uitest::Harness& h, const QString& score) {
  h.window.show();
  h.window.OpenFiles(QStringList{score});
  h.window.ShowScore(0);
  h.window.Image1Click();
  TFmAbout* help = HelpWindow(&h.window);
  help->Button1->click();
  tindral::SoundDialog settings(tindral::OutputChoice{}, "/usr/share/sounds/sf2/FluidR3_GM.sf2", {}, QString(), &h.window);
  tindral::ManualWindow* manual = tindral::ShowManual(&h.window);
  auto texts = ShownTexts({&h.window, h.window.FmScore, help, &settings, manual});
  texts.push_back({QStringLiteral("the manual's page"), ManualProse()});
  return texts;
}

// The labels and check boxes of the window and its score view whose text is wider than their
// place (they are placed by hand, for the Chinese texts' widths).
QStringList Clipped(const QList<QWidget*>& tops) {
  QStringList clipped;
  QList<QWidget*> widgets;
  for (QWidget* top : tops) widgets << top->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    auto* label = qobject_cast<QLabel*>(w);
    auto* box = qobject_cast<QCheckBox*>(w);
    if (label && (!label->pixmap().isNull() || label->wordWrap() || label->text().isEmpty())) continue;
    if ((!label && !box) || !w->isVisibleTo(w->window())) continue;
    if (w->sizeHint().width() > w->width())
      clipped << QStringLiteral("%1 “%2”: %3 of %4 pixels")
                     .arg(w->objectName(), label ? label->text() : box->text())
                     .arg(w->sizeHint().width())
                     .arg(w->width());
  }
  return clipped;
}

void RemoveTranslations() {
  for (QTranslator* translator : qApp->findChildren<QTranslator*>()) delete translator;
}

}  // namespace

class LanguagesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")).clear(); }
  void cleanup() { RemoveTranslations(); }
  void theWindowSpeaksTheLanguage_data();
  void theWindowSpeaksTheLanguage();
  void simplifiedChineseIsTheDefault();
  void theChoiceIsTheNextStartsLanguage();

 private:
  QTemporaryDir config_;
  QTemporaryDir dir_;
};

void LanguagesTest::initTestCase() {
  QVERIFY(config_.isValid() && dir_.isValid());
  qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());  // before the first QSettings
}


void LanguagesTest::theWindowSpeaksTheLanguage_data() {
  QTest::addColumn<UiLanguage>("language");
  QTest::newRow("English") << UiLanguage::English;
  QTest::newRow("Traditional Chinese") << UiLanguage::TraditionalChinese;
}

// Every text the window shows, down to its menus' entries, its lists' items and its tooltips,
// is in the chosen language: no Chinese at all in English, no Simplified Chinese otherwise; and
// no label is cut short.
void LanguagesTest::theWindowSpeaksTheLanguage() {
  QFETCH(UiLanguage, language);
  QVERIFY(tindral::InstallTranslations(*qApp, language));
  const QString score = uitest::WriteScore(dir_, QStringLiteral("a.txt"), "1=C\n120\n1 2 3 4 |\n");
  uitest::Harness h;
  const auto texts = WindowTexts(h, score);
  QVERIFY(texts.size() > 200);
  QStringList left;
  for (const auto& [where, text] : texts)
    if (language == UiLanguage::English ? uitest::HasChinese(text) : uitest::HasSimplifiedOnly(text)) left << where + QStringLiteral(": ") + text;
  QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
  const QStringList clipped = Clipped({&h.window, h.window.FmScore});
  QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

// Without a choice the window is as it was written, whatever the system's language; and the
// walk above finds Simplified Chinese where there is some.
void LanguagesTest::simplifiedChineseIsTheDefault() {
  QCOMPARE(tindral::ChosenLanguage(), UiLanguage::SimplifiedChinese);
  tindral::InstallTranslations(*qApp, tindral::ChosenLanguage());
  uitest::Harness h;
  QCOMPARE(h.window.findChild<QMenuBar*>()->actions().first()->text(), QStringLiteral("文件(&F)"));
  const QString score = uitest::WriteScore(dir_, QStringLiteral("a.txt"), "1=C\n120\n1 2 3 4 |\n");
  const auto texts = WindowTexts(h, score);
  QVERIFY(std::count_if(texts.begin(), texts.end(), [](const auto& t) { return uitest::HasSimplifiedOnly(t.second); }) > 100);
}

// 语言 ▸ English, then a new start: the window reads its language from the settings it left,
// and shows it checked.
void LanguagesTest::theChoiceIsTheNextStartsLanguage() {
  {
    uitest::Harness h;
    auto* english = h.window.findChild<QAction*>(QStringLiteral("Language_en"));
    auto* simplified = h.window.findChild<QAction*>(QStringLiteral("Language_zh_CN"));
    QVERIFY(english && simplified);
    QVERIFY(simplified->isChecked() && !english->isChecked());
    QVERIFY(!english->toolTip().isEmpty());  // when it takes effect
    english->trigger();
    QVERIFY(english->isChecked() && !simplified->isChecked());
    // The window keeps its language until the next start.
    QCOMPARE(h.window.findChild<QMenuBar*>()->actions().first()->text(), QStringLiteral("文件(&F)"));
  }
  QVERIFY(QSettings(QStringLiteral("Tindral"), QStringLiteral("Tindral")).fileName().startsWith(config_.path()));

  QCOMPARE(tindral::ChosenLanguage(), UiLanguage::English);
  QVERIFY(tindral::InstallTranslations(*qApp, tindral::ChosenLanguage()));
  uitest::Harness h;
  QCOMPARE(h.window.findChild<QMenuBar*>()->actions().first()->text(), QStringLiteral("&File"));
  QVERIFY(h.window.findChild<QAction*>(QStringLiteral("Language_en"))->isChecked());
}

QTEST_MAIN(LanguagesTest)
#include "tst_languages.moc"
