#!/usr/bin/env bash
# The main command (tools/run.sh), in a Wine prefix and on a virtual display of its own:
# its default run rehearses every visit of tools/demo/visits.txt with the expected
# verdicts; however it ends (its time is up, Ctrl-C), nothing it started is left running;
# a display and Wine server that ran before it still run after it; setup mode shows the
# setup dialog.
#   run-command-test.sh <build tree> <template prefix>
set -euo pipefail
set -m  # every background run gets its own process group with Ctrl-C (SIGINT) not ignored
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(cd "$1" && pwd)
template=${2:?template prefix}
work=$(mktemp -d "$tree/run-command-test.XXXXXX")
prefix=$work/wineprefix
mark=EBX_RUN_COMMAND_TEST=$$-$RANDOM  # inherited by everything a run starts

number=$(( $(sed -n 's/^EBX_DISPLAY:[A-Z]*=://p' "$tree/CMakeCache.txt") + 1000 ))
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
unset DISPLAY
export EBX_RUN_PREFIX=$prefix EBX_RUN_DISPLAY=:$number EBX_RUN_DIR=$work EBX_RUN_SECONDS=6
prefix_tool() { env WINEPREFIX="$prefix" DISPLAY=":$number" "$root/tools/harness/wine-prefix.sh" "$@"; }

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

# A copy of the build tree's template prefix (made by the test fixture; no new boot): no
# COM port or webcam the other tests register is in it.
prefix_tool copy "$template"

nothing_running() { [ -z "$(prefix_tool running)" ]; }
nothing_marked() { [ -z "$(marked)" ]; }
expect_nothing_left() {
  nothing_running || fail "$1: still running: $(prefix_tool running | tr '\n' ' ')"
  # Processes the Wine server ended a moment ago may still be on their way out.
  wait_until 10 nothing_marked || fail "$1: left behind: $(ps -o pid=,comm= -p "$(marked | paste -sd,)" | tr '\n' ' ')"
}
expect_kiosk_ran() {
  compgen -G "$work/screenshots/*.png" >/dev/null || fail "$1: no screenshot of the kiosk"
  [ -f "$work/demo/Ebrodex.log" ] || fail "$1: the kiosk wrote no work log"
}

# The rehearsal's summary: "  <n>-<visit>  <reader line>  <verdict>".
expect_visit() {  # expect_visit <label> <verdict>
  grep -qE "^  $1 +.* $2\$" "$work/timed.log" || fail "default run: visit $1 did not end in '$2'"
}
expect_shot() { compgen -G "$work/screenshots/*-$1.png" >/dev/null || fail "default run: no screenshot $1"; }
expect_png() {  # the photo decodes, and is the simulated camera's picture (640 x 480)
  [ "$(/usr/bin/identify -format '%m %wx%h' "$1" 2>/dev/null)" = "PNG 640x480" ] ||
    fail "default run: $1 is not the camera's picture: $(/usr/bin/identify "$1" 2>&1)"
}

# 1. The default run, one whole cycle of tools/demo/visits.txt: every visit's verdict, a
# screenshot of each screen, the test photos and the saved results; then the kiosk is
# closed, and the display and the Wine server it started stop.
nothing_running || fail "the test's display or prefix is in use"
env -u EBX_RUN_SECONDS "$mark" "$root/tools/run.sh" >"$work/timed.log" 2>&1 || fail "default run: exit status $?"
expect_kiosk_ran "default run"
expect_visit 1-passed "RESULT = ADMITTED"
expect_visit 2-failed "RESULT = NOT ADMITTED"
expect_visit 3-repeat "blocked: tested within the block period"
expect_visit 4-unknown "Card ID not found"
expect_visit 5-nobreath "no breath in 15 s"
for screen in 1-passed-StateResultGood 2-failed-StateResultDrunk 3-repeat-StateUserBlocked \
  4-unknown-StateUserNotFound 5-nobreath-StateUserNoAlco; do expect_shot "$screen"; done
grep -q "^Test photos (2):" "$work/timed.log" || fail "default run: not two test photos"
grep -q "^Changed patient.profile files (2):" "$work/timed.log" || fail "default run: not two saved results"
while IFS= read -r photo; do expect_png "$photo"; done < <(sed -n 's/^  \(\/.*\.ebrodex\.png\)$/\1/p' "$work/timed.log")
expect_nothing_left "default run"

# 2. Ctrl-C while the kiosk runs: the signal goes to the run's whole process group.
rm -rf "$work/screenshots"  # the default run's, which would count as this run's
env "$mark" EBX_RUN_SECONDS=0 "$root/tools/run.sh" >"$work/interrupted.log" 2>&1 &
run=$!
kiosk_shown() { compgen -G "$work/screenshots/*-StateIdle.png" >/dev/null; }
wait_until 300 kiosk_shown || fail "interrupted run: the kiosk never showed its idle screen"
kill -INT -- "-$run"
ended() { ! kill -0 "$run" 2>/dev/null; }
wait_until 120 ended || fail "interrupted run: still running two minutes after Ctrl-C"
status=0
wait "$run" || status=$?
[ "$status" -eq 130 ] || fail "interrupted run: exit status $status, not 130"
grep -q "^Rehearsal stopped." "$work/interrupted.log" && grep -q "^Work log: " "$work/interrupted.log" ||
  fail "interrupted run: no summary after Ctrl-C"
expect_nothing_left "interrupted run"

# 3. A display and a Wine server already running (a test run on the same tree) stay.
prefix_tool up
before=$(prefix_tool running)
[ "$(echo "$before" | wc -l)" -eq 2 ] || fail "could not bring up a display and a Wine server: $before"
env "$mark" "$root/tools/run.sh" >"$work/beside.log" 2>&1 || fail "run beside others: exit status $?"
expect_kiosk_ran "run beside others"
[ "$(prefix_tool running)" = "$before" ] || fail "run beside others: had $before, left $(prefix_tool running)"
wait_until 10 nothing_marked || fail "run beside others: left behind: $(ps -o pid=,comm= -p "$(marked | paste -sd,)" | tr '\n' ' ')"
prefix_tool stop server display

# 4. Setup mode: no visits, a screenshot every 3 s for its time, then it ends as the others do.
rm -rf "$work/screenshots"
env "$mark" EBX_RUN_ARGS=/setup "$root/tools/run.sh" >"$work/setup.log" 2>&1 || fail "setup run: exit status $?"
compgen -G "$work/screenshots/*-setup.png" >/dev/null || fail "setup run: no screenshot of the setup dialog"
expect_nothing_left "setup run"
echo "PASS"
