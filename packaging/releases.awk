# The releases of CHANGELOG.md, newest first, in one of two forms:
#   awk -f releases.awk CHANGELOG.md
#       the <release> elements of the AppStream metainfo;
#   awk -v package=NAME -v maintainer='NAME <MAIL>' -f releases.awk CHANGELOG.md
#       a Debian changelog, as /usr/share/doc/NAME/changelog.gz holds it.
# A version's section starts with "## VERSION (YYYY-MM-DD)" and ends at the next "## " line.
# Its paragraphs and "- " items are its notes (a line indented under an item continues it).
# Other sections ("## Unreleased") and the text before the first one are left out.

# Markdown's code marks dropped: both forms are plain text.
function plain(s) {
  gsub(/`/, "", s)
  return s
}

function escape(s) {
  gsub(/&/, "\\&amp;", s)
  gsub(/</, "\\&lt;", s)
  gsub(/>/, "\\&gt;", s)
  return plain(s)
}

# "Tue, 15 Dec 2026 00:00:00 +0000" for "2026-12-15" (Zeller's congruence for the weekday).
function rfc2822(date,    y, m, d, k, j, w) {
  y = substr(date, 1, 4) + 0; m = substr(date, 6, 2) + 0; d = substr(date, 9, 2) + 0
  if (m < 3) { m += 12; y-- }
  k = y % 100; j = int(y / 100)
  w = (d + int(13 * (m + 1) / 5) + k + int(k / 4) + int(j / 4) + 5 * j) % 7  # 0 is Saturday
  return substr("SatSunMonTueWedThuFri", 3 * w + 1, 3) ", " substr(date, 9, 2) " " \
         substr("JanFebMarAprMayJunJulAugSepOctNovDec", 3 * (substr(date, 6, 2) - 1) + 1, 3) \
         " " substr(date, 1, 4) " 00:00:00 +0000"
}

# One note as a Debian changelog entry: "  * " and the words wrapped at 78 columns.
function debianEntry(text,    n, words, i, line) {
  n = split(text, words, " ")
  line = "  *"
  for (i = 1; i <= n; i++) {
    if (length(line) + 1 + length(words[i]) > 78) {
      print line
      line = "   "
    }
    line = line " " words[i]
  }
  print line
}

function startRelease(version, date) {
  releaseDate = date
  if (debian) {
    print package " (" version ") unstable; urgency=medium"
    print ""
  } else {
    print "    <release version=\"" version "\" date=\"" date "\">"
    print "      <description>"
  }
  inRelease = 1
}

# Ends the paragraph or item being gathered.
function flush() {
  if (text == "") return
  if (debian) {
    debianEntry(plain(text))
  } else if (isItem) {
    if (!inList) print "        <ul>"
    inList = 1
    print "          <li>" escape(text) "</li>"
  } else {
    closeList()
    print "        <p>" escape(text) "</p>"
  }
  text = ""
}

function closeList() {
  if (inList) print "        </ul>"
  inList = 0
}

function closeRelease() {
  if (!inRelease) return
  flush()
  if (debian) {
    print ""
    print " -- " maintainer "  " rfc2822(releaseDate)
    print ""
  } else {
    closeList()
    print "      </description>"
    print "    </release>"
  }
  inRelease = 0
}

BEGIN { debian = (package != "") }
/^## / {
  closeRelease()
  if (match($0, /^## [0-9][0-9.]* \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)[ \t]*$/)) {
    split($0, words, /[ ()]+/)
    startRelease(words[2], words[3])
  }
  next
}
!inRelease { next }
/^[ \t]*$/ { flush(); next }
/^- / { flush(); isItem = 1; text = substr($0, 3); next }
{
  line = $0
  sub(/^[ \t]+/, "", line)
  if (text == "") isItem = 0
  text = text (text == "" ? "" : " ") line
}
END { closeRelease() }
