#!/usr/bin/env bash
# The releases of a changelog as the package and the software centre carry them
# (packaging/releases.awk): the Debian changelog as dpkg reads it, and the metainfo's
# <release> elements, for a changelog with two releases, one not yet released, notes that
# run over several lines, and characters that XML must escape.
#   releases_test.sh RELEASES_AWK
set -euo pipefail
awk_script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/CHANGELOG.md" <<'MD'
# Changelog

Text before the releases.

## Unreleased

- not yet

## 1.2.0 (2027-03-01)

Sharps & flats
in <one> line.

- first note, which goes
  on here
- `second` note

## 1.1.0 (2026-12-15)

- the first
MD

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

awk -v package=tindral -v maintainer='A Maintainer <a@example.org>' -f "$awk_script" \
  "$work/CHANGELOG.md" >"$work/changelog"
field() { dpkg-parsechangelog -l "$work/changelog" "$@"; }
[ "$(field -S Version)" = 1.2.0 ] || fail "newest version: $(field -S Version)"
[ "$(field -S Date)" = "Mon, 01 Mar 2027 00:00:00 +0000" ] || fail "newest date: $(field -S Date)"
[ "$(field -S Maintainer)" = "A Maintainer <a@example.org>" ] || fail "maintainer: $(field -S Maintainer)"
versions=$(field --all --format rfc822 | sed -n "s/^Version: //p" | paste -sd " ")
[ "$versions" = "1.2.0 1.1.0" ] || fail "versions: $versions"
changes=$(field -S Changes | sed -n 's/^ *\* //p' | paste -sd '|')
[ "$changes" = "Sharps & flats in <one> line.|first note, which goes on here|second note" ] ||
  fail "newest changes: $changes"

awk -f "$awk_script" "$work/CHANGELOG.md" | sed 's/^ *//' >"$work/releases.xml"
expected='<release version="1.2.0" date="2027-03-01">
<description>
<p>Sharps &amp; flats in &lt;one&gt; line.</p>
<ul>
<li>first note, which goes on here</li>
<li>second note</li>
</ul>
</description>
</release>
<release version="1.1.0" date="2026-12-15">
<description>
<ul>
<li>the first</li>
</ul>
</description>
</release>'
[ "$(cat "$work/releases.xml")" = "$expected" ] || { diff <(echo "$expected") "$work/releases.xml"; fail "metainfo releases"; }

[ "$failures" -eq 0 ] && echo "PASS: the Debian changelog and the metainfo's releases hold every release's notes"
exit "$((failures > 0))"
