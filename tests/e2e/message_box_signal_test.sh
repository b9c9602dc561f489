#!/usr/bin/env bash
# End-to-end test under Xvfb: a close signal while an "ERROR" message box is
# up closes the box and ends the program (a box left up would hold it until
# clicked), with the status the program would have had (a failure's -1, or 0
# for a close request), and leaves no window behind; a program killed with
# SIGKILL leaves no box. The time from the signal to the end is printed; it
# is not held to a figure, which a loaded machine would miss.
#
# Each case runs a copy of the game in a directory of its own (the program
# finds its data/ and save/ next to the program file).
#
# usage: message_box_signal_test.sh GAME GUARD_PROBE
set -uo pipefail

game="$(realpath "$1")"
guard_probe="$2"
skip=77
source "$(dirname "$0")/real_game_lock.sh"

for tool in xvfb-run xwininfo flock; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIP: $tool is not installed"
    exit "$skip"
  fi
done

if [ -z "${LUMO_E2E_INSIDE_XVFB:-}" ]; then
  real_game_lock "$guard_probe" || exit 1
  LUMO_E2E_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

data="$(dirname "$game")/data"
work="$(mktemp -d)"
running=""
# The copy started here is gone before the lock is let go.
cleanup() {
  [ -n "$running" ] && kill -KILL "$running" 2> /dev/null && wait "$running" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# Polls a command for up to $1 tenths of a second.
poll() {
  local tries="$1"
  shift
  local i
  for ((i = 0; i < tries; ++i)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

windows_named() { xwininfo -root -tree | grep -c "\"$1\""; }
has_error_box() { [ "$(windows_named ERROR)" -gt 0 ]; }
no_error_box() { ! has_error_box; }
no_game_window() { [ "$(windows_named 'ルモの灯')" -eq 0 ]; }
has_exited() { ! kill -0 "$1" 2> /dev/null; }

# A game directory: the program, the demo archives but `missing`, and a
# settings record when `record` names a file of bytes for it.
make_game() {
  local dir="$1" missing="$2" record="$3"
  mkdir -p "$dir/data" "$dir/save"
  cp "$game" "$dir/lumo"
  local archive
  for archive in "$data"/DATA*.BIN; do
    [ "$(basename "$archive")" = "$missing" ] || ln -s "$archive" "$dir/data/"
  done
  [ -n "$record" ] && cp "$record" "$dir/save/system.dat"
  return 0
}

# A record cut short: as damaged as one whose check fails.
printf 'not a settings record' > "$work/short.dat"

# case name | archive left out | settings record | audio driver | signal | status
cases=(
  "missing DATA1|DATA1.BIN||dummy|TERM|255"
  "missing DATA1|DATA1.BIN||dummy|HUP|255"
  "damaged settings record||$work/short.dat|dummy|TERM|0"
  "damaged settings record||$work/short.dat|dummy|INT|0"
  # The first of the four sound card messages: the other three never show.
  "no sound card|||none|TERM|0"
)

n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name missing record audio signal expected <<< "$entry"
  n=$((n + 1))
  dir="$work/game$n"
  make_game "$dir" "$missing" "$record"
  # The box of the case before may still hold the game's claim a moment.
  real_game_free "$guard_probe" || exit 1
  SDL_AUDIODRIVER="$audio" "$dir/lumo" > "$dir/out" 2> "$dir/err" 9>&- &
  running=$!
  real_game_started "$running"
  # Generous: a loaded machine or a sanitized build starts slowly.
  poll 600 has_error_box || fail "$name: no message box appeared: $(cat "$dir/err")"
  start=$EPOCHREALTIME
  kill -"$signal" "$running"
  poll 300 has_exited "$running" || fail "$name: still running 30 s after SIG$signal"
  end=$EPOCHREALTIME
  wait "$running"
  status=$?
  running=""
  elapsed_ms=$(( (${end//[.,]/} - ${start//[.,]/}) / 1000 ))
  echo "$name, SIG$signal: exit $status after $elapsed_ms ms"
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status after SIG$signal, not $expected: $(cat "$dir/err")"
  # The box's helper goes a moment after the program: a loaded machine may
  # take seconds.
  poll 200 no_error_box || fail "$name: a message box is left on the screen"
  no_game_window || fail "$name: a game window is left on the screen"
done

# SIGKILL: the box's helper goes with the program.
dir="$work/killed"
make_game "$dir" DATA1.BIN ""
real_game_free "$guard_probe" || exit 1
SDL_AUDIODRIVER=dummy "$dir/lumo" > "$dir/out" 2> "$dir/err" 9>&- &
running=$!
real_game_started "$running"
poll 600 has_error_box || fail "SIGKILL: no message box appeared: $(cat "$dir/err")"
kill -KILL "$running"
wait "$running" 2> /dev/null
running=""
poll 200 no_error_box || fail "SIGKILL: the message box outlived the program"
echo "SIGKILL: no box left"
echo "PASS"
