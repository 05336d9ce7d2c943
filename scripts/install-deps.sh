#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tindral needs.
# Only what is missing is installed; safe to run again. Uses sudo when not root.
set -euo pipefail

packages=(
  cmake g++ make pkg-config git
  qt6-base-dev qt6-translations-l10n qt6-svg-dev
  # lupdate and lrelease for the window's translations, and Qt's CMake functions for them
  qt6-l10n-tools qt6-tools-dev
  poppler-utils  # pdfinfo and pdftotext, to read rendered PDF files back in the tests
  libfluidsynth-dev fluid-soundfont-gm timgm6mb-soundfont
  fluidsynth  # its program: bench_vs_fluidsynth times the same notes through it (skipped without)
  # RtMidi, with the JACK2 client library in the same transaction: installing jackd2 later
  # removes librtmidi-dev, and JACK1's libjack0 makes RtMidi's JACK backend crash.
  librtmidi-dev libjack-jackd2-dev jackd2 libasound2-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  fonts-noto-cjk
  xvfb xauth xdotool imagemagick libx11-dev desktop-file-utils
  libpulse-dev  # the built-in synthesizer's own stream on the sound server
  pulseaudio pulseaudio-utils sox
  abcmidi midicsv
  # MusicXML: an XML parser, zip for .mxl, and MuseScore 3 as the score editor the tests ask
  libxml2-dev libzip-dev musescore3
  libcli11-dev  # command-line parsing for tindral-cli and tindral
  libtomlplusplus-dev  # song files (.tindral) are TOML
  libfontconfig-dev  # the window starts Qt's fontconfig early, on a thread of its own
  libsndfile1-dev  # audio files of tindral-cli audio: WAV, FLAC, Ogg Vorbis, Opus, MP3
  libebur128-dev  # loudness and true peak (EBU R128) for --loudness
  libsamplerate0-dev  # resampling to Opus's 48 kHz
  # The Debian package (make deb) and its tests: library dependencies (dpkg-shlibdeps), manual
  # pages, the package's and the metainfo's checkers, and bash completion's helpers.
  dpkg-dev scdoc lintian appstream bash-completion man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
