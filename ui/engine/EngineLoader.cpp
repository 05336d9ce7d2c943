// Engine() for `tindral` (and its start-up benchmark): loads tindral-engine.so at the first
// call.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ExportError.h"
#include "NullOutput.h"
#include "SoundEngine.h"

namespace tindral {
namespace {

constexpr char kModule[] = "tindral-engine.so";

// Beside the program (the build, the benchmark), else where it is installed relative to it.
const SoundEngine* LoadModule(std::string& why) {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : "";
  folder.erase(folder.rfind('/') + 1);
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

std::unique_ptr<MidiOutput> NoOutput() { return std::make_unique<NullOutput>(); }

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

}  // namespace

const SoundEngine& Engine() {
  static const SoundEngine engine = [] {
    if (const SoundEngine* loaded = LoadModule(MissingModule())) return *loaded;
    std::fprintf(stderr, "tindral: cannot load %s (beside tindral or in %s): %s\n", kModule,
                 TINDRAL_ENGINE_FROM_BINDIR, MissingModule().c_str());
    return SoundEngine{&NoOutput, &NoExport, &NoImport};
  }();
  return engine;
}

}  // namespace tindral
