// The main window's controls, rows, fonts, keys, browse and drop, offscreen.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QLineEdit>
#include <QListView>
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "InstrumentFilter.h"
#include "InstrumentNames.h"
#include "KeyboardPicture.h"
#include "MidiMessage.h"
#include "QtTranslation.h"
#include "SystemErrorText.h"
#include "UiTestSupport.h"
#include "UntAbout.h"

namespace {

// Checks the main window by building one inside a harness, acting on it, and comparing widgets,
// session settings and sent MIDI messages with expectations written out in the tests. A function
// ending in _data fills a table, and Qt Test runs the function of the same name once for each row
// of it, with the columns fetched by name. Row controls go through those tables as plain ints that
// RowWidget turns back into widgets. Tests of focus, popups or clicks show the window and wait for
// it before they act; tests of playing move the harness's clock by hand. The help window's global
// pointer outlives a single test, so it has to be null again when a test ends.
enum RowControl { kEdit, kBrowse, kInstruments, kVolume, kVolumeText, kSolo, kMute };

// `kind` is an int because the tables store it so, and a value without a case of its own, kVolume
// among them, gives the volume slider. `row` counts from 0 and is not checked: it must be 0 to 15.
QWidget* RowWidget(TFmMain& w, int kind, int row) {
  switch (kind) {
    case kEdit: return w.Edits[row];
    case kBrowse: return w.BrowseBtns[row];
    case kInstruments: return w.InstrumentBoxes[row];
    case kVolumeText: return w.VolumeTexts[row];
    case kSolo: return w.SoloButtons[row];
    case kMute: return w.MuteButtons[row];
    default: return w.VolumeBars[row];
  }
}

// The piano picture as described: border, black keys, and the lines between white keys.
bool PianoPixelIsBlack(int x, int y) {
  // The picture is 50 by 32 pixels, so its border is columns 0 and 49 and rows 0 and 31.
  if (x == 0 || x == 49 || y == 0 || y == 31) return true;
  // Five black keys, each 5 pixels wide, reach from row 1 down to row 16. The wider gap between
  // the second (12 to 16) and the third (26 to 30) is where two white keys meet with no black key
  // between them.
  const bool inBlackKey = y >= 1 && y <= 16 &&
                          ((x >= 5 && x <= 9) || (x >= 12 && x <= 16) || (x >= 26 && x <= 30) ||
                           (x >= 33 && x <= 37) || (x >= 40 && x <= 44));
  if (inBlackKey) return true;
  // The line in that gap has no black key above it, so it runs the whole height inside the border.
  if (x == 21) return y >= 1 && y <= 30;
  // The other lines stand at the middle of a black key and begin below it: 5 to 9 has its middle
  // at 7, so (7, 16) is black as part of the key, (7, 17) as part of the line, and (8, 17) is
  // white.
  const bool keyLine = x == 7 || x == 14 || x == 28 || x == 35 || x == 42;
  return keyLine && y >= 17 && y <= 30;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and takes a slot ending in _data
// as the table for its partner. There is no init or cleanup slot here, so a test that changes
// something global must put it back itself. A new test has to be declared among these slots to be
// run.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void window();
  void layout_data();
  void layout();
  void rowLayout_data();
  void rowLayout();
  void rowDefaults_data();
  void rowDefaults();
  void vol_data();
  void vol();
  void instrumentChoiceReachesPlayer_data();
  void instrumentChoiceReachesPlayer();
  void instrumentNames_data();
  void instrumentNames();
  void instrumentListsDropDownAsLists();
  void instrumentSearch_data();
  void instrumentSearch();
  void volumeShowsItsValue();
  void soloAndMuteSoundWhilePlaying();
  void pianoKeys();
  void pianoClickOpensHelp();
  void helpWindowMadeAtFirstUse_data();
  void helpWindowMadeAtFirstUse();
  void tabOrder();
  void firstFocus();
  void enterKey_data();
  void enterKey();
  void enterPlaysAgainOnceTheTuneHasEnded();
  void qtDialogsSpeakChinese();
  void systemErrorsInChinese_data();
  void systemErrorsInChinese();
  void browse_data();
  void browse();
  void browseOpensAtLastConfirmedPath();
  void drop_data();
  void drop();
  void dropOnTheWindowFillsEmptyRows();
  void openFiles_data();
  void openFiles();
};

// Covers what belongs to the window as a whole before anything is loaded or played: title, size,
// font, the idle timer and the output.
void MainWindowTest::window() {
  uitest::Harness h;
  QCOMPARE(h.window.windowTitle(), QStringLiteral("Tindral"));
  // The rows' 890 x 535, grown by the menu bar above them and the two practice rows below.
  QVERIFY(h.window.MenuBar->height() > 0);
  // The menu bar's height is read from the window, as it depends on style and font; the 64 are two
  // practice rows of 32 pixels each, the same step as from 532 to 564 in layout_data.
  QCOMPARE(h.window.size(), QSize(890, 535 + h.window.MenuBar->height() + 64));
  QCOMPARE(h.window.font().pixelSize(), 11);
  // Tahoma with Noto Sans CJK SC for Chinese, as far as they are installed: a missing family
  // is not named (Qt would ask fontconfig for its stand-ins first), and the text is drawn in
  // the font that the whole request gives.
  const QStringList installed = QFontDatabase::families();
  const QStringList families = h.window.font().families();
  for (const QString& family : families) QVERIFY2(installed.contains(family), qPrintable(family));
  // Compares two yes-or-no answers, so it fails both when an installed family is left out and when
  // a missing one is named. The loop above catches just the second, and would pass on an empty
  // list.
  QCOMPARE(families.contains(QStringLiteral("Tahoma")), installed.contains(QStringLiteral("Tahoma")));
  QCOMPARE(families.contains(QStringLiteral("Noto Sans CJK SC")),
           installed.contains(QStringLiteral("Noto Sans CJK SC")));
  // QFontInfo tells which font a request really ends at. Asking for the full list of families here
  // gives the right answer on a machine with either, both or neither of the two fonts.
  QFont design;
  design.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("sans-serif")});
  design.setPixelSize(11);
  QCOMPARE(QFontInfo(h.window.font()).family(), QFontInfo(design).family());
  // The timer has its interval of a second from the start but stands still until Play; enterKey
  // checks that Play sets it going.
  QVERIFY(!h.window.Timer1->isActive());
  QCOMPARE(h.window.Timer1->interval(), 1000);
  QVERIFY(h.window.Session().Output() != nullptr);
  QCOMPARE(h.window.Session().Output()->Name(), std::string("test"));
}

// Positions are counted from below the menu bar, and layout() adds the bar's height. Row numbers
// in the names and labels count from 1, while indexes into the window's arrays count from 0.
void MainWindowTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");

  QTest::newRow("Image1") << "Image1" << QRect(24, 21, 50, 32) << "";
  QTest::newRow("Label20")
      << "Label20" << QRect(88, 21, 777, 13)
      << "打开简谱文件，将尝试播放此文件。最多支持同时播放16个乐谱，其中第10个乐谱为打击乐器专用。";
  QTest::newRow("Image3") << "Image3" << QRect(80, 40, 785, 1) << "";
  QTest::newRow("Label19") << "Label19" << QRect(24, 47, 449, 13) << "乐谱";
  QTest::newRow("Label18") << "Label18" << QRect(560, 47, 137, 13) << "乐器";
  QTest::newRow("Label17") << "Label17" << QRect(706, 47, 90, 13) << "音量";
  QTest::newRow("BtnPlay") << "BtnPlay" << QRect(24, 494, 75, 25) << "播放";
  QTest::newRow("BtnPause") << "BtnPause" << QRect(105, 494, 75, 25) << "暂停";
  QTest::newRow("TrackBar1") << "TrackBar1" << QRect(186, 494, 679, 24) << "";
  // The practice row below Play.
  QTest::newRow("CountInBox") << "CountInBox" << QRect(452, 532, 70, 20) << "预备拍";
  QTest::newRow("MetronomeBox") << "MetronomeBox" << QRect(530, 532, 70, 20) << "节拍器";
  QTest::newRow("LblMetronomeVolume") << "LblMetronomeVolume" << QRect(608, 534, 52, 13) << "拍子音量";
  QTest::newRow("MetronomeVolumeBar") << "MetronomeVolumeBar" << QRect(664, 530, 120, 24) << "";
  // The second: the speed trainer and the accompaniment's level.
  QTest::newRow("TrainerBox") << "TrainerBox" << QRect(24, 564, 110, 20) << "渐快练习(&J)";
  QTest::newRow("LblTrainerFrom") << "LblTrainerFrom" << QRect(140, 566, 34, 13) << "从(&Q)";
  QTest::newRow("TrainerFrom") << "TrainerFrom" << QRect(178, 562, 62, 22) << "60%";
  QTest::newRow("TrainerTo") << "TrainerTo" << QRect(284, 562, 62, 22) << "100%";
  QTest::newRow("TrainerStep") << "TrainerStep" << QRect(402, 562, 62, 22) << "5%";
  QTest::newRow("TrainerText") << "TrainerText" << QRect(470, 566, 120, 13) << "";
  QTest::newRow("AccompanimentBox") << "AccompanimentBox" << QRect(744, 562, 62, 22) << "30%";
  // Written out because the step is not even: it is 26 pixels down to the fifteenth label and 27
  // to the last, which stands at 464 where 73 + 26 * 15 would give 463.
  const int labelTops[16] = {73, 99, 125, 151, 177, 203, 229, 255,
                             281, 307, 333, 359, 385, 411, 437, 464};
  for (int i = 0; i < 16; ++i) {
    const QString name = QStringLiteral("Label%1").arg(i + 1);
    QTest::newRow(qPrintable(name)) << name << QRect(24, labelTops[i], 41, 13)
                                    << QStringLiteral("乐谱%1:").arg(i + 1);
  }
}

// Finds each control by its object name, so renaming one in the window breaks its row here even if
// it looks the same.
void MainWindowTest::layout() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  uitest::Harness h;
  auto* control = h.window.findChild<QWidget*>(name);
  QVERIFY(control);
  // findChild searches at any depth, and geometry() is relative to the parent; the comparison
  // below means something only for a direct child of the window.
  QCOMPARE(control->parentWidget(), &h.window);
  QCOMPARE(control->geometry(), geometry.translated(0, h.window.MenuBar->height()));
  // Read as a property, the text can be had from a label, a button or a number box alike. A
  // control without such a property gives an invalid QVariant, whose string is empty, as the rows
  // with "" expect.
  QCOMPARE(control->property("text").toString(), text);
}

// Makes 7 controls times 16 rows. The rows here are evenly 26 pixels apart to the end: for the
// last, y is 390, so its edit box stands at 460 and its buttons for solo and mute at 459.
void MainWindowTest::rowLayout_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QRect>("geometry");
  for (int i = 0; i < 16; ++i) {
    const int y = 26 * i;
    QTest::addRow("edit %d", i + 1) << i << int(kEdit) << QRect(70, y + 70, 400, 21);
    QTest::addRow("browse %d", i + 1) << i << int(kBrowse) << QRect(480, y + 68, 69, 24);
    QTest::addRow("instrument %d", i + 1) << i << int(kInstruments) << QRect(555, y + 69, 145, 25);
    QTest::addRow("volume %d", i + 1) << i << int(kVolume) << QRect(706, y + 69, 72, 25);
    QTest::addRow("volume text %d", i + 1) << i << int(kVolumeText) << QRect(780, y + 73, 16, 17);
    QTest::addRow("solo %d", i + 1) << i << int(kSolo) << QRect(802, y + 69, 30, 23);
    QTest::addRow("mute %d", i + 1) << i << int(kMute) << QRect(836, y + 69, 30, 23);
  }
}

void MainWindowTest::rowLayout() {
  QFETCH(int, row);
  QFETCH(int, kind);
  QFETCH(QRect, geometry);
  uitest::Harness h;
  QWidget* control = RowWidget(h.window, kind, row);
  QVERIFY(control);
  QCOMPARE(control->parentWidget(), &h.window);
  QCOMPARE(control->geometry(), geometry.translated(0, h.window.MenuBar->height()));
}

// Index 9 is the tenth row, kept for percussion: its list has a single entry instead of the 128
// programs, and so another text to begin with.
void MainWindowTest::rowDefaults_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("items");
  QTest::addColumn<QString>("instrument");
  for (int i = 0; i < 16; ++i) {
    const bool percussion = i == 9;
    QTest::addRow("row %d", i + 1) << i << (percussion ? 1 : 128)
                                   << (percussion ? "█打击乐器专用乐谱" : "大钢琴（声学钢琴）");
  }
}

void MainWindowTest::rowDefaults() {
  QFETCH(int, row);
  QFETCH(int, items);
  QFETCH(QString, instrument);
  uitest::Harness h;
  TFmMain& w = h.window;

  // The edit box and the browse button carry their own row number, counted from 0.
  QCOMPARE(w.Edits[row]->index, row);
  QVERIFY(w.Edits[row]->text().isEmpty());
  QCOMPARE(w.BrowseBtns[row]->index, row);
  QCOMPARE(w.BrowseBtns[row]->text(), QStringLiteral("浏览..."));

  QComboBox* box = w.InstrumentBoxes[row];
  QVERIFY(!box->isEditable());
  QCOMPARE(box->count(), items);
  QCOMPARE(box->currentIndex(), 0);
  QCOMPARE(box->currentText(), instrument);
  QCOMPARE(box->maxVisibleItems(), 8);

  TMyTrackBar* bar = w.VolumeBars[row];
  QCOMPARE(bar->orientation(), Qt::Horizontal);
  QCOMPARE(bar->minimum(), 0);
  QCOMPARE(bar->maximum(), 10);
  QCOMPARE(bar->value(), 10);
  QCOMPARE(bar->singleStep(), 1);
  QCOMPARE(bar->pageStep(), 2);
  QCOMPARE(bar->tickPosition(), QSlider::NoTicks);

  // The player's settings must match the controls before anyone touches them: first instrument,
  // and slider position 10 as velocity 127. The casts to int give both sides of QCOMPARE one type
  // and print a failure as a number.
  QCOMPARE(int(w.Session().Settings(row).instrument.load()), 0);
  QCOMPARE(int(w.Session().Settings(row).velocity.load()), 127);
}

// The velocities are position * 127 / 10 with the fraction dropped, not rounded: position 1 gives
// 12.7 and so 12, position 7 gives 88.9 and so 88. Both ends of the range are reached, 0 and 127.
void MainWindowTest::vol_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("velocity");
  const int velocities[11] = {0, 12, 25, 38, 50, 63, 76, 88, 101, 114, 127};
  for (int position = 0; position <= 10; ++position) {
    QTest::addRow("position %d", position) << position << velocities[position];
  }
}

void MainWindowTest::vol() {
  QFETCH(int, position);
  QFETCH(int, velocity);
  uitest::Harness h;
  // The first row, the percussion row and the last. The slider starts at 10, so setting it to 10
  // changes nothing and emits no signal; the velocity must then already be 127 from the start.
  for (int row : {0, 9, 15}) {
    h.window.VolumeBars[row]->setValue(position);
    QCOMPARE(int(h.window.VolumeBars[row]->Vol()), velocity);
    QCOMPARE(int(h.window.Session().Settings(row).velocity.load()), velocity);
  }
}

void MainWindowTest::instrumentChoiceReachesPlayer_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("program");
  QTest::newRow("row 1, last program") << 0 << 127;
  QTest::newRow("row 5, violin") << 4 << 40;
  QTest::newRow("row 16, back to the first") << 15 << 0;
}

void MainWindowTest::instrumentChoiceReachesPlayer() {
  QFETCH(int, row);
  QFETCH(int, program);
  uitest::Harness h;
  // The box starts at program 0, and QComboBox reports a new index only if it differs. Going to 5
  // first makes the choice of 0 a real change, which would otherwise pass with nothing having
  // reached the player.
  h.window.InstrumentBoxes[row]->setCurrentIndex(5);
  h.window.InstrumentBoxes[row]->setCurrentIndex(program);
  QCOMPARE(int(h.window.Session().Settings(row).instrument.load()), program);
  // A choice sent to the wrong row, or to all rows, shows here.
  for (int other = 0; other < 16; ++other) {
    if (other != row) QCOMPARE(int(h.window.Session().Settings(other).instrument.load()), 0);
  }
}

// Every row but the percussion row offers the program's 128 names in program order; a few of
// them checked against the General MIDI programs they must name.
void MainWindowTest::instrumentNames_data() {
  // Programs count from 0, as in the MIDI message: the violin, number 41 in lists that count from
  // 1, is 40 here.
  QTest::addColumn<int>("program");
  QTest::addColumn<QString>("name");
  QTest::newRow("Acoustic Grand Piano") << 0 << QStringLiteral("大钢琴（声学钢琴）");
  QTest::newRow("Church Organ") << 19 << QStringLiteral("教堂风琴");
  QTest::newRow("Acoustic Guitar (nylon)") << 24 << QStringLiteral("尼龙弦吉他");
  QTest::newRow("Violin") << 40 << QStringLiteral("小提琴");
  QTest::newRow("Trumpet") << 56 << QStringLiteral("小号");
  QTest::newRow("Oboe") << 68 << QStringLiteral("双簧管");
  QTest::newRow("Flute") << 73 << QStringLiteral("长笛");
  QTest::newRow("Banjo") << 105 << QStringLiteral("班卓琴（美洲）");
  QTest::newRow("Gunshot") << 127 << QStringLiteral("枪声");
}

void MainWindowTest::instrumentNames() {
  QFETCH(int, program);
  QFETCH(QString, name);
  uitest::Harness h;
  // Two checks that need each other: the samples fix the table of names to the right programs, and
  // the loop then holds each row's list to the table. Comparing the lists alone would not notice a
  // table that is shifted by one.
  QCOMPARE(QString::fromUtf8(InstrumentNames[program]), name);
  for (int row = 0; row < 16; ++row) {
    if (row == 9) continue;
    QComboBox* box = h.window.InstrumentBoxes[row];
    QCOMPARE(box->count(), 128);
    for (int item = 0; item < 128; ++item)
      QCOMPARE(box->itemText(item), QString::fromUtf8(InstrumentNames[item]));
  }
}

// Each box drops its list down below itself, 8 names at a time. The sixteen lists are built
// once the window has been drawn, not before: its first paint does not wait for them.
void MainWindowTest::instrumentListsDropDownAsLists() {
  uitest::Harness h;
  // Looks for the list with findChild because box->view() would create it, and the check would
  // then fail by its own doing.
  for (QComboBox* box : h.window.InstrumentBoxes) QVERIFY(!box->findChild<QAbstractItemView*>());
  h.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.window));
  for (QComboBox* box : h.window.InstrumentBoxes) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    // 0 means that the style drops a list down, anything else a menu laid over the box. It is
    // asked repeatedly while events are processed, since the change comes some time after the
    // window is first drawn.
    QTRY_COMPARE(box->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, box), 0);
    QCOMPARE(box->maxVisibleItems(), 8);
  }
  QComboBox* box = h.window.InstrumentBoxes[3];
  // With an entry far down the list chosen, a menu that puts the chosen name over the box would
  // begin well above it, so the two kinds of popup cannot be mistaken for each other below.
  box->setCurrentIndex(40);
  box->showPopup();
  QWidget* popup = box->view()->window();
  QTRY_VERIFY(popup->isVisible());
  // A list below the box, not a menu laid over it with the chosen name where the box is.
  const int boxBottom = box->mapToGlobal(QPoint(0, box->height())).y();
  QVERIFY2(std::abs(popup->geometry().top() - boxBottom) <= 1,
           qPrintable(QStringLiteral("popup at %1, box ends at %2").arg(popup->geometry().top()).arg(boxBottom)));
  box->hidePopup();
}

// The picture is compared pixel by pixel with PianoPixelIsBlack, first as drawn by KeyboardPicture
// and then as the window shows it. RGB32 makes every pixel opaque, as qRgb does, so that equal
// colours are equal numbers.
void MainWindowTest::pianoKeys() {
  const QImage image =
      tindral::KeyboardPicture(tindral::kMainWindowKeys).convertToFormat(QImage::Format_RGB32);
  QCOMPARE(image.size(), QSize(50, 32));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 50; ++x) {
      const QRgb expected = PianoPixelIsBlack(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      if (image.pixel(x, y) != expected) {
        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(image.pixel(x, y), 0, 16)));
      }
    }
  }
  uitest::Harness h;
  // QImage's comparison also looks at the format, hence the conversion to that of the first
  // picture.
  QCOMPARE(h.window.Image1->pixmap().toImage().convertToFormat(image.format()), image);
  QCOMPARE(h.window.Image1->cursor().shape(), Qt::PointingHandCursor);
}

void MainWindowTest::pianoClickOpensHelp() {
  uitest::Harness h;
  // Here the help window exists before the click, which has to show this one;
  // helpWindowMadeAtFirstUse covers the case where there is none yet.
  FmAbout = new TFmAbout(&h.window);
  h.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.window));
  QVERIFY(!FmAbout->isVisible());
  // The middle of the 50 by 32 picture.
  QTest::mouseClick(h.window.Image1, Qt::LeftButton, {}, QPoint(25, 16));
  QVERIFY(FmAbout->isVisible());
  QVERIFY(!FmAbout->isModal());
  // The window deletes its child at the end of this function. The next test begins by checking
  // that the pointer is null.
  FmAbout = nullptr;  // owned by the window
}

void MainWindowTest::helpWindowMadeAtFirstUse_data() {
  QTest::addColumn<bool>("byMenu");
  QTest::newRow("piano picture") << false;
  QTest::newRow("帮助 ▸ 帮助") << true;
}

// The window starts without its help window; the first asking makes it, hidden until then and
// only hidden after, and every later asking shows that same one.
void MainWindowTest::helpWindowMadeAtFirstUse() {
  QFETCH(bool, byMenu);
  // Declared outside the block so that it outlives the harness. A QPointer turns null when its
  // object is deleted, which is how the test sees below that the help window went with the main
  // window.
  QPointer<TFmAbout> made;
  {
    uitest::Harness h;
    h.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.window));
    QVERIFY(!FmAbout);
    QAction* helpItem = nullptr;
    // The menu is found by its title. value(0) gives a null pointer for an empty menu, where
    // first() would not be allowed, and the check that follows reports it.
    for (QMenu* menu : h.window.MenuBar->findChildren<QMenu*>())
      if (menu->title() == QStringLiteral("帮助(&H)")) helpItem = menu->actions().value(0);
    QVERIFY(helpItem && helpItem->text() == QStringLiteral("帮助"));
    // Both ways of asking go through the same steps, chosen by the table's row.
    const auto askForHelp = [&] {
      if (byMenu)
        helpItem->trigger();
      else
        QTest::mouseClick(h.window.Image1, Qt::LeftButton, {}, QPoint(25, 16));
    };
    askForHelp();
    made = static_cast<TFmAbout*>(FmAbout);
    QVERIFY(made);
    QCOMPARE(made->parentWidget(), &h.window);
    QVERIFY(made->isVisible());
    made->close();
    QVERIFY(made);  // only hidden
    askForHelp();
    QCOMPARE(static_cast<TFmAbout*>(FmAbout), made.data());
    QVERIFY(made->isVisible());
  }
  QVERIFY(!made);  // it belongs to the main window
  QVERIFY(!FmAbout);
}

// Typing on an instrument box shows the names that what was typed finds (pinyin initials or
// characters, either case), in program order; ↓ and Enter choose one, which the row then
// plays; the box's own list stays whole.
void MainWindowTest::instrumentSearch_data() {
  // The first name found is already marked, so `downs` is the chosen one's place counted from 0:
  // two steps down from 小提琴 lead to 大提琴, program 42. Initials may match inside a name: "dt" also
  // finds 低音大提琴, whose initials are dydtq.
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("found");
  QTest::addColumn<int>("downs");   // ↓ before Enter
  QTest::addColumn<int>("chosen");  // the program then, -1 when none is chosen
  QTest::newRow("initials") << "dt" << QStringList{"大提琴", "低音大提琴"} << 0 << 42;
  QTest::newRow("characters") << "提琴" << QStringList{"小提琴", "中提琴", "大提琴", "低音大提琴", "民族提琴"} << 2
                              << 42;
  QTest::newRow("initials in capitals") << "XTQ" << QStringList{"小提琴"} << 0 << 40;
  QTest::newRow("latin letters of a name")
      << "bass" << QStringList{"掌击Bass 1", "掌击Bass 2", "电子合成Bass 1", "电子合成Bass 2"} << 1 << 37;
  QTest::newRow("nothing found") << "qqq" << QStringList{} << 0 << -1;
}

void MainWindowTest::instrumentSearch() {
  QFETCH(QString, typed);
  QFETCH(QStringList, found);
  QFETCH(int, downs);
  QFETCH(int, chosen);
  uitest::Harness h;
  h.window.show();
  h.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&h.window));
  QComboBox* box = h.window.InstrumentBoxes[4];
  box->setFocus();
  // A key click needs a Latin character. For a Chinese one toLatin1() gives 0 and 'x' is sent
  // instead, just to open the popup; setText below replaces whatever that key put in the field.
  QTest::keyClick(box, typed.at(0).toLatin1() ? typed.at(0).toLatin1() : 'x');  // the first key opens it
  auto* filter = box->findChild<tindral::InstrumentFilter*>();
  QVERIFY(filter);
  QTRY_VERIFY(filter->Popup()->isVisible());
  filter->Field()->setText(typed);  // the rest, from the keyboard or an input method
  QStringList shown;
  // Reads the names from the list's model in their order, so a wrong order fails as well as a
  // wrong choice of names.
  for (int i = 0; i < filter->List()->model()->rowCount(); ++i)
    shown << filter->List()->model()->index(i, 0).data().toString();
  QCOMPARE(shown, found);
  QCOMPARE(box->count(), 128);
  // The keys go to the field, where the typing happens, and must still move the mark in the list.
  for (int i = 0; i < downs; ++i) QTest::keyClick(filter->Field(), Qt::Key_Down);
  QTest::keyClick(filter->Field(), Qt::Key_Return);
  // With nothing to choose, Enter leaves the popup open and the row's instrument as it was; Escape
  // is then the way to close it.
  if (chosen < 0) {
    QVERIFY(filter->Popup()->isVisible());
    QCOMPARE(box->currentIndex(), 0);
    QTest::keyClick(filter->Field(), Qt::Key_Escape);
    QVERIFY(!filter->Popup()->isVisible());
    return;
  }
  QVERIFY(!filter->Popup()->isVisible());
  QCOMPARE(box->currentIndex(), chosen);
  QCOMPARE(int(h.window.Session().Settings(4).instrument.load()), chosen);
  for (int item = 0; item < 128; ++item) QCOMPARE(box->itemText(item), QString::fromUtf8(InstrumentNames[item]));
}

// Beside each volume slider its position, whoever moves it (the user, a song).
void MainWindowTest::volumeShowsItsValue() {
  uitest::Harness h;
  for (int row : {0, 15}) QCOMPARE(h.window.VolumeTexts[row]->text(), QStringLiteral("10"));
  // First the way of the user, from the slider to its text; then that of a song, where the session
  // sets the volume and the text must follow.
  h.window.VolumeBars[3]->setValue(7);
  QCOMPARE(h.window.VolumeTexts[3]->text(), QStringLiteral("7"));
  h.window.Session().SetVolume(5, 0);
  QCOMPARE(h.window.VolumeTexts[5]->text(), QStringLiteral("0"));
}

// 独奏 and 静音 while two rows play, from their next note on: rows 1 and 2 play a note every
// 500 ms. Row 2 muted after the first note, row 1 soloed (Alt+S on its box) after the
// third, row 2 unmuted after the fifth: it sounds at the accompaniment's 30 %, then the solo
// ends after the sixth.
void MainWindowTest::soloAndMuteSoundWhilePlaying() {
  using namespace std::chrono_literals;
  QTemporaryDir dir;
  uitest::Harness h;
  TFmMain& w = h.window;
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  const QByteArray tune = "1=C\n120\n1 2 3 4 | 5 6 7 1^ |\n";
  w.Edits[0]->setText(uitest::WriteScore(dir, "a.txt", tune));
  w.Edits[1]->setText(uitest::WriteScore(dir, "b.txt", tune));
  const auto origin = h.clock.Now();
  w.BtnPlay->click();
  // Each action falls halfway between two notes, 250 ms from either, so it is clear which note is
  // the first to feel it.
  h.clock.AdvanceTo(origin + 250ms);
  w.MuteButtons[1]->click();
  QVERIFY(w.MuteButtons[1]->isChecked());
  h.clock.AdvanceTo(origin + 1250ms);
  // The solo action has no row of its own: it works on the row that has the focus, here the first.
  w.Edits[0]->setFocus();
  QAction* solo = nullptr;
  for (QAction* a : w.actions())
    if (a->text() == QStringLiteral("独奏本行")) solo = a;
  QVERIFY(solo);
  QCOMPARE(solo->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
  solo->trigger();
  QVERIFY(w.SoloButtons[0]->isChecked());
  QVERIFY(w.Session().GetRow(0).Solo());
  h.clock.AdvanceTo(origin + 2250ms);
  w.MuteButtons[1]->click();
  h.clock.AdvanceTo(origin + 2750ms);
  w.SoloButtons[0]->click();
  // Eight notes of 500 ms end at 4 s, so by now the whole tune has been sent.
  h.clock.AdvanceTo(origin + 5s);
  std::array<std::vector<int>, 2> velocities;
  for (const auto& e : h.output.Messages()) {
    // The status byte holds the kind of message in its upper half and the channel in its lower.
    // The first two rows play on channels 0 and 1, and `channel < 2` keeps other channels from
    // indexing past the array.
    const int channel = tindral::midi::Status(e.message) & tindral::midi::kChannelMask;
    if ((tindral::midi::Status(e.message) & tindral::midi::kStatusMask) == tindral::midi::kNoteOnStatus && channel < 2)
      velocities[channel].push_back(tindral::midi::Data2(e.message));
  }
  QCOMPARE(velocities[0], (std::vector<int>{127, 127, 127, 127, 127, 127, 127, 127}));
  // A silenced note is still sent, with velocity 0, so there are eight entries whatever is muted.
  // The fourth and fifth notes are silent because the mute outweighs the solo's quiet
  // accompaniment; the sixth is 30 % of 127, 38.1, cut to 38.
  QCOMPARE(velocities[1], (std::vector<int>{127, 0, 0, 0, 0, 38, 127, 127}));
  w.StopAll();
}

void MainWindowTest::tabOrder() {
  uitest::Harness h;
  TFmMain& w = h.window;
  // Play, Pause and the progress slider come first, then each row from left to right, before the
  // next row begins.
  QList<QWidget*> expected{w.BtnPlay, w.BtnPause, w.TrackBar1};
  for (int i = 0; i < 16; ++i) {
    expected << w.Edits[i] << w.BrowseBtns[i] << w.InstrumentBoxes[i] << w.VolumeBars[i] << w.SoloButtons[i]
             << w.MuteButtons[i];
  }
  QList<QWidget*> chain;
  // The focus chain is a ring that also holds widgets Tab passes over, such as labels, so those
  // are skipped. The walk stops at as many stops as are expected: an extra one among them shifts
  // the rest and shows, while what follows the last row is not looked at.
  for (QWidget* next = w.BtnPlay; chain.size() < expected.size(); next = next->nextInFocusChain()) {
    if (next->focusPolicy() & Qt::TabFocus) chain << next;
  }
  QCOMPARE(chain, expected);
}

void MainWindowTest::firstFocus() {
  uitest::Harness h;
  h.window.show();
  h.window.activateWindow();
  // focusWidget() is null as long as no window of the program is active.
  QVERIFY(QTest::qWaitForWindowActive(&h.window));
  QCOMPARE(QApplication::focusWidget(), h.window.BtnPlay);
}

// What Enter does depends on where the focus is: another button takes it, everything else
// hands it to Play.
void MainWindowTest::enterKey_data() {
  QTest::addColumn<int>("row");   // -1: not a row control
  QTest::addColumn<int>("kind");  // row control, or 0 Play, 1 Pause, 2 progress
  QTest::addColumn<QString>("action");
  QTest::newRow("Play") << -1 << 0 << "play";
  QTest::newRow("progress slider") << -1 << 2 << "play";
  QTest::newRow("edit box") << 3 << int(kEdit) << "play";
  QTest::newRow("instrument list") << 2 << int(kInstruments) << "play";
  QTest::newRow("volume slider") << 5 << int(kVolume) << "play";
  QTest::newRow("Pause") << -1 << 1 << "pause";
  QTest::newRow("browse button") << 4 << int(kBrowse) << "browse";
}

void MainWindowTest::enterKey() {
  QFETCH(int, row);
  QFETCH(int, kind);
  QFETCH(QString, action);
  uitest::Harness h;
  TFmMain& w = h.window;
  int browsed = 0;
  // Stands in for the file dialog, which would block the test. It counts how often it is asked,
  // and its empty answer means that the user cancelled.
  w.SetFileChooser([&browsed](const QString&) {
    ++browsed;
    return std::optional<QString>();
  });
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QWidget* target = row >= 0 ? RowWidget(w, kind, row)
                             : QList<QWidget*>{w.BtnPlay, w.BtnPause, w.TrackBar1}[kind];
  target->setFocus();
  QCOMPARE(QApplication::focusWidget(), target);

  QTest::keyClick(target, Qt::Key_Return);

  // The comparisons run for every row of the table, so they also show that nothing but the
  // expected action happened. All rows are empty here: Play still counts as started and Pause
  // still turns to 继续.
  QCOMPARE(!w.BtnPlay->isEnabled(), action == "play");
  QCOMPARE(w.Timer1->isActive(), action == "play");
  QCOMPARE(w.BtnPause->text() == QStringLiteral("继续"), action == "pause");
  QCOMPARE(browsed, action == "browse" ? 1 : 0);
}

// Play was clicked, so it had the focus when it was disabled; the tune ends, Play comes back,
// and Enter must play again, not pause.
void MainWindowTest::enterPlaysAgainOnceTheTuneHasEnded() {
  QTemporaryDir dir;
  uitest::Harness h;
  TFmMain& w = h.window;
  w.Edits[0]->setText(uitest::WriteScore(dir, "a.txt", "1=C\n120\n1\n"));  // half a second
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QTest::mouseClick(w.BtnPlay, Qt::LeftButton);
  QVERIFY(!w.BtnPlay->isEnabled());
  // When a focused widget is disabled, Qt hands the focus to the next one in the tab order, and
  // after Play that is Pause. The window has to prevent this, or the next Enter would pause.
  QVERIFY(QApplication::focusWidget() != w.BtnPause);
  h.clock.Settle();
  // One second on the manual clock is past the end of the half-second tune.
  h.clock.Advance(std::chrono::seconds(1));
  // Called directly because the real timer runs on real time, not on the harness's clock. After it
  // the window has seen the end, and Play is enabled with the focus back on it.
  w.Timer1Timer();
  QVERIFY(w.BtnPlay->isEnabled());
  QCOMPARE(QApplication::focusWidget(), w.BtnPlay);

  // The key goes to whatever has the focus, as from a keyboard, not to Play by name.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

  QVERIFY(!w.BtnPlay->isEnabled());
  QCOMPARE(w.BtnPause->text(), QStringLiteral("暂停"));

  // Focus that the user put on Pause himself stays there, and Enter pauses.
  h.clock.Settle();
  h.clock.Advance(std::chrono::seconds(1));
  w.Timer1Timer();
  w.BtnPause->setFocus();
  QTest::keyClick(w.BtnPause, Qt::Key_Return);
  QCOMPARE(w.BtnPause->text(), QStringLiteral("继续"));
}

// Qt's own dialogs and buttons speak Chinese too, on any system locale.
void MainWindowTest::qtDialogsSpeakChinese() {
  QVERIFY(tindral::LoadQtChineseTranslation(*QCoreApplication::instance()));
  uitest::Harness h;
  TFmMain& w = h.window;
  QStringList seen;
  // One character from the block U+4E00 to U+9FFF is enough. Chinese punctuation lies outside it,
  // so a text that has nothing else does not count.
  const auto hasChinese = [](const QString& text) {
    for (const QChar c : text)
      if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
  };

  // ShowErrorBox does not return until the box is closed, so what reads and closes it has to be
  // queued first; it runs in the box's own event loop, when the box is the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box);
    seen << box->button(QMessageBox::Ok)->text();
    box->close();
  });
  w.ShowErrorBox(QStringLiteral("Tindral"), QStringLiteral("无法读取"));

  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    // These are the object names inside Qt's own file dialog; a dialog of the desktop's would not
    // have these children.
    for (const char* name : {"lookInLabel", "fileNameLabel"})
      seen << dialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    for (QAbstractButton* button : buttons->buttons()) seen << button->text();
    dialog->reject();
  });
  w.ShowOpenDialog(QString());

  // The count makes sure that both queued functions ran to their end, since a failed check inside
  // one returns from that function alone.
  QCOMPARE(seen.size(), 5);  // OK; look in, file name; open, cancel
  for (const QString& text : seen) QVERIFY2(hasChinese(text), qPrintable(text));
}

void MainWindowTest::systemErrorsInChinese_data() {
  // An empty reason marks an error for which the window has no words of its own; EXDEV is the
  // example of such a one.
  QTest::addColumn<int>("errorNumber");
  QTest::addColumn<QString>("reason");  // "" for the C library's own words
  QTest::newRow("ENOENT") << ENOENT << "没有这个文件或文件夹";
  QTest::newRow("EACCES") << EACCES << "没有权限";
  QTest::newRow("EPERM") << EPERM << "不允许这样操作";
  QTest::newRow("ENOSPC") << ENOSPC << "磁盘已满";
  QTest::newRow("EROFS") << EROFS << "文件系统是只读的";
  QTest::newRow("EISDIR") << EISDIR << "这是一个文件夹，不是文件";
  QTest::newRow("ENOTDIR") << ENOTDIR << "路径中有一部分不是文件夹";
  QTest::newRow("EEXIST") << EEXIST << "文件已存在";
  QTest::newRow("EDQUOT") << EDQUOT << "超出了磁盘配额";
  QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "文件名太长";
  QTest::newRow("ELOOP") << ELOOP << "符号链接太多（也许链接成了一个圈）";
  QTest::newRow("EIO") << EIO << "输入/输出错误（磁盘或设备读写出错）";
  QTest::newRow("EMFILE") << EMFILE << "打开的文件太多";
  QTest::newRow("EXDEV, uncommon") << EXDEV << "";
}

// The window's dialogs give the common reasons of the system in Chinese, the others as the C
// library says them; in a library's message "NAME: REASON" too.
void MainWindowTest::systemErrorsInChinese() {
  QFETCH(int, errorNumber);
  QFETCH(QString, reason);
  // Asked of the C library at run time, as its wording depends on the system and locale.
  const QString system = QString::fromLocal8Bit(std::strerror(errorNumber));
  QCOMPARE(tindral::SystemErrorReason(errorNumber), reason.isEmpty() ? system : reason);
  // The part before the reason stays. When the reason is put into Chinese, the ": " before it
  // becomes the full-width "：" without a space; otherwise the message comes back unchanged.
  QCOMPARE(tindral::WithChineseReasons(("/乐谱/a.txt: " + std::string(std::strerror(errorNumber))).c_str()),
           reason.isEmpty() ? QStringLiteral("/乐谱/a.txt: ") + system : QStringLiteral("/乐谱/a.txt：") + reason);
}

void MainWindowTest::browse_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<bool>("confirm");
  QTest::newRow("row 5 confirmed") << 4 << true;
  QTest::newRow("row 5 cancelled") << 4 << false;
  QTest::newRow("row 16 confirmed") << 15 << true;
  QTest::newRow("row 10 confirmed") << 9 << true;
}

void MainWindowTest::browse() {
  QFETCH(int, row);
  QFETCH(bool, confirm);
  uitest::Harness h;
  TFmMain& w = h.window;
  // A different text in each row shows a path that lands in the wrong one, or a row that is
  // cleared.
  for (int i = 0; i < 16; ++i) w.Edits[i]->setText(QStringLiteral("typed %1").arg(i));
  const QString chosen = QStringLiteral("/home/用户/乐谱 %1.txt").arg(row);
  w.SetFileChooser([&](const QString&) {
    return confirm ? std::optional<QString>(chosen) : std::nullopt;
  });

  w.BrowseBtns[row]->click();

  for (int i = 0; i < 16; ++i) {
    const QString expected = i == row && confirm ? chosen : QStringLiteral("typed %1").arg(i);
    QCOMPARE(w.Edits[i]->text(), expected);
  }
}

void MainWindowTest::browseOpensAtLastConfirmedPath() {
  uitest::Harness h;
  TFmMain& w = h.window;
  // One answer for each click below; takeFirst() needs the list not to be empty, so a further
  // click needs a further answer.
  QStringList answers{"/tmp/a.txt", "", "/tmp/b.txt"};  // "" cancels
  QStringList openedAt;
  w.SetFileChooser([&](const QString& lastPath) {
    openedAt << lastPath;
    const QString answer = answers.takeFirst();
    return answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
  });
  w.BrowseBtns[2]->click();
  w.BrowseBtns[7]->click();
  w.BrowseBtns[0]->click();
  // The path is shared by all rows, and cancelling does not forget it: the second dialog opens at
  // the first's file and is cancelled, so the third opens there again.
  QCOMPARE(openedAt, (QStringList{"", "/tmp/a.txt", "/tmp/a.txt"}));
  QCOMPARE(w.Edits[2]->text(), QStringLiteral("/tmp/a.txt"));
  QCOMPARE(w.Edits[7]->text(), QString());
  QCOMPARE(w.Edits[0]->text(), QStringLiteral("/tmp/b.txt"));
}

// Dropped names are files in a scratch folder ("@/" stands for it); others are URLs as given.
void MainWindowTest::drop_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QStringList>("urls");
  QTest::addColumn<QString>("expected");  // the row's text afterwards
  QTest::newRow("file onto row 3") << 2 << QStringList{"@/曲子.txt"} << "@/曲子.txt";
  // A row takes one file: the second is dropped without a place, and the other rows keep their
  // text. The space in the folder's name shows that the URL is turned back into a plain path.
  QTest::newRow("first of two files onto row 16")
      << 15 << QStringList{"@/a b/one.txt", "@/two.txt"} << "@/a b/one.txt";
  QTest::newRow("web address is refused")
      << 6 << QStringList{"https://example.org/tune.txt"} << "old";
}

void MainWindowTest::drop() {
  QFETCH(int, row);
  QFETCH(QStringList, urls);
  QFETCH(QString, expected);
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a b")));
  QList<QUrl> dropped;
  for (QString url : urls) {
    if (!url.startsWith(QLatin1String("@/"))) {
      dropped << QUrl(url);
      continue;
    }
    // Replaces just the "@", so the slash after it stays. The path past the folder and that slash
    // is then the name WriteScore takes, such as "a b/one.txt".
    url.replace(0, 1, dir.path());
    QVERIFY(!uitest::WriteScore(dir, url.mid(dir.path().size() + 1), "1=C\n120\n1").isEmpty());
    dropped << QUrl::fromLocalFile(url);
  }
  expected.replace(QStringLiteral("@"), dir.path());
  uitest::Harness h;
  TFmMain& w = h.window;
  for (TMyEdit* edit : w.Edits) edit->setText(QStringLiteral("old"));
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));

  QMimeData mime;
  mime.setUrls(dropped);
  TMyEdit* edit = w.Edits[row];
  const QPoint at = edit->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  const bool accepted = enter.isAccepted();
  // The drop is sent only if the entering drag was accepted, as Qt does in a real drag; a refused
  // one must leave the row's old text.
  if (accepted) {
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &dropEvent);
  }

  QCOMPARE(accepted, expected != "old");
  for (int i = 0; i < 16; ++i) {
    QCOMPARE(w.Edits[i]->text(), i == row ? expected : QStringLiteral("old"));
  }
}

// Files dropped anywhere but on a row's box go to the first empty rows, in order.
void MainWindowTest::dropOnTheWindowFillsEmptyRows() {
  QTemporaryDir dir;
  const QString one = uitest::WriteScore(dir, QStringLiteral("一.txt"), "1=C\n120\n1");
  const QString two = uitest::WriteScore(dir, QStringLiteral("二.txt"), "1=C\n120\n2");
  uitest::Harness h;
  TFmMain& w = h.window;
  // With rows 1 and 3 taken, the two files have to go to rows 2 and 4. Any text makes a row taken:
  // neither of these names is a file written by the test.
  w.Edits[0]->setText(QStringLiteral("kept.txt"));
  w.Edits[2]->setText(QStringLiteral("kept too.txt"));
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  const auto dropOn = [&](QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    return uitest::Drop(target, mime);
  };

  // A refused address must not use up a row either, or the first file below would miss row 2.
  QVERIFY(!dropOn(&w, {QUrl("https://example.org/tune.txt")}));
  QVERIFY(dropOn(&w, {QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)}));
  QCOMPARE(w.Edits[0]->text(), QStringLiteral("kept.txt"));
  QCOMPARE(w.Edits[1]->text(), one);
  QCOMPARE(w.Edits[2]->text(), QStringLiteral("kept too.txt"));
  QCOMPARE(w.Edits[3]->text(), two);
  QCOMPARE(w.Edits[4]->text(), QString());
}

// tindral FILE...: row by row, "-" skips a row, names made absolute, the first sixteen only.
void MainWindowTest::openFiles_data() {
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QStringList>("rows");  // the rows' texts afterwards, from row 1
  QTest::addColumn<int>("leftOut");
  // Relative names are taken from the folder the program was started in.
  const QString here = QDir::currentPath();
  QTest::newRow("none") << QStringList{} << QStringList{} << 0;
  QTest::newRow("one, relative") << QStringList{"曲.txt"} << QStringList{here + "/曲.txt"} << 0;
  QTest::newRow("a row skipped")
      << QStringList{"-", "/m/b.txt", "-", "/m/d.txt"}
      << QStringList{"", "/m/b.txt", "", "/m/d.txt"} << 0;
  QStringList eighteen, sixteen;
  for (int i = 1; i <= 18; ++i) eighteen << QStringLiteral("/m/%1.txt").arg(i);
  for (int i = 1; i <= 16; ++i) sixteen << QStringLiteral("/m/%1.txt").arg(i);
  // The return value counts the names for which there was no row: 18 less 16 leaves 2.
  QTest::newRow("eighteen") << eighteen << sixteen << 2;
}

void MainWindowTest::openFiles() {
  QFETCH(QStringList, names);
  QFETCH(QStringList, rows);
  QFETCH(int, leftOut);
  uitest::Harness h;
  QCOMPARE(h.window.OpenFiles(names), leftOut);
  // Past the end of the list value() gives an empty string, so the rows that are not listed are
  // checked to be empty.
  for (int i = 0; i < 16; ++i) QCOMPARE(h.window.Edits[i]->text(), rows.value(i));
  QVERIFY(h.output.Messages().empty());  // nothing plays until Play
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
