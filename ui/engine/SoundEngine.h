#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MidiOutput.h"
#include "OutputChoice.h"
#include "RowsExport.h"
#include "RowsPrint.h"
#include "ScoreImport.h"

namespace tindral {

// What the window needs of the libraries that make sound and files: the MIDI output
// (FluidSynth, PulseAudio, JACK, ALSA, RtMidi), the exports (libsndfile, Qt SVG, ...), the
// MusicXML import (libxml2, libzip) and printing (Qt's print support). The program `tindral` loads them with their first use from
// its module tindral-engine.so, on the thread that uses them (the output's opener, an export's
// thread), so that its start does not wait for some fifty libraries to be mapped and linked.
// Tests and benchmarks that link the window link them in.
struct SoundEngine {
  std::unique_ptr<MidiOutput> (*openMidiOutput)(const OutputChoice& choice);  // OpenMidiOutput
  std::vector<SystemMidiPort> (*systemMidiPorts)();                         // SystemMidiPorts
  std::string (*defaultSoundFont)();  // BuiltInSynth::FindSoundFont
  void (*exportRowsAs)(ExportKind kind, RowSet rows, const std::string& path,
                       const Practice& practice, std::optional<double> loudness,
                       ExportProgress& progress);  // ExportRowsAs
  ImportResult (*importScore)(const std::string& score, const std::string& dir, bool force,
                              CheckLanguage language);  // ImportScoreAsJianpuLy
  QString (*printRows)(const RowSet& rows, int transpose, QWidget* parent, bool preview,
                       const PrinterChooser& choose);  // PrintRows
};

// The window's engine: linked in, or (in `tindral`) loaded at the first call, which then takes
// some milliseconds. Any thread; the loading happens once.
const SoundEngine& Engine();

// The engine made of the libraries linked with the caller: what Engine() is in tests, and
// what the module hands to `tindral`.
const SoundEngine& LinkedEngine();

}  // namespace tindral
