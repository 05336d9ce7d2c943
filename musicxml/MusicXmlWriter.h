#pragma once

#include <libxml/xmlwriter.h>

#include <new>
#include <string>

#include "SongXmlExport.h"

namespace tindral {

// A MusicXML document written with libxml2's writer, elements indented, every text and
// attribute made well-formed UTF-8 first (XmlText). Every call is checked: a failure (out of
// memory) throws std::bad_alloc.
class MusicXmlWriter {
 public:
  MusicXmlWriter() : buffer_(xmlBufferCreate()), w_(buffer_ ? xmlNewTextWriterMemory(buffer_, 0) : nullptr) {
    if (!w_) throw std::bad_alloc();
    xmlTextWriterSetIndent(w_, 1);
    xmlTextWriterSetIndentString(w_, BAD_CAST "  ");
  }
  ~MusicXmlWriter() {
    if (w_) xmlFreeTextWriter(w_);
    if (buffer_) xmlBufferFree(buffer_);
  }
  MusicXmlWriter(const MusicXmlWriter&) = delete;
  MusicXmlWriter& operator=(const MusicXmlWriter&) = delete;

  // The declaration and the doctype of a partwise score of MusicXML `version` ("3.1", "4.0").
  void StartDocument(const std::string& version) {
    Check(xmlTextWriterStartDocument(w_, "1.0", "UTF-8", "no"));
    const std::string id = "-//Recordare//DTD MusicXML " + version + " Partwise//EN";
    Check(xmlTextWriterWriteDTD(w_, BAD_CAST "score-partwise", BAD_CAST id.c_str(),
                                BAD_CAST "http://www.musicxml.org/dtds/partwise.dtd", nullptr));
  }
  void Start(const char* name) { Check(xmlTextWriterStartElement(w_, BAD_CAST name)); }
  void Attr(const char* name, const std::string& value) {
    Check(xmlTextWriterWriteAttribute(w_, BAD_CAST name, BAD_CAST XmlText(value).c_str()));
  }
  void Text(const std::string& text) { Check(xmlTextWriterWriteString(w_, BAD_CAST XmlText(text).c_str())); }
  void End() { Check(xmlTextWriterEndElement(w_)); }
  void Element(const char* name, const std::string& text) {
    Start(name);
    Text(text);
    End();
  }
  void Empty(const char* name) {
    Start(name);
    End();
  }
  std::string Finish() {
    Check(xmlTextWriterEndDocument(w_));
    xmlFreeTextWriter(w_);
    w_ = nullptr;
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                       static_cast<std::size_t>(xmlBufferLength(buffer_)));
  }

 private:
  static void Check(int rc) {
    if (rc < 0) throw std::bad_alloc();
  }
  xmlBufferPtr buffer_;
  xmlTextWriterPtr w_;
};

}  // namespace tindral
