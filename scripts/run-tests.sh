#!/usr/bin/env bash
# Builds and runs every test:
#   1. the whole suite but the window's tests under AddressSanitizer + UndefinedBehaviorSanitizer,
#   2. every test that runs threads of ours (label: threads) under ThreadSanitizer,
#   3. the score reader's, the jianpu-ly reader's, the classic-against-song-model and the
#      MusicXML import's fuzzers for a bounded time (clang, libFuzzer),
#   4. the whole suite in a Release build, the real window under Xvfb included, and the Debian
#      package built from it; run as root (as CI runs on a fresh machine), or with
#      TINDRAL_INSTALL_TEST=ON, the package is also installed into this system and purged
#      (package.InstallAndPurge, label: install).
# Build folders: build-asan, build-tsan, build-fuzz, build (override with BUILD=...).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# One compile more than processors: links and file reads leave a processor idle now and then.
build_jobs=$((jobs + 1))
build=${BUILD:-build}
fuzz_seconds=${FUZZ_SECONDS:-20}
musicxml_fuzz_seconds=${MUSICXML_FUZZ_SECONDS:-15}
jly_fuzz_seconds=${JLY_FUZZ_SECONDS:-10}
classic_song_fuzz_seconds=${CLASSIC_SONG_FUZZ_SECONDS:-10}
# The sanitizer builds link large test programs many times: gold links them in three quarters
# of the time. The Release build, which makes the package, keeps the usual linker.
gold=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=gold
      -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=gold)
export CTEST_OUTPUT_ON_FAILURE=1
# Qt warns when it has no runtime directory of its own (we often run as root).
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

step() { printf '\n==== %s (at %d s) ====\n' "$*" "$SECONDS"; }

step "AddressSanitizer + UndefinedBehaviorSanitizer"
# -g1: line numbers in the reports, without the full debug information that slows the build.
# Everything but the window: its tests run under ThreadSanitizer and in the Release build, and
# building the window with AddressSanitizer too would take close to half of this step on two
# processors (the window's sources are as many as all the others').
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
  -DTINDRAL_SANITIZE=address,undefined -DTINDRAL_BUILD_UI=OFF "${gold[@]}" >/dev/null
# Only the tests: the benchmarks and the window's e2e run are built in Release below.
cmake --build build-asan -j "$build_jobs" --target all_tests
# Leak checking is off: Qt and fontconfig keep caches alive until exit on purpose.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --no-tests=error -LE e2e -j "$jobs"

step "ThreadSanitizer: every test that runs threads of ours (label: threads)"
# threads_tests builds every test executable registered with the label (cmake/TindralTest.cmake),
# the window's tests among them.
# -O1 -g1: line numbers in the reports, and a build quicker than -O2 with full debug information.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINDRAL_SANITIZE=thread \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DTINDRAL_BUILD_UI=ON "${gold[@]}" >/dev/null
cmake --build build-tsan -j "$build_jobs" --target threads_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --no-tests=error -L threads -j "$jobs"

# The fuzzers run side by side (each is one process, bounded in time) while the Release build
# goes on; what each found is told once the build is done.
step "Fuzzing the score reader, the jianpu-ly reader, classic scores through the song model and the MusicXML import"
# -O1 -g1 as for ThreadSanitizer: a quicker build, and line numbers in what a fuzzer finds.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINDRAL_FUZZ=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DTINDRAL_BUILD_UI=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build build-fuzz -j "$build_jobs" --target fuzz_reader fuzz_jly_reader fuzz_classic_song fuzz_musicxml
fuzz_names=() fuzz_pids=()
# fuzz NAME SECONDS PROGRAM SEEDS [-OPTION...]: in the background, into build-fuzz/NAME.log; what
# it finds goes into build-fuzz/corpus-NAME (the first folder), the seeds stay as they are.
fuzz() {
  local name=$1 seconds=$2 program=$3 seeds=$4
  shift 4
  mkdir -p "build-fuzz/corpus-$name"
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$@" "build-fuzz/corpus-$name" "$seeds" >"build-fuzz/$name.log" 2>&1 &
  fuzz_names+=("$name for $seconds s") fuzz_pids+=($!)
}
fuzz score-reader "$fuzz_seconds" build-fuzz/tests/score/fuzz_reader tests/score/corpus
fuzz jianpu-ly "$jly_fuzz_seconds" build-fuzz/tests/song/fuzz_jly_reader tests/song/jly-corpus
fuzz classic-song "$classic_song_fuzz_seconds" build-fuzz/tests/song/fuzz_classic_song tests/score/corpus
fuzz musicxml "$musicxml_fuzz_seconds" build-fuzz/tests/cli/fuzz_musicxml tests/cli/musicxml-corpus \
  -dict=tests/cli/musicxml.dict
# Says what each fuzzer found; fails when one did.
fuzz_results() {
  local failed=0 i
  for i in "${!fuzz_pids[@]}"; do
    step "Fuzzing: ${fuzz_names[$i]}"
    local status=0
    wait "${fuzz_pids[$i]}" || status=$?
    tail -n 12 "build-fuzz/${fuzz_names[$i]%% for *}.log"
    [ "$status" -eq 0 ] || { echo "FAIL: the fuzzer ended with status $status"; failed=1; }
  done
  return "$failed"
}

step "Release build: every test, the real window included"
install_test=${TINDRAL_INSTALL_TEST:-$([ "$(id -u)" -eq 0 ] && echo ON || echo OFF)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTINDRAL_INSTALL_TEST="$install_test" >/dev/null
cmake --build "$build" -j "$build_jobs"
fuzz_results
ctest --test-dir "$build" --no-tests=error -j "$jobs"
step "Every test passed"
