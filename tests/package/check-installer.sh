#!/usr/bin/env bash
# check-installer.sh <installer>: an update runs as the kiosk's own user, where nobody can
# answer an elevation prompt. A manifest asking for "asInvoker" also keeps Windows from
# elevating an exe whose name says "Setup" on its own.
set -euo pipefail
if ! grep -aq 'requestedExecutionLevel level="asInvoker"' "$1"; then
  echo "$1: the manifest does not run the installer as the invoking user" >&2
  exit 1
fi
