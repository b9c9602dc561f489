#!/usr/bin/env bash
# The whole program's CPU as a benchmark (not a test): the game under Xvfb
# with SDL's dummy audio, in a fresh game directory (its data/ linking the
# built archives, a settings record in click mode so that a page waits for a
# click), and the share of one core it takes (utime + stime of all its
# threads, from /proc/PID/stat) over fixed windows after the boot:
#
#   title       5 s at the title, from 11 s after the window appeared
#   page        5 s on chapter 1's first page, waiting for a click (its
#               click-wait sign animating), from 5 s after "new game"
#   cross-fade  2 s from the click that starts chapter 1's background
#               cross-fade at speed 2 (120 frames), the page before it
#               reached by clicks 2.5 s apart
#
# Each figure is the median of RUNS runs (default 5).
#   bench/cpu.sh [BUILD-DIR] [RUNS]     (default build/, a release build)
# BUILD-DIR is a build tree (game/lumo, game/data/, tools/mksave/mksave) or a
# directory holding lumo, data/ and mksave. LUMO_CPU_SHOTS=DIR keeps a
# screenshot from the middle of each window for a look. The game runs once
# per user, so the runs hold the user's lock of the real game as the window
# tests do (tests/e2e/real_game_lock.sh), and a copy of the game that no such
# run started (looked for with the build's guard probe, when it has one) ends
# the benchmark at once.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
runs="${2:-5}"

if [ -x "$build/game/lumo" ]; then
  game="$build/game/lumo" data="$build/game/data" mksave="$build/tools/mksave/mksave"
  guard_probe="$build/tests/e2e/lumo_guard_probe"
else
  game="$build/lumo" data="$build/data" mksave="$build/mksave" guard_probe="$build/lumo_guard_probe"
fi
[ -x "$guard_probe" ] || guard_probe=""
source tests/e2e/real_game_lock.sh
for file in "$game" "$mksave"; do
  [ -x "$file" ] || { echo "no $file" >&2; exit 2; }
done
for tool in xvfb-run xdotool import flock; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

if [ -z "${LUMO_CPU_INSIDE_XVFB:-}" ]; then
  export LUMO_CPU_INSIDE_XVFB=1
  real_game_lock "$guard_probe" || exit 1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi

export SDL_AUDIODRIVER=dummy
ticks="$(getconf CLK_TCK)"
work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
# utime + stime of the whole process (all threads), in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat"; }
# The share of one core (percent) over the next $1 seconds.
measure() {
  local t0 c0 t1 c1
  t0="$(now)" c0="$(cpu_ticks)"
  if [ -n "${LUMO_CPU_SHOTS:-}" ]; then
    sleep "$(awk -v s="$1" 'BEGIN { print s / 2 }')"
    import -window root "$LUMO_CPU_SHOTS/$2-$run.png"
    sleep "$(awk -v s="$1" -v a="$t0" -v b="$(now)" 'BEGIN { r = s - (b - a); print (r > 0 ? r : 0) }')"
  else
    sleep "$1"
  fi
  t1="$(now)" c1="$(cpu_ticks)"
  awk -v c="$((c1 - c0))" -v hz="$ticks" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", 100 * c / hz / (b - a) }'
}
rest() { xdotool mousemove "$((wx + 760))" "$((wy + 30))"; }
click() {
  xdotool mousemove "$((wx + $1))" "$((wy + $2))"
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
  # The release counts where the pointer is when the game reads it.
  sleep 0.15
}

[ -n "${LUMO_CPU_SHOTS:-}" ] && mkdir -p "$LUMO_CPU_SHOTS"
title=() page=() fade=()
for ((run = 1; run <= runs; ++run)); do
  dir="$work/game$run"
  mkdir -p "$dir/data" "$dir/save"
  cp "$game" "$dir/lumo"
  for archive in "$data"/*.BIN; do ln -s "$(readlink -f "$archive")" "$dir/data/"; done
  "$mksave" system --out "$dir/save/system.dat" --text-option-a 0 > /dev/null
  # The pointer over the window as it appears gives it the focus (there is
  # no window manager); it stays over the window, resting in its top-right
  # corner (the game's cursor drawn there) until a click is due: leaving the
  # window would take the focus away for good.
  xdotool mousemove 640 512
  real_game_free "$guard_probe" || exit 1
  "$dir/lumo" > "$dir/out.txt" 2>&1 9>&- &
  pid=$!
  real_game_started "$pid"
  window=""
  for ((i = 0; i < 300; ++i)); do
    window="$(xdotool search --classname '^lumo$' 2> /dev/null | head -1)" || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no game window: $(cat "$dir/out.txt")" >&2; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^X=/wx=/; s/^Y=/wy=/' | grep '^w[xy]=')"

  sleep 1
  rest
  sleep 10
  title+=("$(measure 5 title)")
  # New game, then the first page waits for a click.
  xdotool mousemove "$((wx + 600))" "$((wy + 210))"
  sleep 0.5
  click 600 210
  rest
  sleep 5
  page+=("$(measure 5 page)")
  # Twelve pages on, the page before the cross-fade; its click starts it.
  for ((k = 0; k < 12; ++k)); do
    click 400 300
    rest
    sleep 2.5
  done
  click 400 300
  rest
  fade+=("$(measure 2 crossfade)")
  kill -TERM "$pid"
  wait "$pid" || true
  pid=""
  [ -s "$dir/out.txt" ] && cat "$dir/out.txt" >&2
  echo "run $run: title ${title[-1]} %, page ${page[-1]} %, cross-fade ${fade[-1]} %"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "share of one core, median of $runs runs ($(nproc) processors, $(lscpu | sed -n 's/^Model name: *//p'))"
printf '  %-11s %6s %%   (goal <= 3 %%)\n' title "$(median "${title[@]}")"
printf '  %-11s %6s %%   (goal <= 3 %%)\n' page "$(median "${page[@]}")"
printf '  %-11s %6s %%   (goal <= 25 %%)\n' cross-fade "$(median "${fade[@]}")"
