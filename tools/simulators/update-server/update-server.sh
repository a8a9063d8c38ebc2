#!/usr/bin/env bash
# The update tests' web server and its certificate, trusted by the Wine prefix.
#   env WINEPREFIX=... WINELOADER=... update-server.sh up|down STATE_DIR [TrustCert.exe]
# "up" makes a self-signed certificate for "localhost" (once), adds it to the prefix's
# root store (what a site's own or a public CA is on a real PC), and starts
# update_server.py; "down" stops the server.
set -euo pipefail
: "${WINEPREFIX:?}"
WINELOADER=${WINELOADER:-/usr/lib/wine/wine}
action=${1:?usage: $0 up|down STATE_DIR [TrustCert.exe]}
state_dir=${2:?state folder}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../harness/pid-file.sh"

stop_server() {
  stop_by_pid_file "$state_dir/pid"
  rm -f "$state_dir/https-port" "$state_dir/http-port"
}

make_certificate() {
  [ -s "$state_dir/cert.der" ] && return 0
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost -keyout "$state_dir/key.pem" -out "$state_dir/cert.pem" 2>/dev/null
  openssl x509 -in "$state_dir/cert.pem" -outform der -out "$state_dir/cert.der"
}

start_server() {
  start_by_pid_file "$state_dir/pid" "$state_dir/server.log" \
    python3 "$here/update_server.py" --state-dir "$state_dir" --cert "$state_dir/cert.pem" --key "$state_dir/key.pem"
  wait_until 100 test -s "$state_dir/https-port" && return 0
  echo "update server did not start; see $state_dir/server.log" >&2
  return 1
}

case "$action" in
  up)
    trust=${3:?TrustCert.exe}
    mkdir -p "$state_dir/www"
    stop_server
    make_certificate
    "$WINELOADER" "$trust" "Z:$state_dir/cert.der" </dev/null >/dev/null 2>&1
    start_server
    ;;
  down)
    stop_server
    ;;
  *) echo "usage: $0 up|down STATE_DIR [TrustCert.exe]" >&2; exit 2 ;;
esac
