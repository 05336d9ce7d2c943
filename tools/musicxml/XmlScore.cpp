/*
 * Turns MusicXML bytes, plain or zipped, into an XmlScore whose times are counted in quarter notes
 * from the start of the score. ReadMusicXml loads a file under a size limit and hands it to
 * ParseMusicXml, which unzips when needed, builds a libxml2 tree and walks it. The part list is
 * read before the music, because each part's notes are filed under the entry with the same id and
 * look up percussion keys gathered there. Input that cannot be used ends in an ExportError raised
 * by Fail, and small owner types free the descriptor, archive and tree on the way out.
 */
#include "XmlScore.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "OutputFile.h"

namespace tindral {

namespace {

// Semitones above C, indexed by a letter's place in "CDEFGAB": G is at index 4 and gives 7.
constexpr int kStepPitch[] = {0, 2, 4, 5, 7, 9, 11};
// Durations and divisions beyond these are not music any score editor writes.
constexpr double kMaxDivisions = 1e7;
// Bounds a single note's length and also the running end of the score after each measure.
constexpr double kMaxQuarters = 1e7;

// Does not return, so callers use the value they have just checked without an else branch.
[[noreturn]] void Fail(const std::string& name, const std::string& why) {
  throw ExportError(name + ": " + why);
}

std::string ReadWholeFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer; the regular file
  // test below then refuses the pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) Fail(path, std::strerror(errno));
  // Closes the descriptor on every way out, including the exceptions thrown by Fail.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) Fail(path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) Fail(path, "not a regular file");
  // Refuses an oversized file before any of it is read.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxMusicXmlBytes)
    Fail(path, "larger than " + std::to_string(kMaxMusicXmlBytes >> 20) + " MiB; not read");
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A signal interrupted the read before it delivered anything, so it is tried again.
      if (errno == EINTR) continue;
      Fail(path, std::strerror(errno));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // The size from fstat holds only for that moment; a file still being written can pass the
    // limit during the loop.
    if (bytes.size() > kMaxMusicXmlBytes) Fail(path, "grew too large while read; not read");
  }
  return bytes;
}

// ---- .mxl: a zip holding META-INF/container.xml and the score --------------------------------

struct ZipCloser {
  // Discarding closes the archive without writing anything back, and releases the source it owns.
  void operator()(zip_t* z) const { zip_discard(z); }
};

// Trusts the declared size only as far as the limit: it is checked before the buffer is allocated,
// and the read must then deliver exactly that many bytes.
std::string ReadZipEntry(zip_t* zip, zip_int64_t index, const std::string& name) {
  zip_stat_t st;
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE))
    Fail(name, "a damaged compressed MusicXML file");
  if (st.size > kMaxMusicXmlBytes)
    Fail(name, "the score inside is larger than " + std::to_string(kMaxMusicXmlBytes >> 20) +
                   " MiB; not read");
  zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
  if (!file) Fail(name, std::string("cannot open inside the zip: ") + zip_strerror(zip));
  std::string bytes(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t got = zip_fread(file, bytes.data(), bytes.size());
  zip_fclose(file);
  // A read error and an entry shorter than declared are both reported as damage.
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
    Fail(name, "a damaged compressed MusicXML file");
  return bytes;
}

// The attribute `full-path` of the first <rootfile> in container.xml, by the same safe parser.
std::string RootFileOf(const std::string& container, const std::string& name);

// Finds the score by the container's root file first and by file extension second.
std::string Unzip(const std::string& bytes, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It does not copy it either, so `bytes` must outlive
  // the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) Fail(name, "cannot read the compressed file");
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    // The archive takes over the source only when opening succeeds; after a failure it is still
    // ours to free.
    zip_source_free(source);
    // Copied before zip_error_fini, which releases the text the error owns.
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    Fail(name, "not a compressed MusicXML file (" + why + ")");
  }
  zip_error_fini(&error);
  std::string root;
  const zip_int64_t container = zip_name_locate(zip.get(), "META-INF/container.xml", 0);
  if (container >= 0) root = RootFileOf(ReadZipEntry(zip.get(), container, name), name);
  // A root file that is named but absent from the zip also yields -1, so it leads to the same
  // search as a missing container.
  zip_int64_t index = root.empty() ? -1 : zip_name_locate(zip.get(), root.c_str(), 0);
  if (index < 0) {
    // No container: the first .musicxml or .xml outside META-INF.
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count && index < 0; ++i) {
      const std::string entry = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0);
      if (entry.rfind("META-INF/", 0) == 0) continue;
      if (entry.ends_with(".musicxml") || entry.ends_with(".xml")) index = i;
    }
  }
  if (index < 0) Fail(name, "the compressed file holds no MusicXML score");
  return ReadZipEntry(zip.get(), index, name);
}

// ---- XML --------------------------------------------------------------------------------------

struct DocFreer {
  // The tree owns its nodes, so node pointers taken from it are valid only while the Doc lives.
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFreer>;

// Parses without the network, without loading a DTD and without substituting entities;
// a document that declares entities at all (the way to a "billion laughs") is refused.
Doc ParseXml(const std::string& bytes, const std::string& name) {
  if (bytes.find("<!ENTITY") != std::string::npos)
    Fail(name, "declares XML entities, which a MusicXML score does not need; not read");
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) Fail(name, "too large");
  // Clears errors left by an earlier parse, so that the message read below belongs to this one.
  xmlResetLastError();
  Doc doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    std::string why = "not an XML document";
    if (e && e->message) {
      std::string message = e->message;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      why += " (line " + std::to_string(e->line) + ": " + message + ")";
    }
    Fail(name, why);
  }
  // Looks at the parsed tree, and so also sees declarations the byte search misses, as in a UTF-16
  // document.
  if (doc->intSubset && doc->intSubset->entities) Fail(name, "declares XML entities; not read");
  return doc;
}

// Accepts null, which lets callers test a root or child without checking it first.
bool Is(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Looks at direct children only and returns the first match. A null node gives null, so calls can
// be nested for a path such as work, work-title.
const xmlNode* Child(const xmlNode* node, const char* name) {
  for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (Is(c, name)) return c;
  return nullptr;
}

// A missing element and a blank one both give an empty string, which Number turns into its
// fallback.
std::string Text(const xmlNode* node) {
  if (!node) return {};
  // libxml2 returns an allocated copy, which must be released with xmlFree.
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// An absent attribute and an empty one look the same to the caller.
std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// A number of the document, or `fallback` when the text is none.
double Number(const std::string& text, double fallback) {
  if (text.empty()) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be a finite number: "12x" and "1e999" both give the fallback.
  return end && *end == '\0' && std::isfinite(value) ? value : fallback;
}

std::string RootFileOf(const std::string& container, const std::string& name) {
  const Doc doc = ParseXml(container, name + " (META-INF/container.xml)");
  const xmlNode* rootfiles = Child(xmlDocGetRootElement(doc.get()), "rootfiles");
  const xmlNode* rootfile = Child(rootfiles, "rootfile");
  return rootfile ? Attribute(rootfile, "full-path") : std::string();
}

// Fills score.parts in document order and maps part id, then instrument id, to a percussion key.
// MIDI numbers are 1-based in the document and stored from 0.
void ReadPartList(const xmlNode* partList, XmlScore& score,
                  std::map<std::string, std::map<std::string, int>>& unpitched) {
  for (const xmlNode* sp = partList ? partList->children : nullptr; sp; sp = sp->next) {
    if (!Is(sp, "score-part")) continue;
    XmlPart part;
    part.id = Attribute(sp, "id");
    part.name = Text(Child(sp, "part-name"));
    bool programSet = false;
    for (const xmlNode* mi = sp->children; mi; mi = mi->next) {
      if (!Is(mi, "midi-instrument")) continue;
      const int channel = static_cast<int>(Number(Text(Child(mi, "midi-channel")), 0));
      const int program = static_cast<int>(Number(Text(Child(mi, "midi-program")), 0));
      const int key = static_cast<int>(Number(Text(Child(mi, "midi-unpitched")), 0));
      // Channel 10 is the General MIDI percussion channel.
      if (channel == 10 || key > 0) part.percussion = true;
      // A midi-unpitched of 36 is stored as key 35.
      if (key >= 1 && key <= 128) unpitched[part.id][Attribute(mi, "id")] = key - 1;
      // With several instruments in a part, the first valid channel is kept; programSet does the
      // same for the program.
      if (part.channel < 0 && channel >= 1 && channel <= 16) part.channel = channel - 1;
      if (!programSet && program >= 1 && program <= 128) {
        part.program = program - 1;
        programSet = true;
      }
    }
    score.parts.push_back(std::move(part));
  }
}

// Walks the measures with a cursor, `pos`, that notes and forward move on and backup moves back.
void ReadPart(const xmlNode* partNode, XmlPart& part, std::size_t partIndex, XmlScore& score,
              const std::map<std::string, int>& unpitched, const std::string& name) {
  // Declared outside the loop, as a value set in one measure holds until another replaces it.
  double divisions = 1;
  double measureStart = 0;
  for (const xmlNode* m = partNode->children; m; m = m->next) {
    if (!Is(m, "measure")) continue;
    const std::size_t measure = part.measures.size();
    part.measures.push_back(Attribute(m, "number"));
    // Kept parallel to part.measures: one start for each measure.
    part.measureStarts.push_back(measureStart);
    double pos = measureStart;
    // The latest end reached by any voice. After a voice of 4 quarters, a backup of 4 and a second
    // voice of 2, `pos` is at 2 but the next measure must start at 4.
    double furthest = measureStart;
    double lastStart = measureStart;
    // Captures `pos` by reference, so a tempo is placed where the cursor stands when the element
    // is met.
    auto tempoOf = [&](const xmlNode* sound) {
      const std::string tempo = Attribute(sound, "tempo");
      const double bpm = Number(tempo, 0);
      if (bpm > 0) score.tempi.push_back({pos, bpm, partIndex, measure});
    };
    for (const xmlNode* e = m->children; e; e = e->next) {
      if (Is(e, "attributes")) {
        const double d = Number(Text(Child(e, "divisions")), divisions);
        // An unusable value leaves the previous one in force, which also keeps the divisor of
        // every duration above zero.
        if (d > 0 && d <= kMaxDivisions) divisions = d;
        if (const xmlNode* key = Child(e, "key"); key && Child(key, "fifths")) {
          part.keys.push_back({static_cast<int>(Number(Text(Child(key, "fifths")), 0)),
                               Text(Child(key, "mode")) == "minor", measure});
        }
      } else if (Is(e, "sound")) {
        tempoOf(e);
      } else if (Is(e, "direction")) {
        for (const xmlNode* s = e->children; s; s = s->next)
          if (Is(s, "sound")) tempoOf(s);
      } else if (Is(e, "backup") || Is(e, "forward")) {
        const double q = Number(Text(Child(e, "duration")), 0) / divisions;
        pos += Is(e, "backup") ? -q : q;
        // A backup longer than what has been written stops at the barline rather than reaching
        // into the previous measure.
        if (pos < measureStart) pos = measureStart;
        furthest = std::max(furthest, pos);
      } else if (Is(e, "note")) {
        if (Child(e, "cue")) continue;
        if (Child(e, "grace")) {
          // Measures are visited in order, so comparing with the last entry is enough to list each
          // one once.
          if (part.graceMeasures.empty() || part.graceMeasures.back() != measure)
            part.graceMeasures.push_back(measure);
          continue;
        }
        XmlNote note;
        note.chord = Child(e, "chord") != nullptr;
        // With 4 divisions to the quarter, a duration of 6 is 1.5 quarters.
        note.length = Number(Text(Child(e, "duration")), 0) / divisions;
        if (note.length < 0 || note.length > kMaxQuarters) Fail(name, "a note of impossible length");
        // The cursor has already passed the note this chord member belongs to, so it takes that
        // note's start instead.
        note.start = note.chord ? lastStart : pos;
        note.voice = Text(Child(e, "voice"));
        if (note.voice.empty()) note.voice.assign(1, '1');
        note.measure = measure;
        note.tuplet = Child(e, "time-modification") != nullptr;
        for (const xmlNode* t = e->children; t; t = t->next)
          if (Is(t, "tie") && Attribute(t, "type") == "start") note.tieStart = true;
        if (const xmlNode* pitch = Child(e, "pitch")) {
          const std::string step = Text(Child(pitch, "step"));
          const char* steps = "CDEFGAB";
          const char* at = step.size() == 1 ? std::strchr(steps, step[0]) : nullptr;
          if (!at || !*at) Fail(name, "a pitch without a step C to B");
          note.step = static_cast<int>(at - steps);
          const double alter = Number(Text(Child(pitch, "alter")), 0);
          const double octave = Number(Text(Child(pitch, "octave")), 4);
          // Octave 4 starts at key 60: F sharp 4 is 5 * 12 + 5 + 1 = 66, and B flat 3 is 4 * 12 +
          // 11 - 1 = 58. A fractional alter is rounded to the nearest key.
          const long key = std::lround((octave + 1) * 12 + kStepPitch[note.step] + alter);
          // A key outside 1 to 127 becomes 0; the note stays in the list with its time and length.
          note.key = key >= 1 && key <= 127 ? static_cast<int>(key) : 0;
        } else if (const xmlNode* u = Child(e, "unpitched")) {
          const xmlNode* instrument = Child(e, "instrument");
          // The instrument's key from the part list comes first; without one, the position on the
          // staff is read as if it were a pitch, so E in octave 4 gives 64.
          const auto found = instrument ? unpitched.find(Attribute(instrument, "id"))
                                        : unpitched.end();
          if (found != unpitched.end()) {
            note.key = found->second;
          } else {
            const std::string step = Text(Child(u, "display-step"));
            const char* steps = "CDEFGAB";
            const char* at = step.size() == 1 ? std::strchr(steps, step[0]) : nullptr;
            const double octave = Number(Text(Child(u, "display-octave")), 4);
            note.key = at && *at ? static_cast<int>((octave + 1) * 12) + kStepPitch[at - steps]
                                 : 0;
          }
          if (note.key < 1 || note.key > 127) note.key = 0;
        }
        // Chord members move neither the cursor nor lastStart, so all the notes of a chord share
        // the first one's start.
        if (!note.chord) {
          lastStart = pos;
          pos += note.length;
        }
        // Taken for chord members too, since one may last longer than the note it is attached to.
        furthest = std::max(furthest, note.start + note.length);
        part.notes.push_back(note);
      }
    }
    // The next measure begins where the longest voice ended, whatever the time signature says.
    measureStart = furthest;
    if (measureStart > kMaxQuarters) Fail(name, "a score of impossible length");
  }
}

}  // namespace

XmlScore ParseMusicXml(const std::string& bytes, const std::string& name) {
  // The zip signature decides, not the file's extension.
  const bool zipped = bytes.rfind("PK\x03\x04", 0) == 0;
  const std::string xml = zipped ? Unzip(bytes, name) : std::string();
  const Doc doc = ParseXml(zipped ? xml : bytes, name);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (Is(root, "score-timewise"))
    Fail(name, "a timewise MusicXML score; only partwise scores (what editors write) are read");
  if (!Is(root, "score-partwise")) Fail(name, "not a MusicXML score (no <score-partwise>)");

  XmlScore score;
  score.title = Text(Child(Child(root, "work"), "work-title"));
  if (score.title.empty()) score.title = Text(Child(root, "movement-title"));
  std::map<std::string, std::map<std::string, int>> unpitched;
  // Must come before the loop below. The list of parts does not grow afterwards, so the reference
  // passed to ReadPart stays valid while it adds tempi to the score.
  ReadPartList(Child(root, "part-list"), score, unpitched);
  for (const xmlNode* p = root->children; p; p = p->next) {
    if (!Is(p, "part")) continue;
    const std::string id = Attribute(p, "id");
    for (std::size_t i = 0; i < score.parts.size(); ++i) {
      // A part that already has measures is passed over, so a repeated id goes to the next entry
      // with that id, or is ignored when there is none. Music whose id is not in the part list is
      // ignored as well.
      if (score.parts[i].id != id || !score.parts[i].measures.empty()) continue;
      ReadPart(p, score.parts[i], i, score, unpitched[id], name);
      break;
    }
  }
  if (score.parts.empty()) Fail(name, "a MusicXML score without parts");
  return score;
}

// The path doubles as the name that error messages begin with.
XmlScore ReadMusicXml(const std::string& path) { return ParseMusicXml(ReadWholeFile(path), path); }

}  // namespace tindral
