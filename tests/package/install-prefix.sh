#!/usr/bin/env bash
# install-prefix.sh up <source root> <zip of this version> <template prefix> | down <source root>
# A fresh Wine prefix for the installer test (WINEPREFIX, DISPLAY from the environment), a
# copy of the build tree's template prefix in which nothing ran, with an empty network
# update folder U:\updates (a drive letter like a mapped network drive), where the test
# publishes the next version with the installed EbrodexPublish.exe, and the zip of this
# version unpacked into C:\Kiosk (a deployment without the installer).
# Not a \\server\share path: Wine's cmd.exe, which runs the update script, does not reach
# UNC paths (it reads "\\server\share" as a folder of the current drive).
set -euo pipefail
command=$1
root=$2
case "$command" in
  up)
    rm -rf "$WINEPREFIX.updates" "$WINEPREFIX.network"
    "$root/tools/harness/wine-prefix.sh" copy "$4"
    "$root/tools/harness/wine-prefix.sh" up
    mkdir -p "$WINEPREFIX.network/updates" "$WINEPREFIX/drive_c/Kiosk"
    ln -s "$WINEPREFIX.network" "$WINEPREFIX/dosdevices/u:"
    /usr/bin/python3 -m zipfile -e "$3" "$WINEPREFIX/drive_c/Kiosk"
    ;;
  down)
    "$root/tools/harness/wine-prefix.sh" down
    ;;
esac
