#!/usr/bin/env bash
# Builds the shipped exes and runs the kiosk under Wine on its embedded default:
# on $DISPLAY when set, otherwise on a private virtual display. Screenshots of what
# it shows land in build/i686/screenshots (the folder is printed at the end).
#   EBX_RUN_SECONDS  how long to run (default: 45 on a virtual display; 0 = until the kiosk ends)
#   EBX_RUN_ARGS     arguments for Ebrodex.exe (e.g. "/setup" or "/logging")
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" i686
tree=$root/build/i686
cache() { sed -n "s/^$1:[A-Z]*=//p" "$tree/CMakeCache.txt"; }

export WINEPREFIX=$(cache EBX_WINEPREFIX) WINEDEBUG=-all WINELOADER=/usr/lib/wine/wine
# Wine spells file names in the Unix locale's character set: keep it a UTF-8 one that exists.
if ! locale -a 2>/dev/null | grep -qix "$(echo "${LANG:-none}" | sed 's/utf-8/utf8/I')"; then export LANG=C.UTF-8; fi
if [ -n "${DISPLAY:-}" ]; then
  default_seconds=0
else
  export DISPLAY=$(cache EBX_DISPLAY)
  default_seconds=45
fi
seconds=${EBX_RUN_SECONDS:-$default_seconds}
"$root/tools/wine-prefix.sh" up

shots=$tree/screenshots
rm -rf "$shots" && mkdir -p "$shots"
shot() { xwd -root -silent -display "$DISPLAY" | /usr/bin/convert xwd:- "png:$shots/$1.png" 2>/dev/null || true; }

# The embedded default: a sample database and simulated devices (card reader, tester).
program=$("$root/tools/demo/prepare.sh" "$tree")
state=$program/state
export EBX_FTD2XX_SIM="Z:${state//\//\\}\\ftd2xx-sim.txt"
trap '"$root/tools/demo/stop.sh" "$tree"' EXIT

echo "Starting Ebrodex.exe ${EBX_RUN_ARGS:-} on $DISPLAY (program folder $program; a card every 30 s)"
# shellcheck disable=SC2086
(cd "$program" && exec "$WINELOADER" Ebrodex.exe ${EBX_RUN_ARGS:-}) &
kiosk=$!
# Wine without a window manager drops the kiosk's maximise; a helper puts it back.
"$WINELOADER" "$tree/bin/KeepMaximized.exe" Ebrodex </dev/null >/dev/null 2>&1 &
started=$(date +%s)
n=0
while kill -0 "$kiosk" 2>/dev/null; do
  sleep 3
  n=$((n + 1))
  shot "$(printf 'shot-%03d' "$n")"
  if [ "$seconds" -gt 0 ] && [ $(( $(date +%s) - started )) -ge "$seconds" ]; then
    # The user's way out: the window's close command, then a forced end if it hangs.
    "$WINELOADER" taskkill /im Ebrodex.exe >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do kill -0 "$kiosk" 2>/dev/null || break; sleep 0.2; done
    "$WINELOADER" taskkill /f /im Ebrodex.exe >/dev/null 2>&1 || true
    break
  fi
done
wait "$kiosk" 2>/dev/null || true
echo "Work log: $program/Ebrodex.log"
echo "Screenshots: $shots ($(ls "$shots" | wc -l) files)"
