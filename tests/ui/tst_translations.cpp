// The window's translations are complete: lupdate, run over the sources now, brings into a copy
// of each catalogue (English, Traditional Chinese) no text that it lacks and finds none it holds
// that the window no longer says; every translation is finished, the English ones hold no
// Chinese and the Traditional Chinese ones no Simplified Chinese.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "LanguageChecks.h"

namespace {

struct Message {
  QString context, source, translation, type;
};

// The messages of a Qt Linguist file.
QList<Message> ReadCatalogue(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<Message> messages;
  QXmlStreamReader xml(&file);
  QString context;
  while (xml.readNextStartElement() || !xml.atEnd()) {
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"name") {
      context = xml.readElementText();
    } else if (xml.name() == u"message") {
      Message m{context, {}, {}, {}};
      while (xml.readNextStartElement()) {
        if (xml.name() == u"source") {
          m.source = xml.readElementText();
        } else if (xml.name() == u"translation") {
          m.type = xml.attributes().value(QLatin1String("type")).toString();
          m.translation = xml.readElementText();
        } else {
          xml.skipCurrentElement();
        }
      }
      messages << m;
    }
  }
  return messages;
}

}  // namespace

class TranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void everyTextIsTranslated_data();
  void everyTextIsTranslated();

 private:
  QTemporaryDir dir_;
};

void TranslationsTest::everyTextIsTranslated_data() {
  QTest::addColumn<QString>("catalogue");
  QTest::addColumn<bool>("english");
  QTest::newRow("English") << QStringLiteral("tindral_en.ts") << true;
  QTest::newRow("Traditional Chinese") << QStringLiteral("tindral_zh_TW.ts") << false;
}

// lupdate brings what the sources say now into a copy of the catalogue: a text added to the
// window without its translation comes in unfinished, one no longer said stays as vanished.
void TranslationsTest::everyTextIsTranslated() {
  QFETCH(QString, catalogue);
  QFETCH(bool, english);
  const QString copy = dir_.filePath(catalogue);
  QFile::remove(copy);
  QVERIFY(QFile::copy(QStringLiteral(TINDRAL_SOURCE_DIR "/translations/") + catalogue, copy));
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
  QProcess lupdate;
  lupdate.start(QStringLiteral(TINDRAL_LUPDATE),
                {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-extensions"), QStringLiteral("cpp,h"),
                 QStringLiteral(TINDRAL_SOURCE_DIR "/ui"), QStringLiteral(TINDRAL_SOURCE_DIR "/playback/InstrumentNames.cpp"),
                 QStringLiteral("-ts"), copy});
  QVERIFY(lupdate.waitForFinished(60000));
  QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

  const QList<Message> messages = ReadCatalogue(copy);
  QVERIFY(messages.size() > 300);
  QStringList problems;
  for (const Message& m : messages) {
    const QString where = m.context + QStringLiteral(": ") + m.source;
    if (!m.type.isEmpty())
      problems << where + QStringLiteral(" [%1]").arg(m.type);  // unfinished, vanished, obsolete
    else if (m.translation.isEmpty())
      problems << where + QStringLiteral(" [empty]");
    else if (english ? uitest::HasChinese(m.translation) : uitest::HasSimplifiedOnly(m.translation))
      problems << where + QStringLiteral(" → ") + m.translation;
  }
  QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_translations.moc"
