#pragma once

// Small readers of libxml2 nodes shared by the MusicXML reader's files. Used by the reader only.

#include <libxml/tree.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ExportError.h"

namespace tindral::xmlread {

[[noreturn]] inline void Fail(const std::string& name, const std::string& why) {
  throw ExportError(name + ": " + why);
}

inline bool Is(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

inline const xmlNode* Child(const xmlNode* node, const char* name) {
  for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (Is(c, name)) return c;
  return nullptr;
}

// The node's text without the white space around it.
inline std::string Text(const xmlNode* node) {
  if (!node) return {};
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

inline std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// A number of the document, or `fallback` when the text is none.
inline double Number(const std::string& text, double fallback) {
  if (text.empty()) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value) ? value : fallback;
}

// A whole number of the document held to +-1e9 (an int), or `fallback` when the text is none.
inline int WholeNumber(const std::string& text, int fallback) {
  const double value = Number(text, fallback);
  return static_cast<int>(value < -1e9 ? -1e9 : value > 1e9 ? 1e9 : value);
}

}  // namespace tindral::xmlread
