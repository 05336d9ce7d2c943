#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace tindral {

namespace {

// The file types of Qt's file dialog (QAbstractFileIconProvider::type), which Qt 6's catalogue
// does not hold yet: without them a folder is listed as "Folder". Installed after Qt's own, so
// asked first; everything else it leaves to that one.
class FileTypeTranslator : public QTranslator {
 public:
  FileTypeTranslator(bool traditional, QObject* parent)
      : QTranslator(parent), traditional_(traditional) {}

  QString translate(const char* context, const char* source, const char*, int) const override {
    if (!context || !source || std::strcmp(context, "QAbstractFileIconProvider") != 0) return {};
    struct Text {
      const char* english;
      const char16_t* simplified;
      const char16_t* traditional;
    };
    static constexpr Text kTexts[] = {
        {"Folder", u"文件夹", u"資料夾"}, {"File Folder", u"文件夹", u"資料夾"},
        {"Drive", u"驱动器", u"磁碟機"},  {"File", u"文件", u"檔案"},
        {"Shortcut", u"快捷方式", u"捷徑"}, {"Alias", u"替身", u"替身"},
        {"Unknown", u"未知", u"未知"}};
    for (const Text& text : kTexts)
      if (std::strcmp(source, text.english) == 0)
        return QString::fromUtf16(traditional_ ? text.traditional : text.simplified);
    return {};
  }
  bool isEmpty() const override { return false; }

 private:
  bool traditional_;
};

}  // namespace

bool LoadQtChineseTranslation(QCoreApplication& app) {
  return LoadQtTranslation(app, QStringLiteral("zh_CN"));
}

bool LoadQtTranslation(QCoreApplication& app, const QString& language) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_") + language,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  if (!QCoreApplication::installTranslator(translator)) return false;
  return QCoreApplication::installTranslator(
      new FileTypeTranslator(language == QStringLiteral("zh_TW"), &app));
}

void UseChineseQtLocale() { UseQtLocale("zh_CN.UTF-8"); }

void UseQtLocale(const char* name) {
  const bool given = qEnvironmentVariableIsSet("LC_ALL");
  const QByteArray user = qgetenv("LC_ALL");
  qputenv("LC_ALL", name);
  (void)QLocale::system();  // read now, and kept
  if (given)
    qputenv("LC_ALL", user);
  else
    qunsetenv("LC_ALL");
}

}  // namespace tindral
