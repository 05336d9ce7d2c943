// tindral-cli-media: every command of tindral-cli, those that draw (render) and sound (wav,
// audio) among them. tindral-cli runs it for those, so that its other commands start without
// loading Qt, the synthesizer and the audio file libraries.
#include "CliProgram.h"
#include "ConvertCommand.h"
#include "EventsCommand.h"
#include "ExportCommands.h"
#include "MusicXmlCommands.h"
#include "QtRuntimeDirectory.h"
#include "RenderCommand.h"

int main(int argc, char** argv) {
  using namespace tindral;
  SetQtRuntimeDirectory();  // before render makes its application object
  const std::unique_ptr<Subcommand> events = MakeEventsCommand(), midi = MakeMidiCommand(),
                                    wav = MakeWavCommand(), audio = MakeAudioCommand(),
                                    render = MakeRenderCommand(), check = MakeCheckCommand(),
                                    musicxml = MakeMusicXmlCommand(), import = MakeImportCommand(),
                                    convert = MakeConvertCommand();
  Subcommand* const commands[] = {events.get(), midi.get(),  wav.get(),      audio.get(),
                                  render.get(), check.get(), musicxml.get(), import.get(),
                                  convert.get()};
  return RunCliProgram(argc, argv, commands);
}
