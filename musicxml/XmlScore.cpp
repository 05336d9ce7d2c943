/*
 * Turns the bytes of a MusicXML file, plain or zipped, into an XmlScore. A leading zip signature
 * sends the bytes through Unzip first, then ParseXml builds the tree that the remaining steps
 * walk. The part list is read before the <part> elements, because these are matched by id to the
 * entries it made. Problems that stop the import go through Fail, which throws, so the descriptor,
 * the archive and the document are held by owners that release them on the way out.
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
#include "XmlNodes.h"
#include "XmlPartReader.h"

namespace tindral {

namespace {

using namespace xmlread;

// Works on one open descriptor throughout, so the checks and the reads concern the same file even
// if the path is replaced meanwhile. Contents are gathered in pieces of up to 64 KiB until read
// returns 0; an empty file gives an empty string.
std::string ReadWholeFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the S_ISREG check below
  // then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) Fail(path, std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) Fail(path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) Fail(path, "not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kMaxMusicXmlBytes)
    Fail(path, "larger than " + std::to_string(kMaxMusicXmlBytes >> 20) + " MiB; not read");
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(path, std::strerror(errno));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // The size from fstat was only a snapshot, so the limit is held again as bytes arrive; exactly
    // 67108864 bytes (64 << 20) still pass.
    if (bytes.size() > kMaxMusicXmlBytes) Fail(path, "grew too large while read; not read");
  }
  return bytes;
}

// ---- .mxl: a zip holding META-INF/container.xml and the score --------------------------------

struct ZipCloser {
  // Discarding closes the archive without writing anything back, and also releases the source the
  // archive took over.
  void operator()(zip_t* z) const { zip_discard(z); }
};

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
  // A short read counts as damage too, since the buffer would otherwise end in zero bytes that
  // were never in the entry.
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
    Fail(name, "a damaged compressed MusicXML file");
  return bytes;
}

// The attribute `full-path` of the first <rootfile> in container.xml, by the same safe parser.
std::string RootFileOf(const std::string& container, const std::string& name);

std::string Unzip(const std::string& bytes, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  // The last 0 means the source does not own `bytes`: it reads the caller's buffer, which has to
  // outlive the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) Fail(name, "cannot read the compressed file");
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    // Only a successful open hands the source to the archive, so on failure it is freed here; the
    // message is copied out before zip_error_fini releases the error.
    zip_source_free(source);
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    Fail(name, "not a compressed MusicXML file (" + why + ")");
  }
  zip_error_fini(&error);
  std::string root;
  const zip_int64_t container = zip_name_locate(zip.get(), "META-INF/container.xml", 0);
  if (container >= 0) root = RootFileOf(ReadZipEntry(zip.get(), container, name), name);
  // A container naming an entry the zip lacks gives -1 as well, and the search by extension below
  // takes over.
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
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFreer>;

// Parses without the network, without loading a DTD and without substituting entities;
// a document that declares entities at all (the way to a "billion laughs") is refused.
Doc ParseXml(const std::string& bytes, const std::string& name) {
  if (bytes.find("<!ENTITY") != std::string::npos)
    Fail(name, "declares XML entities, which a MusicXML score does not need; not read");
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) Fail(name, "too large");
  // libxml2 remembers the last error; clearing it keeps a message from an earlier document out of
  // this one's.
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
  // Looks at the parsed declarations as well, where the encoding of the raw bytes no longer
  // matters.
  if (doc->intSubset && doc->intSubset->entities) Fail(name, "declares XML entities; not read");
  return doc;
}

std::string RootFileOf(const std::string& container, const std::string& name) {
  const Doc doc = ParseXml(container, name + " (META-INF/container.xml)");
  const xmlNode* rootfiles = Child(xmlDocGetRootElement(doc.get()), "rootfiles");
  const xmlNode* rootfile = Child(rootfiles, "rootfile");
  return rootfile ? Attribute(rootfile, "full-path") : std::string();
}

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
      // The file counts channels, programs and keys from 1, the score from 0: midi-channel 10
      // becomes 9, midi-program 1 becomes 0. A value of 0 lies outside each range and sets
      // nothing.
      const int channel = WholeNumber(Text(Child(mi, "midi-channel")), 0);
      const int program = WholeNumber(Text(Child(mi, "midi-program")), 0);
      const int key = WholeNumber(Text(Child(mi, "midi-unpitched")), 0);
      if (channel == 10 || key > 0) part.percussion = true;
      if (key >= 1 && key <= 128) unpitched[part.id][Attribute(mi, "id")] = key - 1;
      // The first instrument with a valid value wins. A channel of -1 marks it as unset, but
      // program 0 is a real program, hence the separate programSet.
      if (part.channel < 0 && channel >= 1 && channel <= 16) part.channel = channel - 1;
      if (!programSet && program >= 1 && program <= 128) {
        part.program = program - 1;
        programSet = true;
      }
    }
    score.parts.push_back(std::move(part));
  }
}

}  // namespace

XmlScore ParseMusicXml(const std::string& bytes, const std::string& name) {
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
  for (const xmlNode* c = Child(root, "identification") ? Child(root, "identification")->children : nullptr; c;
       c = c->next) {
    if (!Is(c, "creator")) continue;
    const std::string type = Attribute(c, "type");
    if (type == "composer" && score.composer.empty()) score.composer = Text(c);
    if ((type == "lyricist" || type == "poet") && score.poet.empty()) score.poet = Text(c);
  }
  std::map<std::string, std::map<std::string, int>> unpitched;
  ReadPartList(Child(root, "part-list"), score, unpitched);
  for (const xmlNode* p = root->children; p; p = p->next) {
    if (!Is(p, "part")) continue;
    const std::string id = Attribute(p, "id");
    for (std::size_t i = 0; i < score.parts.size(); ++i) {
      // An entry that already has measures is passed over, so a second <part> with a repeated id
      // goes to the next entry with that id. A <part> whose id matches none is ignored.
      if (score.parts[i].id != id || !score.parts[i].measures.empty()) continue;
      ReadPart(p, score.parts[i], i, score, unpitched[id], name);
      break;
    }
  }
  if (score.parts.empty()) Fail(name, "a MusicXML score without parts");
  return score;
}

XmlScore ReadMusicXml(const std::string& path) { return ParseMusicXml(ReadWholeFile(path), path); }

}  // namespace tindral
