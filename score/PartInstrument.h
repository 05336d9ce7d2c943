#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tindral {

// The General MIDI program (0-127) that a part's instrument= name picks, or none for a name
// Tindral does not know (the row then keeps its own choice). It knows:
// - the names LilyPond's midiInstrument takes, one for each program ("acoustic grand",
//   "choir aahs", "lead 8 (bass+lead)" ...);
// - the usual names of instruments and voices in English and Chinese: Flute/长笛, Piano/钢琴,
//   Violin/小提琴, Cello/大提琴, Guitar/吉他 (nylon strings), Organ/风琴 (church organ),
//   Trumpet/小号, Clarinet/单簧管, Oboe/双簧管, Saxophone/萨克斯 (alto sax) ...; the voices
//   Soprano/女高音, Alto/女低音, Tenor/男高音, Bass/男低音 and Choir/合唱 sing choir aahs (52),
//   Voice/人声 voice oohs (53); Erhu/二胡, which General MIDI lacks, plays the fiddle (110), the
//   nearest bowed sound; guzheng/古筝 the koto, yangqin/扬琴 the dulcimer, suona/唢呐 the shanai.
// Letters match in any case; surrounding spaces are left out, and "-", "_" and runs of spaces
// count as one space ("double-bass" is "Double Bass"). A part number after the name ("Violin 2",
// "Flute II", "女高音1") is left out when the name alone is known.
std::optional<std::uint8_t> PartInstrumentProgram(std::string_view name);

// The same, and failing that a name equal to one of `programNames` (UTF-8, indexed by program,
// such as the instrument list's names) is that program.
std::optional<std::uint8_t> PartInstrumentProgram(std::string_view name, std::span<const char* const> programNames);

}  // namespace tindral
