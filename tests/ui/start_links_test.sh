#!/bin/bash
# The program's start maps Qt and its own code only: the libraries that make sound and files
# come with its engine module (tindral-engine.so, beside it), loaded at their first use.
#   start_links_test.sh TINDRAL ENGINE_MODULE
set -u
program=$1 module=$2
fail() { echo "FAIL: $*"; exit 1; }
command -v readelf >/dev/null || { echo "SKIP: no readelf"; exit 77; }

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
heavy='fluidsynth|sndfile|pulse|jack|asound|rtmidi|xml2|zip|Qt6Svg|ebur128|samplerate|SDL2'

at_start=$(needed "$program")
[ -n "$at_start" ] || fail "$program: no NEEDED entries read"
grep -Eq 'Qt6Widgets' <<<"$at_start" || fail "$program does not link Qt Widgets: $at_start"
loaded=$(grep -E "$heavy" <<<"$at_start")
[ -z "$loaded" ] || fail "$program links at its start: $(echo $loaded)"

[ "$(dirname "$(readlink -f "$module")")" = "$(dirname "$(readlink -f "$program")")" ] ||
  fail "$module is not beside $program, where the program looks first"
needed "$module" | grep -q fluidsynth || fail "$module does not carry the synthesizer"
nm -D --defined-only "$module" | grep -q ' T tindral_sound_engine$' ||
  fail "$module lacks its entry point tindral_sound_engine"
exported=$(nm -D --defined-only "$module" | grep -c ' [TDBRW] ')
[ "$exported" -le 4 ] || fail "$module exports $exported symbols: its own copies must stay its own"
echo "PASS: $(wc -l <<<"$at_start") libraries at the start, the rest in $(basename "$module")"
