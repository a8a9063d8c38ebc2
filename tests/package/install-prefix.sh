#!/usr/bin/env bash
# install-prefix.sh up <source root> <next installer> <template prefix> | down <source root>
# A fresh Wine prefix for the installer test (WINEPREFIX, DISPLAY from the environment), a
# copy of the build tree's template prefix in which nothing ran,
# with the network update folder U:\updates (a drive letter like a mapped network drive)
# holding the next version's installer and its description, made by the product's own
# tool. Not a \\server\share path: Wine's cmd.exe, which runs the update script, does not
# reach UNC paths (it reads "\\server\share" as a folder of the current drive).
set -euo pipefail
command=$1
root=$2
case "$command" in
  up)
    rm -rf "$WINEPREFIX.updates" "$WINEPREFIX.network"
    "$root/tools/harness/wine-prefix.sh" copy "$4"
    "$root/tools/harness/wine-prefix.sh" up
    "$root/tools/make-update-folder.sh" "$3" "$WINEPREFIX.network/updates" >/dev/null
    ln -s "$WINEPREFIX.network" "$WINEPREFIX/dosdevices/u:"
    ;;
  down)
    "$root/tools/harness/wine-prefix.sh" down
    ;;
esac
