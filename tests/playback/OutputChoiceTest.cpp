// What 设置 chooses for the output: the default SoundFont (Debian's alternative first), the
// built-in synthesizer's buffer, and the chosen SoundFont being the one the output loads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuiltInSynth.h"
#include "OpenMidiOutput.h"
#include "QuietAudioLibraries.h"

namespace {

namespace fs = std::filesystem;
using tindral::BuiltInSynth;

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string name = (fs::temp_directory_path() / "tindral-fonts-XXXXXX").string();
    if (mkdtemp(name.data())) path_ = name;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Which SoundFont is the default, by what a folder holds. "default-GM.sf2 -> X" is a link, as
// Debian's alternatives make it; "-> missing" one whose target was removed.
struct FolderCase {
  const char* what;
  std::vector<const char*> files;  // plain files
  const char* linkTo;              // default-GM.sf2's target, nullptr for no link
  const char* expected;            // file name, "" for none
};

const FolderCase kFolderCases[] = {
    {"the administrator's alternative counts", {"FluidR3_GM.sf2", "TimGM6mb.sf2"}, "TimGM6mb.sf2", "default-GM.sf2"},
    {"an alternative that is a plain file", {"default-GM.sf2", "FluidR3_GM.sf2"}, nullptr, "default-GM.sf2"},
    {"no alternative: FluidR3 first", {"FluidR3_GM.sf2", "TimGM6mb.sf2"}, nullptr, "FluidR3_GM.sf2"},
    {"no alternative: TimGM6mb", {"TimGM6mb.sf2"}, nullptr, "TimGM6mb.sf2"},
    {"a dangling alternative is passed over", {"TimGM6mb.sf2"}, "missing.sf2", "TimGM6mb.sf2"},
    {"none", {}, nullptr, ""},
};

TEST(DefaultSoundFont, FollowsDebiansAlternativeThenFallsBack) {
  for (const FolderCase& c : kFolderCases) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const char* file : c.files) std::ofstream(folder.Path() / file) << "RIFF";
    if (c.linkTo) fs::create_symlink(folder.Path() / c.linkTo, folder.Path() / "default-GM.sf2");
    const std::string found = BuiltInSynth::FindSoundFont({folder.Path().string()});
    EXPECT_EQ(found.empty() ? "" : fs::path(found).filename().string(), c.expected) << c.what;
  }
}

TEST(DefaultSoundFont, AFolderEarlierInTheListWins) {
  TemporaryFolder first, second;
  std::ofstream(first.Path() / "TimGM6mb.sf2") << "RIFF";
  std::ofstream(second.Path() / "default-GM.sf2") << "RIFF";
  EXPECT_EQ(BuiltInSynth::FindSoundFont({first.Path().string(), second.Path().string()}),
            (first.Path() / "TimGM6mb.sf2").string());
}

// Latency in ms -> the buffer in frames at 44.1 kHz: whole periods of 64 frames up to 64 of
// them, 16 longer periods beyond; held to 3-500 ms; 0 (or less) is FluidSynth's default.
TEST(SynthBuffer, LatencyBecomesWholePeriods) {
  const struct {
    int latencyMs, frames;
  } cases[] = {{0, 1024}, {-5, 1024}, {23, 1024}, {1, 128}, {3, 128}, {10, 448},
               {93, 4096}, {100, 4416}, {500, 22048}, {2000, 22048}};
  for (const auto& c : cases)
    EXPECT_EQ(BuiltInSynth::BufferFramesFor(c.latencyMs), c.frames) << c.latencyMs << " ms";
}

class ChosenSoundFont : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_regular_file(kTimGM6mb) || BuiltInSynth::FindSoundFont().empty())
      GTEST_SKIP() << "TimGM6mb and a default SoundFont are needed";
    tindral::QuietAudioLibraries();
  }
  static constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
};

TEST_F(ChosenSoundFont, TheSynthesizerTakesTheChosenBuffer) {
  for (const int ms : {0, 10, 200}) {
    const BuiltInSynth synth(kTimGM6mb, BuiltInSynth::Audio::kNone, BuiltInSynth::BufferFramesFor(ms));
    EXPECT_EQ(synth.BufferFrames(), BuiltInSynth::BufferFramesFor(ms)) << ms << " ms";
  }
}

// Whichever audio output opens here (none: the synthesizer waits for a sound server), the
// output plays the chosen SoundFont; one that cannot be loaded gives way to the default.
TEST_F(ChosenSoundFont, IsTheOneTheOutputLoads) {
  const TemporaryFolder folder;
  const std::string notAFont = (folder.Path() / "broken.sf2").string();
  std::ofstream(notAFont) << "not a SoundFont";
  const struct {
    std::string chosen, loaded;
  } cases[] = {
      {kTimGM6mb, kTimGM6mb},
      {"", BuiltInSynth::FindSoundFont()},
      {notAFont, BuiltInSynth::FindSoundFont()},
      {(folder.Path() / "missing.sf2").string(), BuiltInSynth::FindSoundFont()},
  };
  for (const auto& c : cases) {
    tindral::OutputChoice choice;
    choice.soundFont = c.chosen;
    const auto out = tindral::OpenMidiOutput(choice);
    if (!out->Port().name.empty()) GTEST_SKIP() << "a system MIDI port plays here: " << out->Name();
    EXPECT_EQ(out->SoundFont(), c.loaded) << "chosen: " << c.chosen << "; " << out->Name();
  }
}

}  // namespace
