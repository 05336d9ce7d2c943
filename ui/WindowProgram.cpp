#include "WindowProgram.h"

#include <CLI/CLI.hpp>
#include <fontconfig/fontconfig.h>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QStringList>
#include <QStyleFactory>
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AppStyle.h"
#include "QtRuntimeDirectory.h"
#include "QtTranslation.h"
#include "QuietAudioLibraries.h"
#include "SongFile.h"
#include "TindralVersion.h"
#include "UiLanguage.h"
#include "UntMain.h"

namespace tindral {
namespace {

// `tindral --help` and `tindral --version`, answered before any window exists, so they work
// without a display. Returns the exit status when the program is done, -1 to go on. The score
// files themselves are read from QApplication::arguments(), which leaves out Qt's own options
// (-platform NAME, -style NAME, ...); they pass through here as extras.
int AnswerCommandLine(int argc, char** argv) {
  CLI::App line("Plays and shows scores in numbered notation, up to 16 rows at once.", "tindral");
  line.set_help_flag("-h,--help", "show this help");
  bool version = false;
  line.add_flag("--version", version, "print the program's name and version");
  std::vector<std::string> files;
  line.add_option("FILE", files,
                  "one score file per row, in row order (row 10 is the percussion row); - leaves "
                  "a row empty; at most 16 rows. Or one song file (NAME.tindral) alone: its rows "
                  "with their instruments and volumes")
      ->type_name("");
  line.allow_extras();
  line.footer("Qt's own options, such as -platform NAME, are also understood; any other option is "
              "an error. -- ends the options: what follows are score files, even names that "
              "start with -.");
  try {
    line.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(line.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError&) {
    return -1;  // what the window makes of it, as before
  }
  if (!version) return -1;
  std::printf("tindral %s\n", tindral::kVersion);
  return 0;
}

// The score files among what Qt left of the command line (its own options taken out): every
// word but those that start with "-" ("-" alone is an empty row), which are options that
// neither Qt nor Tindral knows; after "--", every word. Prints the usage error and returns
// false on such an option.
bool ScoreFileArguments(int argc, char** argv, std::vector<std::string>& files) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (options && word == "--") {
      options = false;
    } else if (options && word.size() > 1 && word[0] == '-') {
      std::fprintf(stderr, "tindral: unknown option '%s'\nTry 'tindral --help'.\n", word.c_str());
      return false;
    } else {
      files.push_back(word);
    }
  }
  return true;
}

// The window icon, read as the PNG it is. Left to guess, an image reader loads every image
// format plugin Qt has (GIF, JPEG, SVG, ...) to ask each whether it reads the file: a few
// milliseconds of a start that has not drawn its window yet.
QIcon WindowIcon() {
  QImageReader reader(QStringLiteral(":/icons/tindral-32.png"), "png");
  reader.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

int RunWindowProgram(int argc, char** argv, const std::function<void(TFmMain&)>& beforeShow) {
  if (const int status = AnswerCommandLine(argc, argv); status >= 0) return status;
  // Sets the environment, before any thread starts; the engine quiets the libraries' messages
  // as it loads them (SoundEngine.h).
  QuietAudioEnvironment();
  SetQtRuntimeDirectory();
  // fontconfig reads its configuration and font caches (several milliseconds) on a thread of
  // its own while Qt connects to the display; the window's first font waits for it below.
  // The language chosen in 语言 (Simplified Chinese unless another was chosen), for Qt's
  // locale now and the translations once the application exists.
  const UiLanguage language = ChosenLanguage();
  UseQtLocaleOf(language);
  std::jthread fontconfig([] { FcInit(); });
  QApplication app(argc, argv);
  // Qt's own style (or the one given with -style), with the start's shortcuts (AppStyle.h).
  QApplication::setStyle(new AppStyle(QStyleFactory::create(QApplication::style()->name())));
  QApplication::setApplicationName(QStringLiteral("Tindral"));
  QApplication::setWindowIcon(WindowIcon());
  // Lets desktops match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tindral.Tindral"));
  InstallTranslations(app, language);

  fontconfig.join();  // one configuration: Qt would load its own while this one loads
  // tindral FILE...: the rows in order, as the file manager or the command line gives them.
  // QApplication has taken its own options out of argv; the names stay the file system's
  // bytes (QApplication::arguments() would decode them, and lose what is not UTF-8).
  std::vector<std::string> files;
  if (!ScoreFileArguments(argc, argv, files)) return 2;
  TFmMain mainWindow;
  mainWindow.RememberBetweenStarts();
  const auto isSong = [](const std::string& file) { return IsSongFileName(file); };
  if (std::any_of(files.begin(), files.end(), isSong)) {
    // tindral SONG.tindral: the song's rows, instruments and volumes.
    if (files.size() != 1) {
      std::fprintf(stderr, "tindral: a song file fills every row: give it as the only file\n");
      return 2;
    }
    mainWindow.OpenSongFile(files.front());
  } else if (const int leftOut = mainWindow.OpenFiles(files); leftOut > 0) {
    std::fprintf(stderr, "tindral: only 16 rows: the last %d file%s left out\n", leftOut,
                 leftOut == 1 ? " is" : "s are");
  }
  if (beforeShow) beforeShow(mainWindow);
  mainWindow.show();
  return app.exec();
}

}  // namespace tindral
