#pragma once

// Reading one <part> of a partwise score (XmlScore.h). Used by the reader only.

#include <libxml/tree.h>

#include <map>
#include <string>

#include "XmlScore.h"

namespace tindral::xmlread {

// Reads the measures of `partNode` into `part` (its entry in `score.parts`, index `partIndex`),
// the tempi into `score.tempi`. `unpitched` gives the MIDI key of each instrument id of the
// part's percussion instruments. Throws ExportError naming `name` for impossible lengths.
void ReadPart(const xmlNode* partNode, XmlPart& part, std::size_t partIndex, XmlScore& score,
              const std::map<std::string, int>& unpitched, const std::string& name);

}  // namespace tindral::xmlread
