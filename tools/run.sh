#!/usr/bin/env bash
# Builds the shipped exes and runs the kiosk under Wine on its embedded default:
# on $DISPLAY when set, otherwise on a private virtual display. Screenshots of what
# it shows land in build/i686/screenshots (the folder is printed at the end).
# However it ends (time up, the kiosk closed, Ctrl-C) it stops what it started: the
# kiosk, the simulators, and the virtual display and Wine server when it started them;
# a display or Wine server that was already running (a test run on the same tree) stays.
#   EBX_RUN_SECONDS  how long the visits go on (default on a virtual display: one whole cycle
#                    of tools/demo/visits.txt, 45 s in setup mode; on $DISPLAY, or 0: until
#                    the kiosk is closed)
#   EBX_RUN_VISITS   another visits file (same format as tools/demo/visits.txt)
#   EBX_RUN_ARGS     arguments for Ebrodex.exe (e.g. "/setup" or "/logging")
# For a run beside another one (the tests use them):
#   EBX_RUN_PREFIX   the Wine prefix (default: the build tree's, build/i686/wineprefix)
#   EBX_RUN_DISPLAY  the virtual display used when $DISPLAY is unset (default: the build tree's)
#   EBX_RUN_DIR      where the demo's program folder and screenshots go (default: build/i686)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
# Only what the demonstration runs: the terminal, Restarter, the indexer, the simulated
# devices, the demo data and the window helper; the tests are left for tools/test.sh.
"$root/tools/build.sh" i686 --target Ebrodex Restarter EbrodexIndexer ftd2xx_sim_full camera_sim MakeDemoData KeepMaximized
tree=$root/build/i686
cache() { sed -n "s/^$1:[A-Z]*=//p" "$tree/CMakeCache.txt"; }

export WINEPREFIX=${EBX_RUN_PREFIX:-$(cache EBX_WINEPREFIX)} WINEDEBUG=-all WINELOADER=/usr/lib/wine/wine
out=${EBX_RUN_DIR:-$tree}
# Wine spells file names in the Unix locale's character set: keep it a UTF-8 one that exists.
if ! locale -a 2>/dev/null | grep -qix "$(echo "${LANG:-none}" | sed 's/utf-8/utf8/I')"; then export LANG=C.UTF-8; fi
if [ -n "${DISPLAY:-}" ]; then
  private_display=false
  default_seconds=0
else
  private_display=true
  export DISPLAY=${EBX_RUN_DISPLAY:-$(cache EBX_DISPLAY)}
  default_seconds=cycle
fi
seconds=${EBX_RUN_SECONDS:-$default_seconds}
program=$out/demo
kiosk="" keeper=""

# What already runs (a display, the prefix's Wine server) is someone else's and stays;
# what runs at the end and did not before, this run started, itself or through Wine.
ran_before=" $("$root/tools/harness/wine-prefix.sh" running | cut -d' ' -f1 | tr '\n' ' ') "
started_here() {
  local what
  for what in $("$root/tools/harness/wine-prefix.sh" running | cut -d' ' -f1); do
    [[ "$ran_before" == *" $what "* ]] || echo "$what"
  done
}
prepared=false
finish() {
  set +e
  trap '' INT TERM HUP  # a second Ctrl-C must not cut the clean-up short
  local pid own
  for pid in $kiosk $keeper; do { kill -9 "$pid" && wait "$pid"; } 2>/dev/null; done
  $prepared && "$root/tools/demo/stop.sh" "$tree" "$program"
  own=" $(started_here | tr '\n' ' ') "
  # The Wine server first: its programs draw on the display.
  [[ "$own" == *" server "* ]] && "$root/tools/harness/wine-prefix.sh" stop server
  [[ "$own" == *" display "* ]] && $private_display && "$root/tools/harness/wine-prefix.sh" stop display
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

"$root/tools/harness/wine-prefix.sh" up

shots=$out/screenshots
rm -rf "$shots" && mkdir -p "$shots"
shot() { xwd -root -silent -display "$DISPLAY" | /usr/bin/convert xwd:- "png:$shots/$1.png" 2>/dev/null || true; }

# The embedded default: a sample database and simulated devices (card reader, tester, webcam).
prepared=true
"$root/tools/demo/prepare.sh" "$tree" "$program" >/dev/null
state=$program/state
export EBX_FTD2XX_SIM="Z:${state//\//\\}\\ftd2xx-sim.txt"

visits=${EBX_RUN_VISITS:-$root/tools/demo/visits.txt}
echo "Starting Ebrodex.exe ${EBX_RUN_ARGS:-} on $DISPLAY (program folder $program; visits from $visits)"
# shellcheck disable=SC2086
(cd "$program" && exec "$WINELOADER" Ebrodex.exe ${EBX_RUN_ARGS:-}) &
kiosk=$!
# Wine without a window manager drops the kiosk's maximise; a helper puts it back.
"$WINELOADER" "$tree/bin/KeepMaximized.exe" Ebrodex </dev/null >/dev/null 2>&1 &
keeper=$!
if [[ " ${EBX_RUN_ARGS:-} " == *" /setup "* ]]; then
  # Setup mode has no visits: a screenshot every 3 s until it is closed or, on a virtual
  # display, for 45 s.
  limit=${seconds/cycle/45} started=$(date +%s) n=0
  while kill -0 "$kiosk" 2>/dev/null; do
    sleep 3
    n=$((n + 1))
    shot "$(printf '%03d-setup' "$n")"
    [ "$limit" -gt 0 ] && [ $(( $(date +%s) - started )) -ge "$limit" ] && break
  done
  echo "Screenshots: $shots ($(ls "$shots" | wc -l) files)"
else
  # The rehearsal: scripted visits, each once the kiosk is idle again, screenshots named by
  # the screen they show, a summary at the end (with the work log's path). Ctrl-C ends it
  # with its summary.
  python3 "$root/tools/demo/rehearsal.py" --visits "$visits" \
    --feed "$state/reader-feed.txt" --tester-state "$state/tester" --tester COM5 --log "$program/Ebrodex.log" \
    --shots "$shots" --display "$DISPLAY" --database "$WINEPREFIX/drive_c/EbrodexDemo" \
    $([ "$seconds" = cycle ] && echo --cycles 1 || echo --seconds "$seconds") --kiosk-pid "$kiosk" || true
fi
# The user's way out: the window's close command, then a forced end if it hangs.
"$WINELOADER" taskkill /im Ebrodex.exe >/dev/null 2>&1 || true
for _ in $(seq 1 50); do kill -0 "$kiosk" 2>/dev/null || break; sleep 0.2; done
"$WINELOADER" taskkill /f /im Ebrodex.exe >/dev/null 2>&1 || true
wait "$kiosk" 2>/dev/null || true
