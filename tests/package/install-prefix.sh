#!/usr/bin/env bash
# install-prefix.sh up <source root> <next installer> | down <source root>
# A fresh Wine prefix for the installer test (WINEPREFIX, DISPLAY from the environment),
# with the network update folder \\EBXUPDATES\updates holding the next version's
# installer and its description, made by the product's own tool.
set -euo pipefail
command=$1
root=$2
case "$command" in
  up)
    rm -rf "$WINEPREFIX" "$WINEPREFIX.updates"
    "$root/tools/wine-prefix.sh" up
    "$root/tools/make-update-folder.sh" "$3" "$WINEPREFIX.updates" >/dev/null
    mkdir -p "$WINEPREFIX/dosdevices/unc/EBXUPDATES"
    ln -s "$WINEPREFIX.updates" "$WINEPREFIX/dosdevices/unc/EBXUPDATES/updates"
    ;;
  down)
    "$root/tools/wine-prefix.sh" down
    ;;
esac
