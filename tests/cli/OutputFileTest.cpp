// Where exports write and what they read: a file is replaced whole (keeping its links, owner and
// permissions), anything else is written as it goes, an interrupted export leaves nothing
// behind, an export never overwrites its own score, and only regular files are read as scores.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "../score/TestScores.h"
#include "CliTestSupport.h"
#include "ExportCommands.h"
#include "OutputFile.h"
#include "WavExport.h"

using namespace clitest;

namespace {

const std::string kScore = "1=C\n120\n1 2 3\n";

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// What `midi` writes for kScore, to compare outputs of every kind with.
std::string ExpectedMidi(const ScratchDir& dir, const std::string& score) {
  const std::string reference = dir.File("reference.mid");
  EXPECT_EQ(RunCommand(tindral::MidiCommand, {"-o", reference, score}).status, 0);
  std::string bytes = ReadFile(reference);
  std::filesystem::remove(reference);
  return bytes;
}

// Runs tindral-cli with `args` (no shell), its standard output into `out`; returns its pid.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
  std::vector<char*> argv{const_cast<char*>(TINDRAL_CLI)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The signals the test sends act as they would from a terminal, even if this test runs
  // where they are ignored (a background job ignores SIGINT).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, TINDRAL_CLI, &actions, &attributes, argv.data(), environ), 0);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The size in bytes of the largest file that process `pid` holds open in `folder` (its
// output, named or not); -1 while it holds none.
off_t SizeOfFileOpenIn(pid_t pid, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  off_t largest = -1;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    struct stat st {};
    if (!error && target.string().starts_with(folder + "/") &&
        stat(entry.path().c_str(), &st) == 0)
      largest = std::max(largest, st.st_size);
  }
  return largest;
}

// The temporary files of unfinished exports in `dir`.
std::vector<std::string> Temporaries(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : dir.Entries())
    if (name.starts_with(".")) names.push_back(name);
  return names;
}

TEST(ExportOutput, ReplacesAFileKeepingItsLinksOwnerAndPermissions) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kScore);
  const std::string expected = ExpectedMidi(dir, score);
  const std::string real = dir.Write("real.mid", "earlier contents");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);  // nobody's file
  }
  ASSERT_EQ(symlink("real.mid", dir.File("link.mid").c_str()), 0);
  ASSERT_EQ(link(real.c_str(), dir.File("hard.mid").c_str()), 0);
  const ino_t inode = Stat(real).st_ino;

  const CommandResult r = RunCommand(tindral::MidiCommand, {"-o", dir.File("link.mid"), score});
  ASSERT_EQ(r.status, 0) << r.err;

  EXPECT_TRUE(S_ISLNK(Stat(dir.File("link.mid")).st_mode)) << "the link stays a link";
  EXPECT_EQ(ReadFile(real), expected);
  EXPECT_EQ(ReadFile(dir.File("hard.mid")), expected) << "every hard link sees the new file";
  const struct stat after = Stat(real);
  EXPECT_EQ(after.st_ino, inode);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
  }
  EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});

  // A file with one name is replaced by a new one, which keeps the permissions too.
  const std::string single = dir.Write("single.mid", "earlier contents");
  ASSERT_EQ(chmod(single.c_str(), 0600), 0);
  ASSERT_EQ(RunCommand(tindral::MidiCommand, {"-o", single, score}).status, 0);
  EXPECT_EQ(ReadFile(single), expected);
  EXPECT_EQ(Stat(single).st_mode & 07777, 0600u);

  // A new file gets what the umask gives any new file.
  const mode_t old = umask(022);
  const CommandResult fresh = RunCommand(tindral::MidiCommand, {"-o", dir.File("new.mid"), score});
  umask(old);
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(Stat(dir.File("new.mid")).st_mode & 07777, 0644u);
}

// Names up to the file system's 255 bytes work, however long the temporary file's would be.
TEST(ExportOutput, TakesNamesAsLongAsTheFileSystemAllows) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kScore);
  std::string chinese;
  for (int i = 0; i < 83; ++i) chinese += "曲";  // 249 bytes
  for (const std::string& name : {chinese + ".mid", std::string(251, 'a') + ".mid"}) {
    SCOPED_TRACE(name.size());
    dir.Write(name, "earlier contents");  // replacing an existing file takes a temporary one
    const CommandResult r = RunCommand(tindral::MidiCommand, {"-o", dir.File(name), score});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File(name)).substr(0, 4), "MThd");
  }
  EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

TEST(ExportOutput, WritesDevicesAndPipesAsTheyAre) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kScore);
  const std::string expected = ExpectedMidi(dir, score);

  // /dev/null swallows it and stays a device.
  const dev_t nullDevice = Stat("/dev/null").st_rdev;
  EXPECT_EQ(RunCommand(tindral::MidiCommand, {"-o", "/dev/null", score}).status, 0);
  EXPECT_TRUE(S_ISCHR(Stat("/dev/null").st_mode));
  EXPECT_EQ(Stat("/dev/null").st_rdev, nullDevice);

  // A full device is an error, not a success.
  const CommandResult full = RunCommand(tindral::MidiCommand, {"-o", "/dev/full", score});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("/dev/full: "), std::string::npos) << full.err;
  EXPECT_TRUE(S_ISCHR(Stat("/dev/full").st_mode));

  // A FIFO's reader gets the whole file.
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&fifo] { return ReadFile(fifo); });
  EXPECT_EQ(RunCommand(tindral::MidiCommand, {"-o", fifo, score}).status, 0);
  EXPECT_EQ(reader.get(), expected);
  EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));

  // Standard output, by "-" and by /dev/stdout, here a pipe into cat.
  for (const char* output : {"-", "/dev/stdout"}) {
    const std::string command = std::string(TINDRAL_CLI) + " midi -o " + output + " " + score +
                                " | cat > " + dir.File("piped.mid");
    ASSERT_EQ(std::system(command.c_str()), 0) << output;
    EXPECT_EQ(ReadFile(dir.File("piped.mid")), expected) << output;
  }
  EXPECT_TRUE(S_ISLNK(Stat("/dev/stdout").st_mode));
  EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

// Killed by a signal halfway through writing, an export leaves the target as it was and no
// temporary file: Ctrl-C, a plain kill, and the terminal closing.
TEST(ExportOutput, AnInterruptedExportLeavesNothingBehind) {
  ScratchDir dir;
  std::string melody = "1=C\n240\n";
  for (int i = 0; i < 3000; ++i) melody += "1 3 5 ";  // minutes of music: seconds of rendering
  const std::string score = dir.Write("long.txt", melody);
  const std::string out = dir.Write("out.wav", "earlier contents");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t pid = Spawn({"wav", "-o", out, score});
    // Until some audio is written: its output, open in the folder (the score is closed once
    // read), grows past the header. The deadline only keeps a broken export from hanging
    // the test; a loaded machine takes a second or two.
    const std::string folder = std::filesystem::canonical(dir.File(".")).string();
    const auto header = static_cast<off_t>(tindral::WavHeader(0).size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    off_t written = -1;
    while ((written = SizeOfFileOpenIn(pid, folder)) <= header &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(written, header) << "no audio written before the deadline";
    kill(pid, signal);
    const int status = Wait(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(ReadFile(out), "earlier contents");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"long.txt", "out.wav"}));
  }
}

// Where a file system has no unnamed files, the temporary file has a name; a signal removes it,
// and one left by a process killed outright is removed by the next export to the same target
// (but not one whose process still runs).
TEST(ExportOutput, NamedTemporaryFilesAreRemovedOnSignalsAndWhenStale) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kScore);
  const std::string out = dir.Write("out.mid", "earlier contents");
  using tindral::OutputFile;

  // `count` outputs at once (a render writes one a page, hundreds for a long score).
  const auto writeAndDie = [&out](int signal, int count = 1) {
    const pid_t pid = fork();
    if (pid == 0) {
      tindral::RemoveTemporaryFilesOnSignals();
      std::vector<std::unique_ptr<OutputFile>> files;
      for (int i = 0; i < count; ++i) {
        files.push_back(std::make_unique<OutputFile>(
            i == 0 ? out : out + "-" + std::to_string(i), OutputFile::Accepts::kAnything,
            OutputFile::Temporary::kNamed));
        files.back()->Write("unfinished");
      }
      raise(signal);
      _exit(0);
    }
    return Wait(pid);
  };

  for (const int count : {1, 40}) {
    SCOPED_TRACE(count);
    const int terminated = writeAndDie(SIGTERM, count);
    EXPECT_TRUE(WIFSIGNALED(terminated) && WTERMSIG(terminated) == SIGTERM);
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
  }

  const int killed = writeAndDie(SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL);
  ASSERT_EQ(Temporaries(dir).size(), 1u) << "SIGKILL cannot be caught";
  const std::string stale = Temporaries(dir)[0];
  EXPECT_TRUE(stale.starts_with(".tindral-")) << stale;

  OutputFile pending(out, OutputFile::Accepts::kAnything, OutputFile::Temporary::kNamed);  // this process's, still running
  ASSERT_EQ(RunCommand(tindral::MidiCommand, {"-o", out, score}).status, 0);
  EXPECT_EQ(ReadFile(out).substr(0, 4), "MThd");
  const std::vector<std::string> left = Temporaries(dir);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0], stale);
  EXPECT_EQ(ReadFile(dir.File("a.txt")), kScore);
}

// A file with several names is rewritten where it is; on a disk too full for the new bytes
// beside the old ones it is left as it was (it was cut short), with no temporary file left.
TEST(ExportOutput, AFullDiskLeavesAHardLinkedFileAsItWas) {
  const std::string old(100 << 10, 'o');  // 25 blocks of 4 KB
  const struct {
    const char* title;
    std::size_t bytes;  // written
    std::size_t free;   // blocks free before
    bool fits;
  } cases[] = {
      {"more than the disk holds beside the old bytes", 500 << 10, 150, false},
      {"less than the old bytes", 40 << 10, 15, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    SmallDisk disk(1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
    const std::string out = disk.File("out.mid"), other = disk.File("other.mid");
    std::ofstream(out, std::ios::binary) << old;
    ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
    ASSERT_TRUE(disk.LeaveFree(c.free));
    const std::string bytes(c.bytes, 'n');
    bool committed = false;
    try {
      tindral::OutputFile file(out);
      file.Write(bytes);
      file.Commit();
      committed = true;
    } catch (const tindral::ExportError& e) {
      EXPECT_NE(std::string(e.what()).find(out + ": " + std::strerror(ENOSPC)), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(committed, c.fits);
    for (const std::string& name : {out, other}) EXPECT_EQ(ReadFile(name), c.fits ? bytes : old) << name;
    EXPECT_EQ(Stat(out).st_nlink, 2u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(disk.File("")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "other.mid", "out.mid"}));
  }
}

// A file that the user may not write is refused, as a shell's > refuses it, and left as it
// is: one that no one may write (root too is refused it), and, for a user who is not root,
// another's file in a folder open to all, where a rename would have replaced it.
TEST(ExportOutput, RefusesAFileTheUserMayNotWrite) {
  ScratchDir dir;
  const std::string score = dir.Write("a.txt", kScore);
  const std::string readOnly = dir.Write("read-only.mid", "earlier contents");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  const CommandResult r = RunCommand(tindral::MidiCommand, {"-o", readOnly, score});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(readOnly + ": the file is read-only"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(readOnly), "earlier contents");
  EXPECT_EQ(Stat(readOnly).st_mode & 07777, 0444u);

  // Root's file, mode 0644, in a folder that everyone may write: as "nobody".
  if (geteuid() != 0) return;
  const std::string folder = dir.File("open");
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.File("").c_str(), 0755), 0);
  ASSERT_EQ(chmod(score.c_str(), 0644), 0);
  const std::string roots = folder + "/roots.mid";
  std::ofstream(roots) << "earlier contents";
  ASSERT_EQ(chmod(roots.c_str(), 0644), 0);
  tindral::test::ExpectZeroWithoutPrivilege([&] {
    const CommandResult refused = RunCommand(tindral::MidiCommand, {"-o", roots, score});
    if (refused.status != 1 || refused.err.find(roots + ": the file is read-only") == std::string::npos) {
      std::fprintf(stderr, "not refused: %d %s\n", refused.status, refused.err.c_str());
      return 1;
    }
    return ReadFile(roots) == "earlier contents" ? 0 : 1;
  });
}

// Saves that take files only (the window's) refuse a FIFO that nobody reads, a device and a
// socket at once, saying what the name is; nothing is written to any of them.
TEST(ExportOutput, FilesOnlyRefusesPipesDevicesAndSockets) {
  ScratchDir dir;
  const std::string fifo = dir.File("song.tindral");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketName = dir.File("socket.mid");
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketName.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  using Reason = tindral::OutputRefused::Reason;
  const struct {
    std::string name;
    Reason reason;
    const char* english;
    const char* chinese;
  } cases[] = {
      {fifo, Reason::kFifo, "is a named pipe (FIFO)", "是一个命名管道，不能保存到那里"},
      {"/dev/null", Reason::kDevice, "is a device", "是一个设备，不能保存到那里"},
      {socketName, Reason::kSocket, "is a socket", "是一个套接字，不能保存到那里"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto attempt = std::async(std::launch::async, [&c]() -> std::optional<tindral::OutputRefused> {
      try {
        tindral::OutputFile file(c.name, tindral::OutputFile::Accepts::kFileOnly);
        file.Write("bytes");
        file.Commit();
      } catch (const tindral::OutputRefused& e) {
        return e;
      }
      return std::nullopt;
    });
    if (attempt.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "still waiting after 20 s";
      if (c.reason == Reason::kFifo) close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // lets it go
    }
    const std::optional<tindral::OutputRefused> refused = attempt.get();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->Why(), c.reason);
    EXPECT_NE(std::string(refused->what()).find(c.name + ": " + c.english), std::string::npos)
        << refused->what();
    EXPECT_EQ(refused->Chinese(), "“" + c.name + "”" + c.chinese);
  }
  close(server);
  EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"socket.mid", "song.tindral"}));
}

// An output that is one of the scores, by whatever name, is refused before anything is read.
TEST(ExportOutput, RefusesToOverwriteAScore) {
  ScratchDir dir;
  const std::string melody = dir.Write("melody.txt", kScore);
  const std::string bass = dir.Write("bass.txt", kScore);
  ASSERT_EQ(symlink("melody.txt", dir.File("link.txt").c_str()), 0);
  ASSERT_EQ(link(melody.c_str(), dir.File("hard.txt").c_str()), 0);
  const std::vector<std::vector<std::string>> cases = {
      {"-o", melody, melody},
      {"-o", dir.File("link.txt"), bass, melody},
      {"-o", dir.File("hard.txt"), melody},
      {"-o", dir.File(".") + "/melody.txt", "-", melody},
      {"-o", dir.File("a.mid"), "-o", melody, bass},
  };
  for (auto command : {tindral::MidiCommand, tindral::WavCommand}) {
    for (const auto& args : cases) {
      const CommandResult r = RunCommand(command, args);
      EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
      EXPECT_NE(r.err.find("Usage: tindral-cli"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(ReadFile(melody), kScore);
  EXPECT_EQ(ReadFile(bass), kScore);
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.mid")));
}

// Every command opens scores as the window does: a FIFO or a device is no score, and none of
// them may hang or read forever.
TEST(ScoreInput, OnlyRegularFilesAreScores) {
  ScratchDir dir;
  const std::string fifo = dir.File("fifo.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.txt"));
  for (const std::string& input : {fifo, std::string("/dev/zero"), std::string("/dev/urandom"),
                                   dir.File("folder.txt")}) {
    const std::vector<std::pair<CommandFunction, std::vector<std::string>>> commands = {
        {tindral::MidiCommand, {"-o", dir.File("out.mid"), input}},
        {tindral::WavCommand, {"-o", dir.File("out.wav"), input}},
        {tindral::CheckCommand, {input}},
    };
    for (const auto& [command, args] : commands) {
      const CommandResult r = RunCommand(command, args);
      EXPECT_EQ(r.status, 1) << input;
      EXPECT_NE(r.err.find(input + ": "), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fifo.txt", "folder.txt"}));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A score too big for the memory there is ends with a message naming the file, not an abort:
// once while it is read, once while its export is made. The limit is on the address space.
// (The MIDI file itself is written as it is made; the metronome's clicks are still held.)
TEST(ScoreInput, RunningOutOfMemoryIsAnErrorNamingTheFile) {
  ScratchDir dir;
  const std::string score = dir.Write("big.txt", "1=C\n120\n" + std::string(40'000'000, '1'));
  const std::string out = dir.File("big.mid");
  const struct {
    rlim_t bytes;
    std::string message;
  } cases[] = {
      {200u << 20, score + ": Cannot allocate memory"},  // the events do not fit
      {1u << 30, out + ": not enough memory to export"},  // the events fit, the clicks not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit limit{c.bytes, c.bytes};
      setrlimit(RLIMIT_AS, &limit);
      const int fd = open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, STDERR_FILENO);
      execl(TINDRAL_CLI, TINDRAL_CLI, "midi", "--metronome", "-o", out.c_str(), score.c_str(), nullptr);
      _exit(127);
    }
    const int status = Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(ReadFile(dir.File("stderr")).find(c.message), std::string::npos)
        << ReadFile(dir.File("stderr"));
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// `check` and `midi` of a long score hold little more than its events (8 bytes each) and its
// text: not the score as written (80 bytes an event), its messages or the file's bytes.
// 10 million events in 400 MB of address space, where each once needed 0.7 GB or more.
TEST(ScoreInput, CheckAndMidiOfALongScoreHoldLittleMoreThanItsEvents) {
  ScratchDir dir;
  const std::string score = dir.Write("long.txt", "1=C\n120\n" + std::string(10'000'000, '1'));
  const std::string out = dir.File("long.mid");
  const std::vector<std::vector<std::string>> commands = {{"check", score},
                                                          {"midi", "-o", out, score}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front());
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit limit{400u << 20, 400u << 20};
      setrlimit(RLIMIT_AS, &limit);
      const int fd = open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, STDERR_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      std::vector<char*> argv{const_cast<char*>(TINDRAL_CLI)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(TINDRAL_CLI, argv.data());
      _exit(127);
    }
    const int status = Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFile(dir.File("stderr"));
  }
  // Three messages an event (its program, note on, note off) of 12 bytes in all, and the
  // header, tempo track and track name around them.
  EXPECT_GT(std::filesystem::file_size(out), 10'000'000u * 12);
}
#endif

}  // namespace
