// ExportRowsAs, alone in its file: it is what links the export libraries (libsndfile, the
// synthesizer, Qt SVG, libxml2, ...), which the program loads only at its first export.
#include "RowsExport.h"

#include "AudioExport.h"
#include "DrawRows.h"
#include "Export.h"
#include "ExportError.h"
#include "ExportSettings.h"
#include "MusicXmlExport.h"
#include "OutputFile.h"

namespace tindral {

void ExportRowsAs(ExportKind kind, RowSet rows, const std::string& path, const Practice& practice,
                  std::optional<double> loudness, ExportProgress& progress) {
  ExportSettings settings;
  settings.output = path;
  settings.accepts = OutputFile::Accepts::kFileOnly;  // never waits on a pipe
  // MusicXML is drawn from what is written, the practice given to it; the others take the
  // readings as they play.
  if (kind != ExportKind::MusicXml)
    for (Row& row : rows) row.Practise(practice);
  switch (kind) {
    case ExportKind::Midi: ExportMidi(rows, settings, &progress); return;
    case ExportKind::Audio: {
      AudioSettings audio;
      const auto format = AudioFormatOfPath(path);
      if (!format) throw ExportError(path + ": not a kind of audio file Tindral writes");
      audio.format = *format;
      audio.loudnessLufs = loudness;
      ExportAudio(rows, settings, audio, &progress);
      return;
    }
    case ExportKind::Pdf:
    case ExportKind::Svg:
    case ExportKind::Png:
      DrawRows(rows, path, &progress, practice.transpose, false, OutputFile::Accepts::kFileOnly);
      return;
    case ExportKind::MusicXml: {
      ReportProgress(&progress, 0);
      const MusicXmlDocument document = EngraveMusicXml(rows, practice);
      ReportProgress(&progress, 0.9);
      OutputFile file(path, OutputFile::Accepts::kFileOnly);
      file.Write(document.text);
      file.Commit();
      progress.Report(1);
      return;
    }
  }
}

}  // namespace tindral
