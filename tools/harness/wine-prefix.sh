#!/usr/bin/env bash
# Brings the tests' Wine prefix and its private X display up or down.
#   env WINEPREFIX=... DISPLAY=:N WINELOADER=/usr/lib/wine/wine tools/harness/wine-prefix.sh up|down|running|stop ...
# "up" starts Xvfb on DISPLAY when nothing serves it, makes the prefix when it is
# missing or broken (no 32-bit system folder), sets what a normal Windows has
# (Arial and Microsoft Sans Serif fonts) and starts a persistent wineserver, so
# the first Wine process of a run is never a test.
# With EBX_WINE_TEMPLATE set, "up" also makes that folder a prefix of the same kind (once,
# and leaves no server running on it): the template that suites with a prefix of their own
# copy ("copy"); a missing or broken WINEPREFIX is then made as such a copy too.
# "copy TEMPLATE" makes WINEPREFIX a fresh copy of the template: Wine's DLL folders as hard
# links (no run writes there), everything else copied; no new boot.
# "down" stops the prefix's wineserver and the Xvfb that "up" started.
# "running" prints "display PID" and "server PID" for the X server on DISPLAY and the
# prefix's wineserver, each when it runs; "stop display|server ..." stops those and
# waits until they have gone.
set -euo pipefail
: "${WINEPREFIX:?}" "${DISPLAY:?}"
source "$(dirname "${BASH_SOURCE[0]}")/pid-file.sh"
WINELOADER=${WINELOADER:-/usr/lib/wine/wine}
wine_dir=/usr/lib/wine
server=$wine_dir/wineserver
display_number=${DISPLAY#:}
display_number=${display_number%%.*}

pid_file="$WINEPREFIX.xvfb.pid"
lock_pid() { tr -d ' ' <"/tmp/.X$display_number-lock" 2>/dev/null; }
display_up() { [ -S "/tmp/.X11-unix/X$display_number" ] && kill -0 "$(lock_pid)" 2>/dev/null; }

gone_late() {
  echo "process $1 did not end" >&2
  return 1
}

# A wineserver works in a folder named after its prefix's device and inode numbers.
server_pid() {
  [ -d "$WINEPREFIX" ] || return 0
  local folder pid
  folder=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for pid in $(pgrep -u "$(id -u)" '^wineserver' || true); do
    [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" = "$folder" ] && echo "$pid"
  done
  return 0
}

stop_server() {
  local pid
  pid=$(server_pid)
  [ -n "$pid" ] || return 0
  "$server" -k 2>/dev/null || true
  wait_gone "$pid" 300 || { kill -9 "$pid" 2>/dev/null; wait_gone "$pid" 300 || gone_late "$pid"; }
}

stop_display() {
  local pid
  display_up || return 0
  pid=$(lock_pid)
  kill "$pid" 2>/dev/null || true
  wait_gone "$pid" 300 || gone_late "$pid"
}

start_display() {
  display_up && return 0
  rm -f "/tmp/.X$display_number-lock" "/tmp/.X11-unix/X$display_number"
  start_by_pid_file "$pid_file" /dev/null Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp
  wait_until 100 test -S "/tmp/.X11-unix/X$display_number" && return 0
  echo "Xvfb did not come up on $DISPLAY" >&2
  return 1
}

wine_quiet() { "$WINELOADER" "$@" </dev/null >/dev/null 2>&1; }

prefix_ready() { [ -f "$1/drive_c/windows/syswow64/kernel32.dll" ] && [ -f "$1/.ebx-settings-2" ]; }

make_prefix() {
  prefix_ready "$WINEPREFIX" && return 0
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" wine_quiet wineboot -i
  "$server" -w
  local reg='HKCU\Software\Wine'
  wine_quiet reg add "$reg\\Fonts\\Replacements" /v Arial /t REG_SZ /d "Liberation Sans" /f
  wine_quiet reg add "$reg\\Fonts\\Replacements" /v "Microsoft Sans Serif" /t REG_SZ /d "Liberation Sans" /f
  wine_quiet reg add "$reg\\Drivers" /v Audio /t REG_SZ /d "" /f
  wine_quiet reg add "$reg\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f
  # One virtual desktop of the display's size: Wine then places windows itself. Without
  # it, and with no window manager on the display, Wine undoes a maximise that a dialog
  # makes while it initialises, which Windows keeps.
  wine_quiet reg add "$reg\\Explorer" /v Desktop /t REG_SZ /d Default /f
  wine_quiet reg add "$reg\\Explorer\\Desktops" /v Default /t REG_SZ /d 1920x1080 /f
  touch "$WINEPREFIX/.ebx-settings-2"
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
}

copy_prefix() {
  local template=$1 entry
  prefix_ready "$template" || { echo "no template prefix at $template" >&2; return 1; }
  stop_server
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX/drive_c/windows"
  shopt -s nullglob dotglob
  for entry in "$template"/* "$template/drive_c"/* "$template/drive_c/windows"/*; do
    case "${entry#"$template"/}" in
      drive_c | drive_c/windows) ;;
      drive_c/windows/system32 | drive_c/windows/syswow64 | drive_c/windows/winsxs)
        cp -al "$entry" "$WINEPREFIX/${entry#"$template"/}" ;;
      *) cp -a "$entry" "$WINEPREFIX/${entry#"$template"/}" ;;
    esac
  done
  shopt -u nullglob dotglob
}

case "${1:-up}" in
  up)
    start_display
    if [ -n "${EBX_WINE_TEMPLATE:-}" ]; then
      prefix_ready "$EBX_WINE_TEMPLATE" || (WINEPREFIX=$EBX_WINE_TEMPLATE make_prefix)
      prefix_ready "$WINEPREFIX" || copy_prefix "$EBX_WINE_TEMPLATE"
    fi
    make_prefix
    # Kept alive between test processes; with no output handle of ours, so the
    # test runner never waits for it (it fails harmlessly when one already runs).
    "$server" -p60 </dev/null >/dev/null 2>&1 || true
    wine_quiet cmd /c exit
    ;;
  down)
    stop_server
    # Only the Xvfb that "up" started, and only while it still serves the display.
    if [ -f "$pid_file" ] && [ "$(cat "$pid_file")" = "$(lock_pid)" ]; then stop_display; fi
    rm -f "$pid_file"
    ;;
  copy)
    copy_prefix "${2:?usage: $0 copy TEMPLATE}"
    ;;
  running)
    display_up && echo "display $(lock_pid)"
    pid=$(server_pid)
    [ -z "$pid" ] || echo "server $pid"
    ;;
  stop)
    shift
    for what in "$@"; do
      case "$what" in
        display) stop_display ;;
        server) stop_server ;;
        *) echo "usage: $0 stop display|server ..." >&2; exit 2 ;;
      esac
    done
    ;;
  *) echo "usage: $0 up|down|copy TEMPLATE|running|stop display|server ..." >&2; exit 2 ;;
esac
