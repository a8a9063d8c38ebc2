#!/usr/bin/env bash
# own-prefix.sh <template> <prefix> [--tester-sim COMn ...] [--trust-cert TrustCert.exe cert.der] -- <command ...>
# Runs one test command in a Wine prefix of its own, copied from the template (no new
# boot), on an X display of its own and, when asked, with a tester simulator of its own on
# those COM ports (its state folder in EBX_TESTER_SIM_DIR) and with the tests' web server's
# certificate in the prefix's root store (the server itself is shared: its paths are the
# tests' own): suites that run whole terminals
# then share no single-copy name, data folder, port map or camera registration, and run
# side by side. However the command ends, what this started stops and the prefix goes; a
# run that was killed is cleaned up by the next run of the same prefix.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
template=${1:?template prefix}
prefix=${2:?prefix}
shift 2
ports=() trust=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  case "$1" in
    --tester-sim)
      shift
      while [[ "${1:-}" == COM* ]]; do ports+=("$1"); shift; done
      ;;
    --trust-cert) trust=("${2:?TrustCert.exe}" "${3:?certificate}"); shift 3 ;;
    *) break ;;
  esac
done
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "usage: $0 TEMPLATE PREFIX [--tester-sim COMn ...] [--trust-cert EXE DER] -- COMMAND ..." >&2; exit 2; }

export WINEPREFIX=$prefix WINEDEBUG=-all LANG=C.UTF-8 WINELOADER=${WINELOADER:-/usr/lib/wine/wine}
sim_state=$prefix.tester-sim
xvfb_pid_file=$prefix.display.pid
xvfb=""

stop_pid() {  # stop_pid <pid>: ends it and waits until it has gone
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 1 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
}
# True when the process still runs with <text> in its command line: a pid a killed run
# left may name another program by now (pids are reused, after a reboot all the sooner).
runs_with() {  # runs_with <pid> <text>
  [ -n "$1" ] && tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -qF -- "$2"
}
# What a killed run of this prefix left: its simulator, its Wine server, its display.
stop_leftovers() {
  local pid number
  pid=$(cat "$sim_state/pid" 2>/dev/null) && runs_with "$pid" "$sim_state" && stop_pid "$pid"
  [ -d "$prefix" ] && "$root/tools/harness/wine-prefix.sh" stop server
  if read -r pid number 2>/dev/null <"$xvfb_pid_file" && [ -n "$number" ] &&
    [ "$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null)" = "$pid" ] && runs_with "$pid" "Xvfb :$number "; then
    stop_pid "$pid"
  fi
  rm -rf "$prefix" "$sim_state" "$xvfb_pid_file"
}

# A free display of the range no build tree's fixed displays use; Xvfb itself takes the
# lock, so two runs that pick the same number at once cannot both have it.
claim_display() {
  local n=$((2000 + $(cksum <<<"$prefix" | cut -d' ' -f1) % 1000)) _try
  for _try in $(seq 1 60); do
    if [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
      xvfb=$!
      for _ in $(seq 1 100); do
        kill -0 "$xvfb" 2>/dev/null || break
        if [ -S "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb" ]; then
          echo "$xvfb $n" >"$xvfb_pid_file"
          export DISPLAY=:$n
          return 0
        fi
        sleep 0.1
      done
      stop_pid "$xvfb"
      xvfb=""
    fi
    n=$((2000 + (n - 2000 + 1) % 1000))
  done
  echo "own-prefix: no free X display" >&2
  return 1
}

finish() {
  local status=$?
  set +e
  trap '' INT TERM HUP
  local pid
  pid=$(cat "$sim_state/pid" 2>/dev/null) && stop_pid "$pid"
  "$root/tools/harness/wine-prefix.sh" stop server
  [ -n "$xvfb" ] && stop_pid "$xvfb"
  [ -n "${EBX_KEEP_PREFIX:-}" ] || rm -rf "$prefix" "$sim_state"
  rm -f "$xvfb_pid_file"
  exit $status
}

stop_leftovers
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
mkdir -p "$(dirname "$prefix")"
claim_display || exit 1
"$root/tools/harness/wine-prefix.sh" copy "$template" || exit 1
"$root/tools/harness/wine-prefix.sh" up || exit 1
if [ ${#ports[@]} -gt 0 ]; then
  "$root/tools/simulators/tester-sim/tester-ports.sh" up "$sim_state" "${ports[@]}" || exit 1
  export EBX_TESTER_SIM_DIR=Z:$sim_state
fi
if [ ${#trust[@]} -gt 0 ]; then
  "$WINELOADER" "${trust[0]}" "Z:${trust[1]}" </dev/null >/dev/null 2>&1 || { echo "own-prefix: the certificate was not trusted" >&2; exit 1; }
fi
"$@"
