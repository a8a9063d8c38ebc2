#!/usr/bin/env bash
# prepare.sh <build tree> [program folder]: the kiosk's embedded default for tools/run.sh,
# inside the Wine prefix: a program folder (default <tree>/demo) with the simulated card-reader driver
# beside Ebrodex.exe, a simulated webcam registered in the prefix, a sample employee
# database and its connection, a simulated tester on COM5. Prints the program folder.
set -euo pipefail
tree=$1
here=$(cd "$(dirname "$0")" && pwd)
demo=${2:-$tree/demo}
state=$demo/state
: "${WINEPREFIX:?}"
WINELOADER=${WINELOADER:-/usr/lib/wine/wine}

rm -rf "$demo" "$WINEPREFIX/drive_c/ProgramData/Korvath/Ebrodex" "$WINEPREFIX/drive_c/EbrodexDemo"
mkdir -p "$demo/gfx" "$state"
cp "$tree/bin/Ebrodex.exe" "$tree/bin/Restarter.exe" "$demo/"
cp "$tree/bin/gfx/"*.jpg "$demo/gfx/" 2>/dev/null || true
cp "$tree/ftd2xx-sim/full/ftd2xx.dll" "$demo/"
cp "$tree/bin/camera-sim.dll" "$demo/"

# The webcam: the simulated camera, listed as the prefix's only video input device.
"$WINELOADER" regsvr32 /s "Z:${demo//\//\\}\\camera-sim.dll" </dev/null >/dev/null 2>&1

"$WINELOADER" "$tree/bin/MakeDemoData.exe" 'C:\EbrodexDemo\База сотрудников' </dev/null >/dev/null 2>&1

# The card reader: one simulated reader; cards arrive through its feed file, written by
# the rehearsal (tools/demo/rehearsal.py) as its visits say.
: >"$state/reader-feed.txt"
printf 'device|KRV0001|KRVRFID demo reader|%s|\n' "Z:${state//\//\\}\\reader-feed.txt" >"$state/ftd2xx-sim.txt"

# The tester; the rehearsal sets its lamp for each visit.
"$here/../simulators/tester-sim/tester-ports.sh" up "$state/tester" COM5 >/dev/null

echo "$demo"
