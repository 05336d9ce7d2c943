// ExportRowsAs, alone in its file: it is what links the export libraries (libsndfile, the
// synthesizer, Qt SVG, libxml2, ...), which the program loads only at its first export.
#include "AudioExport.h"
#include "Export.h"
#include "ExportError.h"
#include "MusicXmlExport.h"
#include "OutputFile.h"
#include "RenderCommand.h"
#include "WindowExport.h"

namespace tindral {

void ExportRowsAs(ExportKind kind, tindral::RowSet rows, const std::string& path,
                  const tindral::Practice& practice, std::optional<double> loudness,
                  tindral::ExportProgress& progress) {
  tindral::ExportOptions options;
  options.output = path;
  options.accepts = tindral::OutputFile::Accepts::kFileOnly;  // never waits on a pipe
  // MusicXML is drawn from what is written, the practice given to it; the others take the
  // readings as they play.
  if (kind != ExportKind::MusicXml)
    for (tindral::Row& row : rows) row.Practise(practice);
  switch (kind) {
    case ExportKind::Midi: tindral::ExportMidi(rows, options, &progress); return;
    case ExportKind::Audio: {
      tindral::AudioSettings settings;
      const auto format = tindral::AudioFormatOfPath(path);
      if (!format) throw tindral::ExportError(path + ": not a kind of audio file Tindral writes");
      settings.format = *format;
      settings.loudnessLufs = loudness;
      tindral::ExportAudio(rows, options, settings, &progress);
      return;
    }
    case ExportKind::Pdf:
    case ExportKind::Svg:
    case ExportKind::Png: tindral::DrawRows(rows, path, &progress, practice.transpose, false,
                                      tindral::OutputFile::Accepts::kFileOnly);
      return;
    case ExportKind::MusicXml: {
      tindral::ReportProgress(&progress, 0);
      const tindral::MusicXmlDocument document = tindral::EngraveMusicXml(rows, practice);
      tindral::ReportProgress(&progress, 0.9);
      tindral::OutputFile file(path, tindral::OutputFile::Accepts::kFileOnly);
      file.Write(document.text);
      file.Commit();
      progress.Report(1);
      return;
    }
  }
}

}  // namespace tindral
