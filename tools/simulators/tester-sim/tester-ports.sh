#!/usr/bin/env bash
# Simulated testers as COM ports of a Wine prefix.
#   env WINEPREFIX=... WINELOADER=/usr/lib/wine/wine tester-ports.sh up|down STATE_DIR COMn [COMm ...]
# "up" starts the simulator with one pseudo-terminal per port (link STATE_DIR/COMn) and
# makes each port visible to the prefix the way Wine shows a serial port: a dosdevices
# link (what opening \\.\COMn resolves) and a HARDWARE\DEVICEMAP\SERIALCOMM value (what
# discovery lists). Both are written into the running wineserver, so no server restart is
# needed and Wine programs running meanwhile carry on. The port is also entered under
# HKLM\Software\Wine\Ports, so a later server restart keeps it. "down" undoes all of it.
set -euo pipefail
: "${WINEPREFIX:?}"
WINELOADER=${WINELOADER:-/usr/lib/wine/wine}
action=${1:?usage: $0 up|down STATE_DIR COMn...}
state_dir=${2:?state folder}
shift 2
ports=("$@")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../harness/pid-file.sh"

wine_reg() { "$WINELOADER" reg "$@" </dev/null >/dev/null 2>&1; }
serialcomm='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
wine_ports='HKLM\Software\Wine\Ports'
# Value names sort in the order the ports were given, so the walk meets them in that order.
device_name() { printf '\\Device\\EbxTesterSim%02d' "$1"; }

stop_simulator() {
  stop_by_pid_file "$state_dir/pid"
  rm -f "$state_dir/control-port"
}

start_simulator() {
  mkdir -p "$state_dir"
  start_by_pid_file "$state_dir/pid" "$state_dir/simulator.log" \
    python3 "$here/tester_sim.py" --state-dir "$state_dir" "${ports[@]}"
  wait_until 100 test -s "$state_dir/control-port" && return 0
  echo "tester simulator did not start; see $state_dir/simulator.log" >&2
  return 1
}

# A wineserver that starts while Wine's own port list (HKLM\Software\Wine\Ports) names our
# ports - left by a run that was cut short - lists each of them once more under a name of its
# own, and a walk would then probe every simulated tester twice: those entries go first.
drop_foreign_entries() {
  local name type value port
  "$WINELOADER" reg query "$serialcomm" </dev/null 2>/dev/null | tr -d '\r' |
    while read -r name type value; do
      [ "$type" = REG_SZ ] || continue
      for port in "${ports[@]}"; do
        if [ "$value" = "$port" ] && [[ "$name" != *EbxTesterSim* ]]; then wine_reg delete "$serialcomm" /v "$name" /f; fi
      done
    done
  return 0
}

register_ports() {
  local i=0 name
  for name in "${ports[@]}"; do
    i=$((i + 1))
    wine_reg add "$wine_ports" /v "$name" /t REG_SZ /d "$state_dir/$name" /f
    ln -sfn "$state_dir/$name" "$WINEPREFIX/dosdevices/${name,,}"
    wine_reg add "$serialcomm" /v "$(device_name $i)" /t REG_SZ /d "$name" /f
  done
}

unregister_ports() {
  local i=0 name
  for name in "${ports[@]}"; do
    i=$((i + 1))
    wine_reg delete "$serialcomm" /v "$(device_name $i)" /f || true
    wine_reg delete "$wine_ports" /v "$name" /f || true
    rm -f "$WINEPREFIX/dosdevices/${name,,}"
  done
}

case "$action" in
  up)
    stop_simulator
    start_simulator
    drop_foreign_entries
    register_ports
    ;;
  down)
    unregister_ports
    stop_simulator
    ;;
  *) echo "usage: $0 up|down STATE_DIR COMn..." >&2; exit 2 ;;
esac
