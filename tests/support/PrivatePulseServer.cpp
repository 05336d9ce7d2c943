/*
 * Runs a PulseAudio daemon through shell commands that inherit this process's environment. The
 * constructor saves four variables, points them at a new temporary folder and then calls Start, so
 * the order matters: the daemon and pactl find each other through those variables. Two flags,
 * running_ and paused_, make repeated calls harmless, and Stop resumes a paused server before
 * ending it.
 */
#include "PrivatePulseServer.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tindral {
namespace {

// Copies the value, because a later setenv may invalidate the pointer from getenv. An unset
// variable stays distinct from an empty one, which RestoreEnv needs.
std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// True only when the command exits with status 0. The redirection binds to the last command of a
// list, which is why Installed puts its two lookups in braces.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Polls `ready` ten times a second for up to 10 s: the server starts in well under a second,
// on a busy machine in a few.
template <typename Ready>
bool WaitFor(Ready ready) {
  for (int i = 0; i < 100; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

bool PrivatePulseServer::Installed() { return Run("{ command -v pulseaudio && command -v pactl; }"); }

PrivatePulseServer::PrivatePulseServer()
    : oldRuntimeDir_(GetEnv("XDG_RUNTIME_DIR")),
      oldHome_(GetEnv("HOME")),
      oldServer_(GetEnv("PULSE_SERVER")),
      oldClientConfig_(GetEnv("PULSE_CLIENTCONFIG")) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tindral-pulse-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the folder's real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a private folder");
  folder_ = pattern;
  const std::string runtime = folder_ + "/run";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("HOME", folder_.c_str(), 1);
  unsetenv("PULSE_SERVER");
  // While the server is stopped, no client may start another in its place.
  std::ofstream(folder_ + "/client.conf") << "autospawn = no\n";
  setenv("PULSE_CLIENTCONFIG", (folder_ + "/client.conf").c_str(), 1);
  Start();
}

void PrivatePulseServer::Start() {
  if (running_) return;
  // It ends by itself 10 s after its last client left, should this process die before Stop.
  running_ = Run(
      "pulseaudio -n -D --exit-idle-time=10 --disallow-exit --log-level=error "
      "-L module-native-protocol-unix -L 'module-null-sink sink_name=testnull' "
      "-L module-always-sink");
  // The default sink can be set only once the server answers, hence the polling before it.
  if (!running_ || !WaitFor([] { return Run("pactl info"); }) ||
      !Run("pactl set-default-sink testnull")) {
    Stop();
    throw std::runtime_error("the private PulseAudio server did not start");
  }
}

PrivatePulseServer::~PrivatePulseServer() {
  // Must come before the variables are restored: the stop commands find the server through them.
  Stop();
  RestoreEnv("XDG_RUNTIME_DIR", oldRuntimeDir_);
  RestoreEnv("HOME", oldHome_);
  RestoreEnv("PULSE_SERVER", oldServer_);
  RestoreEnv("PULSE_CLIENTCONFIG", oldClientConfig_);
  // With an error code, remove_all reports a failure there instead of throwing from the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void PrivatePulseServer::Pause() {
  if (!running_ || paused_) return;
  paused_ = Run("kill -STOP \"$(cat \"$XDG_RUNTIME_DIR/pulse/pid\")\"");
  if (!paused_) throw std::runtime_error("cannot pause the private PulseAudio server");
}

void PrivatePulseServer::Continue() {
  if (!paused_) return;
  paused_ = false;
  Run("kill -CONT \"$(cat \"$XDG_RUNTIME_DIR/pulse/pid\")\"");
}

void PrivatePulseServer::Stop() {
  // A process held by SIGSTOP does not act on a request to end until it is continued.
  Continue();
  if (!running_) return;
  running_ = false;
  Run("pulseaudio -k");
  // The check succeeds while the daemon still runs, so its failure means the server has gone.
  WaitFor([] { return !Run("pulseaudio --check"); });
}

}  // namespace tindral
