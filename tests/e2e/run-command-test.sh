#!/usr/bin/env bash
# The main command (tools/run.sh) for a few seconds, in a Wine prefix and on a virtual
# display of its own: however it ends (its time is up, Ctrl-C), nothing it started is left
# running; a display and Wine server that ran before it still run after it.
#   run-command-test.sh <build tree>
set -euo pipefail
set -m  # every background run gets its own process group with Ctrl-C (SIGINT) not ignored
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(cd "$1" && pwd)
work=$(mktemp -d "$tree/run-command-test.XXXXXX")
prefix=$work/wineprefix
mark=EBX_RUN_COMMAND_TEST=$$-$RANDOM  # inherited by everything a run starts

number=$(( $(sed -n 's/^EBX_DISPLAY:[A-Z]*=://p' "$tree/CMakeCache.txt") + 1000 ))
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
unset DISPLAY
export EBX_RUN_PREFIX=$prefix EBX_RUN_DISPLAY=:$number EBX_RUN_DIR=$work EBX_RUN_SECONDS=6
prefix_tool() { env WINEPREFIX="$prefix" DISPLAY=":$number" "$root/tools/wine-prefix.sh" "$@"; }

marked() {
  local entry
  for entry in /proc/[0-9]*; do
    grep -qzxF "$mark" "$entry/environ" 2>/dev/null && echo "${entry#/proc/}"
  done
  return 0
}
finish() {
  set +e
  prefix_tool stop server display
  local left
  left=$(marked)
  [ -z "$left" ] || kill -9 $left 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }; done
  exit 1
}
wait_until() {  # wait_until <seconds> <command...>
  local deadline=$(( $(date +%s) + $1 ))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# The tree's own prefix, made and warmed up by the test fixture: its system folder is
# shared through hard links (no run writes there), everything else is copied.
mkdir -p "$prefix/drive_c"
for entry in "$tree/wineprefix"/* "$tree/wineprefix"/.[!.]*; do
  [ "$(basename "$entry")" = drive_c ] || cp -a "$entry" "$prefix/"
done
for entry in "$tree/wineprefix/drive_c"/*; do
  if [ "$(basename "$entry")" = windows ]; then cp -al "$entry" "$prefix/drive_c/"; else cp -a "$entry" "$prefix/drive_c/"; fi
done

nothing_running() { [ -z "$(prefix_tool running)" ]; }
nothing_marked() { [ -z "$(marked)" ]; }
expect_nothing_left() {
  nothing_running || fail "$1: still running: $(prefix_tool running | tr '\n' ' ')"
  # Processes the Wine server ended a moment ago may still be on their way out.
  wait_until 10 nothing_marked || fail "$1: left behind: $(ps -o pid=,comm= -p "$(marked | paste -sd,)" | tr '\n' ' ')"
}
expect_kiosk_ran() {
  [ -f "$work/screenshots/shot-001.png" ] || fail "$1: no screenshot of the kiosk"
  [ -f "$work/demo/Ebrodex.log" ] || fail "$1: the kiosk wrote no work log"
}

# 1. Its time is up: the kiosk is closed, the display and the Wine server it started stop.
nothing_running || fail "the test's display or prefix is in use"
env "$mark" "$root/tools/run.sh" >"$work/timed.log" 2>&1 || fail "timed run: exit status $?"
expect_kiosk_ran "timed run"
expect_nothing_left "timed run"

# 2. Ctrl-C while the kiosk runs: the signal goes to the run's whole process group.
env "$mark" EBX_RUN_SECONDS=0 "$root/tools/run.sh" >"$work/interrupted.log" 2>&1 &
run=$!
kiosk_shown() { [ -f "$work/screenshots/shot-001.png" ]; }
wait_until 300 kiosk_shown || fail "interrupted run: the kiosk never showed"
kill -INT -- "-$run"
ended() { ! kill -0 "$run" 2>/dev/null; }
wait_until 120 ended || fail "interrupted run: still running two minutes after Ctrl-C"
status=0
wait "$run" || status=$?
[ "$status" -eq 130 ] || fail "interrupted run: exit status $status, not 130"
expect_nothing_left "interrupted run"

# 3. A display and a Wine server already running (a test run on the same tree) stay.
prefix_tool up
before=$(prefix_tool running)
[ "$(echo "$before" | wc -l)" -eq 2 ] || fail "could not bring up a display and a Wine server: $before"
env "$mark" "$root/tools/run.sh" >"$work/beside.log" 2>&1 || fail "run beside others: exit status $?"
expect_kiosk_ran "run beside others"
[ "$(prefix_tool running)" = "$before" ] || fail "run beside others: had $before, left $(prefix_tool running)"
wait_until 10 nothing_marked || fail "run beside others: left behind: $(ps -o pid=,comm= -p "$(marked | paste -sd,)" | tr '\n' ' ')"
echo "PASS"
