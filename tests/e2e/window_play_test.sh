#!/usr/bin/env bash
# The game played in its real window under Xvfb, the way a player starts it:
# build/game/lumo copied into a fresh game directory whose data/ links the
# built archives and whose save/ holds a click-mode settings record made by
# mksave. xdotool plays:
#
#   title -> 環境設定 (one xdotool click: pressed and released at once)
#   -> the settings' close button -> title -> はじめから
#   -> chapter 1's first page -> right click -> セーブ
#   -> slot 1 -> セーブする -> はい -> back to the game -> タイトルへ戻る
#   -> はい -> the title's つづきから (save and load) -> slot 1 -> ロードする
#   -> はい
#
# and checks that
#   - every screen on the way shows what the headless backend draws for the
#     same clicks (this test's own run of lumo_play, in <out>/reference/);
#     the window is screenshot (xwd) until it does, so the waits are polls;
#   - save/save01.dat reads back with mksave: chapter 1, its script offset a
#     command boundary of chapter 1 in the compiler's map, a 256x256 JPEG
#     thumbnail;
#   - the window after the load matches the click-mode play-through's frame
#     of the restored page (expected/click/restored.png);
#   - no "ERROR" message box appeared at any point;
#   - a close request ends the program with exit code 0.
#
# Pixels that move in real time are left out of every comparison: the
# game's cursor cell at the pointer and the click-wait indicator, and, once
# slot 1 holds the save, that slot's thumbnail and date (the real clock).
# On a mismatch the last screenshot and a difference picture are kept in
# the output directory and named.
#
# Skipped (exit 77) when Xvfb, the X tools or ImageMagick are missing, or
# when the expected frame of the restored page has not been made yet.
#
# usage: window_play_test.sh GAME X_PROBE FRAME_COMPARE MKSAVE LUMO_PLAY DATA_DIR SCRIPT_MAP RESTORED_PNG
#                            CLICK_PLAY OUT_DIR GUARD_PROBE
set -uo pipefail

skip=77
if [ "$#" -ne 11 ]; then
  echo "usage: $0 GAME X_PROBE FRAME_COMPARE MKSAVE LUMO_PLAY DATA_DIR SCRIPT_MAP RESTORED_PNG CLICK_PLAY OUT_DIR GUARD_PROBE"
  exit 2
fi
game="$(realpath "$1")"
probe="$2"
frame_compare="$3"
mksave="$4"
lumo_play="$5"
data="$(realpath "$6")"
map="$7"
restored="$8"
click_play="$9"
out="${10}"
guard_probe="${11}"
source "$(dirname "$0")/real_game_lock.sh"

for tool in xvfb-run xdotool xwd convert identify flock; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIP: $tool is not installed"
    exit "$skip"
  fi
done
if [ ! -f "$restored" ]; then
  echo "SKIP: $restored is missing (the click-mode play-through's frame of the restored page)"
  exit "$skip"
fi

if [ -z "${LUMO_E2E_INSIDE_XVFB:-}" ]; then
  real_game_lock "$guard_probe" || exit 1
  LUMO_E2E_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
pid=""
# The copy started here is gone before the lock is let go.
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
started=$SECONDS

fail() {
  echo "FAIL: $*"
  if [ -s "$work/game.err" ]; then
    echo "--- the game's standard error:"
    cat "$work/game.err"
  fi
  exit 1
}

# --- the play ---------------------------------------------------------------
# One row per step: the name of the screen it leads to, the pointer
# (client pixels), the button clicked there (none: the pointer is only
# moved; tap: the left button as one xdotool click, with no time between
# the press and the release), the frames the headless run waits after the click before it takes
# its picture (for the page: after the label first_page), the seconds the
# window is given to show the same, and whether slot 1 is masked (it holds
# the real save from the save on). The pointer stays where it clicked, and
# the game's cursor cell there is masked.
#
# The title's 環境設定 is at (600,310), the settings' close button at
# (690,48). The save screen's slot 1 frame is at (42,136); its menu opens to its
# right, the confirmation over the menu. The right-click menu's panel is at
# (528,264): タイトルへ戻る is its first row, セーブ its fourth. Coming back
# from the save screen the menu is still open (a right click would close
# it), so タイトルへ戻る is clicked at once.
steps=(
  # name          x    y    button frames seconds slot1
  "title          900  700  none   61     90      no"
  "settings       600  310  tap    150    30      no"
  "title-back     690  48   left   200    30      no"
  "page           600  210  left   300    60      no"
  "menu           400  300  right  20     30      no"
  "save-screen    600  372  left   150    30      no"
  "slot-menu      120  200  left   20     30      no"
  "save-confirm   300  170  left   20     30      no"
  "saved          280  205  left   60     30      yes"
  "resumed        700  50   left   150    30      yes"
  "title-confirm  600  290  left   20     30      yes"
  "title-again    560  320  left   200    30      yes"
  "load-screen    600  255  left   150    30      yes"
  "load-menu      120  200  left   20     30      yes"
  "load-confirm   300  165  left   20     30      yes"
)
# The last click is the load's はい at (280,200). The pointer while the
# restored page is compared: where the click-mode play-through has it (its
# last pointer before that frame), so that the same cursor cell is masked.
final_x=900
final_y=700
if [ -f "$click_play" ]; then
  read -r final_x final_y < <(awk '$1 == "pointer" {x = $2; y = $3} $1 == "expect" && $2 == "restored" {print x, y; exit}' "$click_play")
  final_x="${final_x:-900}"
  final_y="${final_y:-700}"
fi

slot1_mask="42,136,164,150"
# The click-wait indicator, 16x16 at the window's bottom right with a pixel
# around it: where msgwin puts it on the chapter's first page, and where
# the window's default rectangle puts it from the next page on.
indicator_masks=(--mask 746,567,18,18 --mask 772,567,18,18)
record_options=(--text-option-a 0 --unlock-level 7)

# --- the reference frames: the same clicks on the headless backend ------------
script="$out/reference.play"
{
  echo "# Written by window_play_test.sh: the window's play on the headless backend."
  echo "mksave system --out save/system.dat ${record_options[*]}"
  echo "limit 8000"
  for row in "${steps[@]}"; do
    read -r name x y button frames seconds slot1 <<< "$row"
    echo "pointer $x $y"
    echo "wait frames 2"
    if [ "$name" = title ]; then
      echo "wait scene title"
    elif [ "$button" = tap ]; then
      echo "click left"
    else
      echo "click $button"
    fi
    [ "$name" = page ] && echo "wait label 1 first_page"
    echo "wait frames $frames"
    echo "expect $name"
  done
  echo "pointer 280 200"
  echo "wait frames 2"
  echo "click left"
  echo "wait frames 2"
  echo "pointer $final_x $final_y"
  echo "wait frames 400"
  echo "expect restored"
} > "$script"
if ! "$lumo_play" --bless --expected "$out/reference" --out "$out/reference-run" "$script" > "$out/reference.log" 2>&1; then
  cat "$out/reference.log"
  fail "the headless run of the same clicks failed ($script)"
fi

# --- the game directory ---------------------------------------------------------
gamedir="$work/game"
mkdir -p "$gamedir/data" "$gamedir/save"
for archive in "$data"/DATA*.BIN; do ln -s "$archive" "$gamedir/data/"; done
cp "$game" "$gamedir/lumo"
"$mksave" system --out "$gamedir/save/system.dat" "${record_options[@]}" > /dev/null ||
  fail "mksave could not write the settings record"

real_game_free "$guard_probe" || exit 1
"$gamedir/lumo" > "$work/game.out" 2> "$work/game.err" 9>&- &
pid=$!
real_game_started "$pid"

# --- polls ------------------------------------------------------------------------
error_boxes() { xdotool search --name '^ERROR$' 2> /dev/null; }

# Every poll ends the test when the game has gone or a message box is up.
check_game() {
  [ -n "$(error_boxes)" ] && fail "an ERROR message box appeared"
  kill -0 "$pid" 2> /dev/null || fail "the game ended by itself"
}

# Generous: a loaded machine or a sanitized build starts slowly.
window=""
deadline=$((SECONDS + 90))
while ((SECONDS < deadline)); do
  check_game
  window="$(xdotool search --classname '^lumo$' 2> /dev/null | head -1)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no game window appeared"

shoot() { xwd -id "$window" -silent 2> /dev/null | convert xwd:- PNG24:"$1" 2> /dev/null; }

# await NAME EXPECTED SECONDS X Y SLOT1: screenshots until the window shows
# EXPECTED with the cursor cell at (X, Y), the indicator and perhaps slot 1
# masked; fails after SECONDS, keeping the last screenshot and the difference.
await() {
  local name="$1" expected="$2" seconds="$3" x="$4" y="$5" slot1="$6"
  local masks=("${indicator_masks[@]}" --mask "$x,$y,32,32")
  [ "$slot1" = yes ] && masks+=(--mask "$slot1_mask")
  local deadline=$((SECONDS + seconds))
  local shot="$work/shot.png"
  while :; do
    check_game
    if shoot "$shot" && "$frame_compare" "${masks[@]}" "$expected" "$shot" > /dev/null; then
      echo "$name: shown after $((SECONDS - started)) s"
      return 0
    fi
    ((SECONDS < deadline)) || break
  done
  cp "$shot" "$out/$name.actual.png" 2> /dev/null
  local differing
  differing="$("$frame_compare" "${masks[@]}" --diff "$out/$name.diff.png" "$expected" "$out/$name.actual.png")"
  fail "the window did not show $name within $seconds s ($differing; expected $expected);" \
    "screenshot: $out/$name.actual.png, difference (red): $out/$name.diff.png"
}

# A click as a player makes it. The pauses in it are input, not waits for
# the program: the game reads the pointer and the buttons from the X server
# once a frame, so, as a player's hand does, the pointer rests on the place
# before the press, the button is held, and the pointer rests after the
# release (a control acts on the release where the pointer is then), each
# for several frames, so that the game reads each state. What the click
# leads to is then waited for by polling the window (await).
press() {
  local x="$1" y="$2" button="$3"
  xdotool mousemove --window "$window" "$x" "$y"
  [ "$button" = none ] && return
  if [ "$button" = tap ]; then
    sleep 0.1
    # Press and release in one go, both between two of the game's frames
    # (as a quick tap on a touchpad arrives): the click must still count.
    xdotool click 1
    sleep 0.2
    return
  fi
  local code=1
  [ "$button" = right ] && code=3
  sleep 0.1
  xdotool mousedown "$code"
  sleep 0.15
  xdotool mouseup "$code"
  sleep 0.2
}

save_file="$gamedir/save/save01.dat"
for row in "${steps[@]}"; do
  read -r name x y button frames seconds slot1 <<< "$row"
  press "$x" "$y" "$button"
  await "$name" "$out/reference/$name.png" "$seconds" "$x" "$y" "$slot1"
  if [ "$name" = saved ]; then
    deadline=$((SECONDS + 30))
    until [ -s "$save_file" ] || ((SECONDS >= deadline)); do sleep 0.1; done
    [ -s "$save_file" ] || fail "the save wrote no $save_file"
  fi
done

# --- the restored page --------------------------------------------------------------
# The confirmation's はい; the pointer goes where the play-through has it
# once the screen has begun to fade out (the release was seen on はい).
press 280 200 left
deadline=$((SECONDS + 30))
while ((SECONDS < deadline)); do
  check_game
  shoot "$work/shot.png" || break
  "$frame_compare" "${indicator_masks[@]}" --mask "280,200,32,32" --mask "$slot1_mask" \
    "$out/reference/load-confirm.png" "$work/shot.png" > /dev/null || break
done
xdotool mousemove --window "$window" "$final_x" "$final_y"
masks=("${indicator_masks[@]}" --mask "$final_x,$final_y,32,32")
deadline=$((SECONDS + 45))
shot="$work/shot.png"
while :; do
  check_game
  # A character blinks on the restored page: a screenshot of the blink is
  # taken again.
  if shoot "$shot" && "$frame_compare" "${masks[@]}" "$restored" "$shot" > /dev/null; then
    echo "restored: shown after $((SECONDS - started)) s"
    break
  fi
  if ((SECONDS >= deadline)); then
    cp "$shot" "$out/restored.actual.png"
    differing="$("$frame_compare" "${masks[@]}" --diff "$out/restored.diff.png" "$restored" "$out/restored.actual.png")"
    note=""
    if "$frame_compare" "${masks[@]}" "$out/reference/restored.png" "$out/restored.actual.png" > /dev/null; then
      note=" (the window does show this test's own headless frame $out/reference/restored.png: the click-mode play-through restores another page)"
    fi
    fail "the restored page does not match $restored ($differing)$note;" \
      "screenshot: $out/restored.actual.png, difference (red): $out/restored.diff.png"
  fi
done

# --- the save file ------------------------------------------------------------------
"$mksave" print-save "$save_file" --map "$map" > "$out/save01.txt" 2>&1 ||
  fail "mksave does not accept $save_file: $(cat "$out/save01.txt")"
grep -qx 'chapter 1' "$out/save01.txt" || fail "save01.dat is not of chapter 1: $(grep '^chapter' "$out/save01.txt")"
offset="$(awk '$1 == "current.script-offset" {print $2}' "$out/save01.txt")"
read -r start end < <(awk '$1 == "script" && $2 == 1 {print $3, $4}' "$map")
[ -n "$offset" ] && [ -n "$start" ] || fail "no script offset in save01.dat, or no chapter 1 in $map"
((offset >= start && offset < end)) || fail "save01.dat's script offset $offset lies outside chapter 1 ($start..$end)"
grep -q "^command $offset " "$map" || fail "save01.dat's script offset $offset is not a command boundary of $map"
tail -c +1025 "$save_file" > "$work/thumbnail"
thumbnail="$(identify -format '%m %wx%h' "$work/thumbnail" 2> /dev/null)"
[ "$thumbnail" = "JPEG 256x256" ] || fail "save01.dat's thumbnail is not a 256x256 JPEG: ${thumbnail:-unreadable}"
echo "save01.dat: chapter 1, script offset $offset ($(grep "^command $offset " "$map" | cut -d' ' -f5), line $(grep "^command $offset " "$map" | cut -d' ' -f4)), thumbnail $thumbnail"

# --- a close request --------------------------------------------------------------------
[ -n "$(error_boxes)" ] && fail "an ERROR message box appeared"
"$probe" close "$window" || fail "the close request could not be sent"
deadline=$((SECONDS + 60))
while kill -0 "$pid" 2> /dev/null && ((SECONDS < deadline)); do sleep 0.1; done
kill -0 "$pid" 2> /dev/null && fail "the game did not end after the close request"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the game exited with $status after the close request"
echo "close request: exit $status"
echo "PASS in $((SECONDS - started)) s"
