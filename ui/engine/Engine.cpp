// Engine(), the one way the window reaches its engine (SoundEngine.h). This file is built
// twice: into tindral_engine_loader for `tindral` and its start-up benchmark, where
// TINDRAL_ENGINE_FROM_BINDIR names the module's place and Engine() loads tindral-engine.so at
// the first call, and into tindral_engine_linked for tests and benchmarks, where Engine() is
// the engine linked with them (LinkedEngine).
#include "SoundEngine.h"

#include <QCoreApplication>

#ifdef TINDRAL_ENGINE_FROM_BINDIR
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "ExportError.h"
#include "NullOutput.h"
#include "ProgramFolder.h"
#endif

namespace tindral {

#ifdef TINDRAL_ENGINE_FROM_BINDIR
namespace {

constexpr char kModule[] = "tindral-engine.so";

// Beside the program (the build, the benchmark), else where it is installed relative to it.
const SoundEngine* LoadModule(std::string& why) {
  const std::string folder = ProgramFolder();
  for (const std::string& path : {folder + kModule, folder + TINDRAL_ENGINE_FROM_BINDIR}) {
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);  // never closed
    if (!module) {
      why = dlerror();
      continue;
    }
    using EntryPoint = const SoundEngine* (*)();
    if (auto entry = reinterpret_cast<EntryPoint>(dlsym(module, "tindral_sound_engine")))
      return entry();
    why = dlerror();
  }
  return nullptr;
}

// Without its module the program still shows its window and reads its scores: silent, and
// every export or import says why.
std::string& MissingModule() {
  static std::string why;
  return why;
}

std::unique_ptr<MidiOutput> NoOutput(const OutputChoice&) { return std::make_unique<NullOutput>(); }
std::vector<SystemMidiPort> NoPorts() { return {}; }
std::string NoSoundFont() { return {}; }

[[noreturn]] void ThrowMissingModule() {
  throw ExportError(std::string("cannot load ") + kModule + ": " + MissingModule());
}

void NoExport(ExportKind, RowSet, const std::string&, const Practice&, std::optional<double>,
              ExportProgress&) {
  ThrowMissingModule();
}

ImportResult NoImport(const std::string&, const std::string&, bool, CheckLanguage) {
  ThrowMissingModule();
}

QString NoPrint(const RowSet&, int, QWidget*, bool, const PrinterChooser&) {
  return QCoreApplication::translate("Engine", "无法打印：") + QString::fromStdString(std::string("cannot load ") + kModule + ": " +
                                                            MissingModule());
}

// The module's engine, or without it one that plays nothing and says why it cannot export.
SoundEngine LoadedEngine() {
  if (const SoundEngine* loaded = LoadModule(MissingModule())) return *loaded;
  std::fprintf(stderr, "tindral: cannot load %s (beside tindral or in %s): %s\n", kModule,
               TINDRAL_ENGINE_FROM_BINDIR, MissingModule().c_str());
  return SoundEngine{&NoOutput, &NoPorts, &NoSoundFont, &NoExport, &NoImport, &NoPrint};
}

}  // namespace
#endif

const SoundEngine& Engine() {
#ifdef TINDRAL_ENGINE_FROM_BINDIR
  static const SoundEngine engine = LoadedEngine();
  return engine;
#else
  return LinkedEngine();
#endif
}

}  // namespace tindral
