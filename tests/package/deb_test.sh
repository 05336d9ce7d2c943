#!/usr/bin/env bash
# Builds the Debian package from the build folder, as `make deb` does, into OUT_DIR, and checks
# what it holds: its name and version, dependencies computed from the programs' libraries with
# the SoundFont among them, and every file in its standard place under /usr.
#   deb_test.sh CPACK BUILD_DIR OUT_DIR VERSION SOURCE_DIR
set -euo pipefail
cpack=$1 build=$2 out=$3 version=$4 source=$5

rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
deb=$out/tindral_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$out"; echo "FAIL: no $deb"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$(dpkg-deb -f "$deb" Package)" = tindral ] || fail "the package is not named tindral"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libc6 libfluidsynth3 libqt6widgets6 soundfont; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed"
done

files=$(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }')
expected=(
  /usr/bin/tindral /usr/bin/tindral-cli
  /usr/share/applications/io.github.tindral.Tindral.desktop
  /usr/share/icons/hicolor/48x48/apps/io.github.tindral.Tindral.png
  /usr/share/icons/hicolor/scalable/apps/io.github.tindral.Tindral.svg
  /usr/share/icons/hicolor/symbolic/apps/io.github.tindral.Tindral-symbolic.svg
  /usr/share/metainfo/io.github.tindral.Tindral.metainfo.xml
  /usr/share/man/man1/tindral.1.gz /usr/share/man/man1/tindral-cli.1.gz
  /usr/share/man/man5/tindral.5.gz
  /usr/share/bash-completion/completions/tindral /usr/share/bash-completion/completions/tindral-cli
  /usr/share/doc/tindral/copyright /usr/share/doc/tindral/changelog.gz
  /usr/libexec/tindral/tindral-cli-media
)
for mime in "$source"/resources/desktop/*.xml; do
  [ -e "$mime" ] && expected+=("/usr/share/mime/packages/$(basename "$mime")")
done
for file in "${expected[@]}"; do
  grep -qx -- "$file" <<<"$files" || fail "the package lacks $file"
done
# tindral-cli's helper for drawing and sound lives in /usr/libexec/tindral.
outside=$(grep -v '^/usr/\(bin\|share\|libexec/tindral\)/' <<<"$files" |
          grep -vx '/\|/usr/\|/usr/share/\|/usr/libexec/' || true)
[ -z "$outside" ] || fail "files outside /usr/bin, /usr/libexec/tindral and /usr/share: $outside"

# Built with Debian's hardening: relocations read-only and bound at start, and the checked
# forms of the C library's calls (at least one __*_chk import in each program).
unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"
for program in usr/bin/tindral usr/bin/tindral-cli usr/libexec/tindral/tindral-cli-media; do
  # Read whole before grep -q: under pipefail, a reader cut off by grep's early exit fails.
  dynamic=$(readelf -d "$unpacked/$program") headers=$(readelf -lW "$unpacked/$program")
  imports=$(nm -D --undefined-only "$unpacked/$program")
  grep -q 'BIND_NOW\|FLAGS_1.* NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
  grep -q GNU_RELRO <<<"$headers" || fail "$program has no RELRO segment"
  grep -q '__stack_chk_fail' <<<"$imports" || fail "$program has no stack protector"
  grep -q '__[a-z0-9_]*printf_chk\|__mem[a-z]*_chk' <<<"$imports" ||
    fail "$program calls no checked C library function (_FORTIFY_SOURCE is off)"
done

# The desktop entry claims the program's own types, never every text file, and each of its own
# types is defined by the package's shared-mime-info file.
share=$unpacked/usr/share
entry=$share/applications/io.github.tindral.Tindral.desktop
mimetypes=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' ' ')
echo "MimeType: $mimetypes"
for type in $mimetypes; do
  [ "$type" != text/plain ] || fail "the desktop entry claims text/plain"
  grep -q "<mime-type type=\"$type\">" "$share"/mime/packages/*.xml ||
    fail "the desktop entry's $type is defined by no mime file of the package"
done
for type in application/x-tindral-song text/x-jianpu-ly; do
  [[ " $mimetypes " == *" $type "* ]] || fail "the desktop entry does not open $type"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate finds fault with the desktop entry"
fi
if command -v xmllint >/dev/null; then
  for svg in "$share"/icons/hicolor/*/apps/*.svg; do
    xmllint --noout "$svg" || fail "$svg is not well-formed XML"
  done
fi
# A symbolic icon is one colour, which the theme replaces.
colours=$(grep -o 'fill="[^"]*"' "$share/icons/hicolor/symbolic/apps/io.github.tindral.Tindral-symbolic.svg" |
          sort -u | wc -l)
[ "$colours" -eq 1 ] || fail "the symbolic icon has $colours colours"

# The software centre's entry as installed: no error or warning without the network (with it,
# the validator also fetches the home page and the screenshots), and every screenshot is a
# picture of docs/, where the home page serves it from.
metainfo=$share/metainfo/io.github.tindral.Tindral.metainfo.xml
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate --no-net finds fault"
fi
shots=$(grep -o '<image>[^<]*</image>' "$metainfo" | sed 's/<[^>]*>//g')
[ -n "$shots" ] || fail "the metainfo shows no screenshot"
for shot in $shots; do
  [[ $shot == https://* ]] || fail "screenshot $shot is not a web address"
  [ -f "$source/docs/$(basename "$shot")" ] || fail "screenshot $shot is not a file of docs/"
done
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

[ "$failures" -eq 0 ] && echo "PASS: $deb holds the programs and their files in their places"
exit "$((failures > 0))"
