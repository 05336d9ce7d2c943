// Qt's file dialog speaks Chinese as the window does, on any system locale (the tests run with
// none): a folder is 文件夹, sizes and dates are written the Chinese way. The program's start
// does the same before its QApplication, as this test's main does.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

#include "QtTranslation.h"

class QtChineseTest : public QObject {
  Q_OBJECT

 private slots:
  void fileDialogListsInChinese();
  void theCLibraryKeepsTheUsersLocale();
};

void QtChineseTest::fileDialogListsInChinese() {
  QVERIFY(tindral::LoadQtChineseTranslation(*QCoreApplication::instance()));
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  QFile file(dir.filePath(QStringLiteral("a.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(123, '1')) == 123);
  file.close();
  QFileDialog dialog(nullptr, QString(), dir.path());
  dialog.setViewMode(QFileDialog::Detail);
  dialog.show();
  auto* model = dialog.findChild<QFileSystemModel*>();
  QVERIFY(model);
  const auto shown = [&](const QString& name, int column) {
    return model->index(dir.filePath(name), column).data().toString();
  };
  QTRY_COMPARE(shown(QStringLiteral("sub"), 2), QStringLiteral("文件夹"));
  QTRY_COMPARE(shown(QStringLiteral("a.txt"), 1), QStringLiteral("123 字节"));
  const QString date = shown(QStringLiteral("a.txt"), 3);
  QVERIFY2(!date.isEmpty() && !date.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
           qPrintable(date));  // not "5 Jan 2027 03:11"
}

// What the C library says (strerror, number formats) is left as the environment sets it.
void QtChineseTest::theCLibraryKeepsTheUsersLocale() {
  QVERIFY(!qEnvironmentVariableIsSet("LC_ALL") || qgetenv("LC_ALL") != "zh_CN.UTF-8");
  QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)).startsWith("zh_CN"), false);
}

int main(int argc, char** argv) {
  tindral::UseChineseQtLocale();
  QApplication app(argc, argv);
  QtChineseTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_chinese.moc"
