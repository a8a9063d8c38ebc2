#!/usr/bin/env bash
# check-installer.sh <installer> <zip> <program folder>: an update runs as the kiosk's own
# user, where nobody can answer an elevation prompt; a manifest asking for "asInvoker" also
# keeps Windows from elevating an exe whose name says "Setup" on its own. The zip holds the
# same files as the program folder the installer was made from.
set -euo pipefail
installer=$1 zip=$2 folder=$3
status=0
if ! grep -aq 'requestedExecutionLevel level="asInvoker"' "$installer"; then
  echo "$installer: the manifest does not run the installer as the invoking user" >&2
  status=1
fi
listed=$(/usr/bin/python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
staged=$(cd "$(dirname "$folder")" && find "$(basename "$folder")" -type f | LC_ALL=C sort)
if [ "$(LC_ALL=C sort <<<"$listed")" != "$staged" ]; then
  echo "$zip does not hold the program folder's files:" >&2
  diff <(LC_ALL=C sort <<<"$listed") <(echo "$staged") >&2 || true
  status=1
fi
exit $status
