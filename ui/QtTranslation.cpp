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
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* source, const char*, int) const override {
    if (!context || !source || std::strcmp(context, "QAbstractFileIconProvider") != 0) return {};
    static constexpr std::pair<const char*, const char16_t*> kTexts[] = {
        {"Folder", u"文件夹"},     {"File Folder", u"文件夹"}, {"Drive", u"驱动器"},
        {"File", u"文件"},         {"Shortcut", u"快捷方式"},  {"Alias", u"替身"},
        {"Unknown", u"未知"}};
    for (const auto& [english, chinese] : kTexts)
      if (std::strcmp(source, english) == 0) return QString::fromUtf16(chinese);
    return {};
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

bool LoadQtChineseTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  if (!QCoreApplication::installTranslator(translator)) return false;
  return QCoreApplication::installTranslator(new FileTypeTranslator(&app));
}

void UseChineseQtLocale() {
  const bool given = qEnvironmentVariableIsSet("LC_ALL");
  const QByteArray user = qgetenv("LC_ALL");
  qputenv("LC_ALL", "zh_CN.UTF-8");
  (void)QLocale::system();  // read now, and kept
  if (given)
    qputenv("LC_ALL", user);
  else
    qunsetenv("LC_ALL");
}

}  // namespace tindral
