#include <gtest/gtest.h>

#include "MidiMessage.h"
#include "RecordingOutput.h"

namespace {

struct Packing {
  const char* what;
  std::uint32_t packed;
  std::uint32_t expected;
};

class MidiMessagePacking : public testing::TestWithParam<Packing> {};

TEST_P(MidiMessagePacking, PutsStatusAndDataBytesInPlace) {
  EXPECT_EQ(GetParam().packed, GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MidiMessagePacking,
    testing::Values(Packing{"note on 0/60/127", tindral::midi::NoteOn(0, 60, 127), 0x007F3C90},
                    Packing{"note off 9/38/63", tindral::midi::NoteOff(9, 38, 63), 0x003F2689},
                    Packing{"program change 15/127", tindral::midi::ChangeProgram(15, 127), 0x00007FCF},
                    Packing{"note on velocity 0 stays a note on", tindral::midi::NoteOn(3, 64, 0), 0x00004093},
                    Packing{"note off 15/0/0", tindral::midi::NoteOff(15, 0, 0), 0x0000008F}));

// The count of sounding notes is what the player tests and the stress test rely on.
TEST(RecordingOutput, CountsNotesStillSounding) {
  tindral::RecordingOutput out;
  out.Send(tindral::midi::NoteOn(0, 60, 100));
  out.Send(tindral::midi::NoteOn(1, 60, 100));
  out.Send(tindral::midi::NoteOn(0, 62, 0));  // velocity 0: not sounding
  out.Send(tindral::midi::ChangeProgram(0, 5));
  EXPECT_EQ(out.SoundingNotes(), 2);
  out.Send(tindral::midi::NoteOff(0, 60, 0));
  out.Send(tindral::midi::NoteOff(0, 60, 0));  // a second note off does not go below nothing
  EXPECT_EQ(out.SoundingNotes(), 1);
  out.Send(tindral::midi::NoteOn(1, 60, 0));  // note on with velocity 0 ends the note
  EXPECT_EQ(out.SoundingNotes(), 0);
  EXPECT_EQ(out.Messages().size(), 7u);
  out.Clear();
  EXPECT_TRUE(out.Messages().empty());
}

}  // namespace
