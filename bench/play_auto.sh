#!/usr/bin/env bash
# The auto-mode play-through as a benchmark (not a test): the whole demo on
# one core, with the runner's timing line: the frame count, the wall time,
# and the mean and the worst time the main thread worked on a frame (update
# and draw) with the frame where the worst occurs. The other threads take
# their turns while the main thread waits, so the wall time holds the
# loader's and the decoders' work too.
#   bench/play_auto.sh [BUILD-DIR]     (default build/, a release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
exec taskset -c 0 "$build/tests/e2e/lumo_play" --out "$build/bench-play" tests/e2e/scripts/auto.play
