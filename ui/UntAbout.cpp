#include "UntAbout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>

#include "TindralVersion.h"

QPointer<TFmAbout> FmAbout;

TFmAbout* HelpWindow(QWidget* mainWindow) {
  if (!FmAbout) FmAbout = new TFmAbout(mainWindow);
  return FmAbout;
}

namespace tindral {
namespace {

// A font as the window's design gives it: a family by name and a character height in pixels.
// Tahoma and 黑体 are missing on most Linux systems: Latin letters and punctuation then come
// from DejaVu Sans, which like Tahoma has narrow quotation marks (full-width ones would make
// lines of the example wrap), and Chinese from Noto Sans CJK.
QFont DesignFont(const QString& family, int pixelHeight) {
  QFont f;
  f.setFamilies({family, QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("sans-serif")});
  f.setPixelSize(pixelHeight);
  return f;
}

QFont Tahoma(int pixelHeight) { return DesignFont(QStringLiteral("Tahoma"), pixelHeight); }

// A text that ships in the resource file, without its final line break.
QString ResourceText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll());
  if (text.endsWith(u'\n')) text.chop(1);
  return text;
}

QFrame* RaisedPanel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setAutoFillBackground(true);  // Panel2 must hide Panel1 where it covers it
  panel->setGeometry(8, 8, 569, 337);
  return panel;
}

QLabel* FixedLabel(QWidget* parent, const QString& text, const QFont& font, const QRect& r) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  // Centred up and down: the fallback fonts' line boxes are taller than these labels.
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setGeometry(r);
  return label;
}

QTextEdit* Memo(QWidget* parent, const QString& text, const QFont& font, const QRect& r) {
  auto* memo = new QTextEdit(parent);
  memo->setAcceptRichText(false);
  memo->setFont(font);
  memo->setPlainText(text);
  memo->setGeometry(r);
  // Lines 1.3 characters apart, whatever the fallback fonts' own line gaps: Noto Sans CJK's
  // would leave the last usage line cut off. New lines typed later keep this spacing.
  QTextBlockFormat spacing;
  spacing.setLineHeight(std::round(font.pixelSize() * 1.3), QTextBlockFormat::FixedHeight);
  QTextCursor all(memo->document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(spacing);
  memo->document()->clearUndoRedoStacks();
  // A memo without scroll bars, where Tab moves on to the next control.
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setTabChangesFocus(true);
  memo->setFocusPolicy(Qt::StrongFocus);
  return memo;
}

QPushButton* Button(QWidget* parent, const QString& text, const QRect& r) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(r);
  button->setAutoDefault(true);  // Enter presses the button that has the focus
  return button;
}

}  // namespace
}  // namespace tindral

using namespace tindral;

TFmAbout::TFmAbout(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), mainWindow_(mainWindow) {
  setWindowTitle(QCoreApplication::translate("UntAbout", "帮助"));
  setFont(Tahoma(11));
  resize(585, 392);

  BtnClose = Button(this, QCoreApplication::translate("UntAbout", "我知道了"), {104, 351, 168, 33});
  Button1 = Button(this, QCoreApplication::translate("UntAbout", "查看示例"), {304, 351, 169, 33});

  Panel1 = RaisedPanel(this);
  Label1 = FixedLabel(Panel1, QCoreApplication::translate("UntAbout", "此程序用来帮你把简谱播放出来。"),
                      DesignFont(QStringLiteral("黑体"), 19), {24, 16, 300, 19});
  Label2 = FixedLabel(Panel1, QCoreApplication::translate("UntAbout", "用法用量："), Tahoma(13), {24, 47, 161, 16});
  // The version, as --version prints it, at the right end of Label1's line.
  LabelVersion = FixedLabel(Panel1, QStringLiteral("Tindral %1").arg(QLatin1String(kVersion)),
                            Tahoma(11), {380, 16, 165, 19});
  LabelVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Memo1 = Memo(Panel1, ResourceText(QCoreApplication::translate("UntAbout", ":/text/usage.txt", "the usage text of this language")), Tahoma(13),
               {24, 88, 537, 217});
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setFrameStyle(QFrame::NoFrame);
  Memo1->document()->setDocumentMargin(2);
  QPalette face = Memo1->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Window));
  Memo1->setPalette(face);

  Panel2 = RaisedPanel(this);
  Image1 = new QLabel(Panel2);
  Image1->setGeometry(9, 8, 211, 322);
  Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/example-notation.png")));
  Image1->setAccessibleName(QCoreApplication::translate("UntAbout", "简谱示例"));
  Label3 = new QLabel(QCoreApplication::translate("UntAbout", "对应的自定义简谱文件格式："), Panel2);
  Label3->setFont(Tahoma(13));
  Label3->move(240, 10);
  Label3->adjustSize();
  Memo2 = Memo(Panel2, ResourceText(QCoreApplication::translate("UntAbout", ":/text/example.txt", "the example of this language")), Tahoma(16),
               {240, 32, 321, 298});
  Panel2->hide();

  setTabOrder(BtnClose, Memo1);
  setTabOrder(Memo1, Button1);
  setTabOrder(Button1, Memo2);
  BtnClose->setFocus();

  connect(BtnClose, &QPushButton::clicked, this, &TFmAbout::BtnCloseClick);
  connect(Button1, &QPushButton::clicked, this, &TFmAbout::Button1Click);
}

bool TFmAbout::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(e);
}

void TFmAbout::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Opening the window makes it the active one, also where no window manager does that, so
  // that FormActivate takes the input away from the main window.
  activateWindow();
}

void TFmAbout::closeEvent(QCloseEvent* e) {
  FormClose();
  e->accept();  // only hides: the window lives as long as the program
}

void TFmAbout::FormActivate() {
  if (!mainWindow_) return;
  // Disabling the main window disables its child windows too, this one among them, and takes
  // the focus away; give both back.
  QWidget* focus = focusWidget();
  mainWindow_->setEnabled(false);
  setEnabled(true);
  if (focus) focus->setFocus();
}

void TFmAbout::FormClose() {
  if (mainWindow_) mainWindow_->setEnabled(true);
}

void TFmAbout::Button1Click() { Panel2->show(); }

void TFmAbout::BtnCloseClick() {
  close();
  Panel2->hide();
}
