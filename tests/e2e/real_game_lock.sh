# Sourced by the scripts that start the real game (the window tests here and
# bench/cpu.sh). The game runs once per user, whatever the X display, so
# every such run of this user, from any checkout or build, takes one lock and
# starts copies of the game only while it holds it:
#
#   real_game_lock [GUARD_PROBE]  waits for the lock (kept open on descriptor
#                                 9, across exec), then as real_game_free
#   real_game_free [GUARD_PROBE]  waits until no copy of the game holds the
#                                 game's single-instance claim
#   real_game_started PID         notes a copy this run started
#   "$game" 9>&- ...              starts a copy without the lock's descriptor
#
# Under the lock, a copy holding the claim is one that a run started, still
# ending (a message box's helper keeps the claim a moment after the game), or
# one that no run started. The first is waited for, up to a limit; for the
# other the run fails at once, saying so. The copies the runs started are
# noted in the lock file itself, emptied whenever a run takes the lock with
# the claim free. GUARD_PROBE is the built guard_probe; without it the claim
# is not looked at.
#
# The lock is in the user's runtime directory, or in /tmp where there is
# none (not $TMPDIR: it must be the same file for every run of the user).

real_game_lock_dir="${XDG_RUNTIME_DIR:-}"
if [ -z "$real_game_lock_dir" ] || [ ! -d "$real_game_lock_dir" ] || [ ! -w "$real_game_lock_dir" ]; then
  real_game_lock_dir=/tmp
fi
real_game_lock_file="$real_game_lock_dir/lumo-$(id -u)-real-game.lock"
# How long a copy that a run started may take to end.
real_game_ending_limit=30

real_game_lock() {
  if ! exec 9>> "$real_game_lock_file"; then
    echo "cannot open the real game's lock $real_game_lock_file"
    return 1
  fi
  if ! flock -n 9; then
    echo "waiting for $real_game_lock_file: another run of the real game holds it"
    flock 9 || return 1
  fi
  real_game_free "${1:-}" || return 1
  : > "$real_game_lock_file"
}

real_game_free() {
  local probe="${1:-}"
  [ -n "$probe" ] || return 0
  local holder deadline=$((SECONDS + real_game_ending_limit))
  while holder="$("$probe")"; do
    if ! grep -qxF "$holder" "$real_game_lock_file"; then
      echo "another copy of the game is running: close it and run again"
      return 1
    fi
    if ((SECONDS >= deadline)); then
      echo "a copy of the game started by an earlier run (process $holder) did not end within $real_game_ending_limit s"
      return 1
    fi
    sleep 0.1
  done
}

real_game_started() { echo "$1" >> "$real_game_lock_file"; }
