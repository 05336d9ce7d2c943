#!/usr/bin/env bash
# Runs every benchmark of a Release build and prints their figures.
#   run-benchmarks.sh [BUILD_DIR]
set -uo pipefail
build=${1:-build}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# The benchmarks are not part of the ordinary build.
cmake --build "$build" -j "$(nproc)" --target benchmarks

for bench in reader/bench_reader timing/bench_timing timing/bench_synth_open timing/bench_synth_gain \
             ui/bench_startup ui/bench_score_view render/bench_render render/bench_loudness \
             notation/bench_engraving latency/bench_output_latency latency/bench_idle \
             cli/bench_cli_start render/bench_audio render/bench_vs_fluidsynth ui/bench_huge_score \
             memory/bench_memory \
             song/bench_song; do
  exe=$build/bench/$bench
  [ -x "$exe" ] || { echo "($exe is not built)"; continue; }
  printf '\n==== %s ====\n' "$(basename "$bench")"
  "$exe"
done
