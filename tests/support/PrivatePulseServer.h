#pragma once

#include <optional>
#include <string>

namespace tindral {

// A PulseAudio server of this process's own, whatever else runs on the machine: its only
// output is a null sink, "testnull" (the default sink), whose monitor source
// "testnull.monitor" gives back what was played. For tests and benchmarks of the sound
// server's path on machines with no sound card.
//
// Points XDG_RUNTIME_DIR and HOME at a new private folder and unsets PULSE_SERVER, so that
// every client of this process (libpulse, pactl) finds this server, and gives them a client
// configuration that starts no server of its own (autospawn): make it before any thread
// starts. The destructor stops the server, removes the folder and puts the environment back.
class PrivatePulseServer {
 public:
  // Whether pulseaudio and pactl are installed.
  static bool Installed();

  // Starts the server and waits until it answers. Throws std::runtime_error when it does not.
  PrivatePulseServer();
  ~PrivatePulseServer();
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  // Stops the server now (pulseaudio -k) and waits until it has gone; its clients see their
  // connection close.
  void Stop();
  // Starts it again after Stop, as the constructor does (a server restarted under its
  // clients). Throws std::runtime_error when it does not answer.
  void Start();

  // SIGSTOP and SIGCONT to the server: it keeps its clients connected and answers none of
  // them while paused. The destructor lets a paused server go on before it stops it.
  void Pause();
  void Continue();

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::optional<std::string> oldRuntimeDir_, oldHome_, oldServer_, oldClientConfig_;
  bool running_ = false;
  bool paused_ = false;
};

}  // namespace tindral
