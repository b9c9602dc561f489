#!/usr/bin/env bash
# End-to-end test of the game under Xvfb:
#   1. the window appears, captioned "ルモの灯", with an 800x600 client area,
#      centred and mapped, and the program keeps running and presenting frames (white
#      painted over the window from outside is covered by its next frame);
#   2. a second instance shows "多重起動のため終了します。" (dismissed here with
#      Return), creates no window and exits with -1 (255);
#   3. a close request ends the first instance with exit code 0.
# Under Xvfb SDL's renderer would draw on the processor: the game shows its
# frames through the window surface and holds no OpenGL (step 1).
# There is no window manager under Xvfb, and `xdotool windowclose` destroys
# the window under the client instead of asking it to close, so the probe
# sends the close request (WM_DELETE_WINDOW) the way a window manager does.
#
# usage: game_window_test.sh GAME X_PROBE GUARD_PROBE
set -uo pipefail

game="$1"
probe="$2"
guard_probe="$3"
skip=77
source "$(dirname "$0")/real_game_lock.sh"

for tool in xvfb-run xdotool xwininfo flock; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIP: $tool is not installed"
    exit "$skip"
  fi
done

if [ -z "${LUMO_E2E_INSIDE_XVFB:-}" ]; then
  real_game_lock "$guard_probe" || exit 1
  LUMO_E2E_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
unset SDL_FRAMEBUFFER_ACCELERATION
work="$(mktemp -d)"
first=""
second=""
# The copies started here are gone before the lock is let go.
cleanup() {
  [ -n "$second" ] && kill -KILL "$second" 2> /dev/null && wait "$second" 2> /dev/null
  [ -n "$first" ] && kill -KILL "$first" 2> /dev/null && wait "$first" 2> /dev/null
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

game_windows() { xdotool search --classname '^lumo$' 2> /dev/null; }
error_box() { xwininfo -root -tree | awk '/"ERROR"/ {print $1; exit}'; }
has_game_window() { [ -n "$(game_windows)" ]; }
has_error_box() { [ -n "$(error_box)" ]; }
has_exited() { ! kill -0 "$1" 2> /dev/null; }

# --- 1. the window ----------------------------------------------------------
real_game_free "$guard_probe" || exit 1
"$game" > "$work/first.out" 2> "$work/first.err" 9>&- &
first=$!
real_game_started "$first"
# The waits are generous: a loaded machine or a sanitized build may take
# many seconds to start the game or to show a message box.
poll 600 has_game_window || fail "no game window appeared"
window="$(game_windows | head -1)"
# An empty id would make xwininfo wait for a click on some window.
[ -n "$window" ] || fail "the game window went away as it appeared"
info="$(xwininfo -id "$window")"
echo "$info"
grep -q '"ルモの灯"' <<< "$info" || fail "caption is not ルモの灯"
grep -q 'Width: 800$' <<< "$info" || fail "client width is not 800"
grep -q 'Height: 600$' <<< "$info" || fail "client height is not 600"
# Centred on the screen (there is no window manager to move it).
root="$(xwininfo -root)"
centre_x=$(( ($(awk '/Width:/ {print $2}' <<< "$root") - 800) / 2 ))
centre_y=$(( ($(awk '/Height:/ {print $2}' <<< "$root") - 600) / 2 ))
grep -q "Absolute upper-left X:  $centre_x\$" <<< "$info" || fail "window is not centred horizontally (x $centre_x expected)"
grep -q "Absolute upper-left Y:  $centre_y\$" <<< "$info" || fail "window is not centred vertically (y $centre_y expected)"
poll 300 bash -c "xwininfo -id $window | grep -q 'Map State: IsViewable'" || fail "window is not mapped"
# Running frames: a frame presented over the white (the probe waits for
# one), and after it the game still running, the window still shown, and no
# message box in the way of the frames.
"$probe" repaints "$window" || fail "no frame was presented: $(cat "$work/first.err")"
kill -0 "$first" 2> /dev/null || fail "the game ended by itself: $(cat "$work/first.err")"
has_error_box && fail "the game shows a message box: $(cat "$work/first.err")"
xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "window was unmapped"
# The renderer was tried in a child process that took its OpenGL with it.
gl="$(grep -E '/libGL\.|/libGLX|/libEGL|/libLLVM|_dri\.so' "/proc/$first/maps" | head -1)"
[ -z "$gl" ] || fail "the game holds OpenGL after choosing how to present: $gl"

# --- 2. a second instance -----------------------------------------------------
"$game" > "$work/second.out" 2> "$work/second.err" 9>&- &
second=$!
real_game_started "$second"
shown=""
# Return is pressed again every half second while the box is up: a key sent
# before the box reads its input is lost.
for ((i = 0; i < 1200; ++i)); do
  if has_exited "$second"; then break; fi
  if has_error_box; then
    shown="box"
    if ((i % 5 == 0)); then
      box="$(error_box)"
      xdotool windowfocus "$box" 2> /dev/null
      xdotool key Return 2> /dev/null
    fi
  fi
  sleep 0.1
done
poll 600 has_exited "$second" || fail "the second instance did not end"
wait "$second"
second_status=$?
second=""
if [ -z "$shown" ]; then
  # No display for a message box: the text goes to standard error.
  grep -q '多重起動のため終了します。' "$work/second.err" && shown="stderr"
fi
[ -n "$shown" ] || fail "the second instance showed no message"
[ "$second_status" -eq 255 ] || fail "the second instance exited with $second_status, not 255"
[ "$(game_windows | wc -l)" -eq 1 ] || fail "the second instance made a window"
echo "second instance: message ($shown), exit $second_status"

# --- 3. a close request ---------------------------------------------------------
"$probe" close "$window" || fail "the close request could not be sent"
poll 600 has_exited "$first" || fail "the game did not end after the close request"
wait "$first"
first_status=$?
first=""
[ "$first_status" -eq 0 ] || fail "the game exited with $first_status after the close request: $(cat "$work/first.err")"
echo "close request: exit $first_status"
echo "PASS"
