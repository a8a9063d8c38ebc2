#!/usr/bin/env bash
# stop.sh <build tree> [program folder]: ends what prepare.sh started.
set -uo pipefail
tree=$1
demo=${2:-$tree/demo}
state=$demo/state
here=$(cd "$(dirname "$0")" && pwd)
"$here/../simulators/tester-sim/tester-ports.sh" down "$state/tester" COM5 >/dev/null 2>&1
[ -f "$demo/camera-sim.dll" ] &&
  "${WINELOADER:-/usr/lib/wine/wine}" regsvr32 /s /u "Z:${demo//\//\\}\\camera-sim.dll" </dev/null >/dev/null 2>&1
exit 0
